// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/FileSet.h"

#include <sys/stat.h>

#include <cstdio>

namespace dvda {

std::string TitleSetIfoName(uint32_t titleSet) {
  char name[32];
  std::snprintf(name, sizeof name, "ATS_%02u_0.IFO", titleSet);
  return name;
}

std::string TitleSetBupName(uint32_t titleSet) {
  char name[32];
  std::snprintf(name, sizeof name, "ATS_%02u_0.BUP", titleSet);
  return name;
}

std::string AobFileName(uint32_t titleSet, uint32_t aob) {
  char name[32];
  std::snprintf(name, sizeof name, "ATS_%02u_%u.AOB", titleSet, aob);
  return name;
}

bool IsFileSetName(const std::string& name) {
  if (name == kManagerFileName || name == kManagerBackupFileName || name == kPlayPointerFileName)
    return true;
  // ATS_nn_k.AOB, ATS_nn_0.IFO, ATS_nn_0.BUP
  if (name.size() < 12 || name.compare(0, 4, "ATS_") != 0 || name[6] != '_') return false;
  // The length check above puts the dot at index 8 or later, so at least one digit position
  // follows the underscore at 6. In "ATS_01_1.AOB" the dot is at 8 and the loop checks indexes 4,
  // 5 and 7.
  const size_t dot = name.size() - 4;
  const std::string kind = name.substr(dot);
  if (kind != ".AOB" && kind != ".IFO" && kind != ".BUP") return false;
  for (size_t i = 4; i < dot; ++i)
    if (i != 6 && (name[i] < '0' || name[i] > '9')) return false;
  return true;
}

// The position in the span gives the title set number, starting at 1. A count of 0 still yields
// that set's IFO and BUP.
std::vector<std::string> FileSetNames(std::span<const uint32_t> aobFilesPerTitleSet) {
  std::vector<std::string> names{kPlayPointerFileName, kManagerFileName, kManagerBackupFileName};
  uint32_t g = 0;
  for (uint32_t aobs : aobFilesPerTitleSet) {
    ++g;
    names.push_back(TitleSetIfoName(g));
    for (uint32_t k = 1; k <= aobs; ++k) names.push_back(AobFileName(g, k));
    names.push_back(TitleSetBupName(g));
  }
  return names;
}

FileSet FindFileSet(const std::string& directory, std::string* error) {
  // Probes the largest possible set: 3 + 9 × (1 + 9 + 1) = 102 names. Names that are absent or not
  // regular files are skipped, so a gap doesn't end the search.
  const std::vector<uint32_t> most(9, kMaxAobFilesPerTitleSet);
  const std::string audioTs = directory + "/" + kAudioTsDirectory + "/";
  FileSet files;
  for (const std::string& name : FileSetNames(most)) {
    struct stat st {};
    const std::string path = audioTs + name;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back({name, static_cast<uint64_t>(st.st_size), path, {}});
  }
  // AUDIO_PP.IFO is probed first, so if it exists it is the front record; any other front means it
  // is missing. The empty test must come first, as front() on an empty vector is undefined.
  if (files.empty() || files.front().name != kPlayPointerFileName) {
    *error = audioTs.substr(0, audioTs.size() - 1) + " holds no DVD-Audio file set (no " +
             kPlayPointerFileName + ")";
    return {};
  }
  return files;
}

}  // namespace dvda
