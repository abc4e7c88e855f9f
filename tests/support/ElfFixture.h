// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes small ELF files for the version-block tests: a 64-bit little-endian ELF header, a
// section-name table and, optionally, a section holding the given bytes. Nothing else of a
// real program is needed for the reader, which looks at section headers only.

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<uint8_t> MakeElfWithSection(const std::string& sectionName,
                                               const std::vector<uint8_t>& section_bytes) {
  const std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
  const size_t namesOffset = sizeof(Elf64_Ehdr);
  const size_t dataOffset = (namesOffset + names.size() + 7) & ~size_t{7};
  const size_t headersOffset = (dataOffset + section_bytes.size() + 7) & ~size_t{7};

  std::vector<uint8_t> file(headersOffset + 3 * sizeof(Elf64_Shdr), 0);
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_EXEC;
  header.e_machine = EM_X86_64;
  header.e_version = EV_CURRENT;
  header.e_ehsize = sizeof(Elf64_Ehdr);
  header.e_shoff = headersOffset;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = 3;
  header.e_shstrndx = 1;
  std::memcpy(file.data(), &header, sizeof header);
  std::memcpy(file.data() + namesOffset, names.data(), names.size());
  if (!section_bytes.empty())
    std::memcpy(file.data() + dataOffset, section_bytes.data(), section_bytes.size());

  Elf64_Shdr sections[3]{};
  sections[1].sh_name = 1;
  sections[1].sh_type = SHT_STRTAB;
  sections[1].sh_offset = namesOffset;
  sections[1].sh_size = names.size();
  sections[2].sh_name = 11;
  sections[2].sh_type = SHT_PROGBITS;
  sections[2].sh_flags = SHF_ALLOC;
  sections[2].sh_offset = dataOffset;
  sections[2].sh_size = section_bytes.size();
  std::memcpy(file.data() + headersOffset, sections, sizeof sections);
  return file;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
