// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the version block lives: the build links a generated object into every program file
// that holds the block's bytes in an ELF section of its own, kVersionSectionName. These
// functions find that section in a file on disk, the way the original program asked the
// system for a file's version resource.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kVersionSectionName = ".merivox_version";

// The bytes of the version section of the ELF file at `path`; nothing when the file cannot be
// read, is not an ELF file (32- or 64-bit, little-endian) or has no such section.
std::optional<std::vector<uint8_t>> ReadFileVersionBlock(const std::string& path);

// The same, from an ELF image already in memory (the fuzz target's entry).
std::optional<std::vector<uint8_t>> FindVersionSection(std::span<const uint8_t> elf);

// The full path of the running program file, as the system reports it (/proc/self/exe);
// empty when it cannot be read.
std::string ModuleFileName();

}  // namespace platform
