// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of a DVD-Audio file set: their names, and their order on the disc (the order the
// file set's sector map assumes):
//
//   AUDIO_PP.IFO, AUDIO_TS.IFO, AUDIO_TS.BUP,
//   then for each title set g: ATS_0g_0.IFO, ATS_0g_1.AOB .. ATS_0g_k.AOB, ATS_0g_0.BUP
//
// A file set is listed as FileSetFile records in that order. A record names a file on disk
// (what the authoring job wrote) or carries a reader that produces the file's bytes (what a
// burn streams without writing them anywhere).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace dvda {

inline constexpr const char* kAudioTsDirectory = "AUDIO_TS";
inline constexpr const char* kVideoTsDirectory = "VIDEO_TS";
inline constexpr const char* kPlayPointerFileName = "AUDIO_PP.IFO";
inline constexpr const char* kManagerFileName = "AUDIO_TS.IFO";
inline constexpr const char* kManagerBackupFileName = "AUDIO_TS.BUP";
// A title set holds at most this many audio object files (9 GiB of packs: more than a disc).
inline constexpr uint32_t kMaxAobFilesPerTitleSet = 9;

std::string TitleSetIfoName(uint32_t titleSet);            // "ATS_01_0.IFO"
std::string TitleSetBupName(uint32_t titleSet);            // "ATS_01_0.BUP"
std::string AobFileName(uint32_t titleSet, uint32_t aob);  // "ATS_01_1.AOB"
// Whether `name` has the form of one of a file set's names (ATS_nn_k.AOB, ATS_nn_0.IFO, ...).
bool IsFileSetName(const std::string& name);

// Fills `out` with the file's bytes from `offset` on and returns how many it gave (fewer only
// at the file's end); -1 with `error` set when the bytes cannot be produced.
using FileReader =
    std::function<int64_t(uint64_t offset, std::span<uint8_t> out, std::string* error)>;

struct FileSetFile {
  std::string name;  // in AUDIO_TS
  uint64_t size_bytes = 0;
  std::string path;  // the file on disk, when `read` is empty
  FileReader read;
};

// The records in disc order.
using FileSet = std::vector<FileSetFile>;

// The names in disc order, for title sets with the given numbers of audio object files.
std::vector<std::string> FileSetNames(std::span<const uint32_t> aobFilesPerTitleSet);

// The file set in `directory`/AUDIO_TS as a previous run wrote it: every name of the disc order
// (nine title sets of nine audio object files at most) that is a regular file there, with its
// size. Fails (empty, `error` set) when there is no AUDIO_PP.IFO.
FileSet FindFileSet(const std::string& directory, std::string* error);

}  // namespace dvda
