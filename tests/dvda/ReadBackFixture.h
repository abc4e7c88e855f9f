// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File sets authored by the engine from generated WAV files, and what reading them back gives.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dvda/AuthoringJob.h"
#include "dvda/WavFixture.h"
#include "dvda/read/FileSetReader.h"
#include "dvda/read/TitleSetAudio.h"

namespace dvda::test {

// The audio of each track of each group, in bytes.
using GroupSizes = std::vector<std::vector<uint64_t>>;

struct AuthoredSet {
  std::string directory;                                 // holds AUDIO_TS
  std::vector<std::vector<std::string>> wavs;            // per group
  std::vector<std::vector<std::vector<uint8_t>>> audio;  // per group, per track
};

// Writes one pattern WAV per track (each with its own seed, all of `format`) into dir and
// authors them into dir/set; empty directory on failure.
inline AuthoredSet AuthorSet(const ScratchDir& dir, const GroupSizes& groups, WavSpec format = {}) {
  AuthoredSet out;
  // The default job takes 44.1 kHz 16-bit stereo; other formats need one of a format per group.
  const bool cd = format.sampleRate == 44100 && format.bitsPerSample == 16 && format.channels == 2;
  auto owned = cd ? std::make_unique<AuthoringJob>()
                  : std::make_unique<AuthoringJob>(AuthoringJob::FormatPerGroup{});
  AuthoringJob& job = *owned;
  for (size_t g = 0; g < groups.size(); ++g) {
    out.wavs.emplace_back();
    out.audio.emplace_back();
    for (size_t t = 0; t < groups[g].size(); ++t) {
      const std::string path =
          dir / ("g" + std::to_string(g + 1) + "t" + std::to_string(t + 1) + ".wav");
      out.audio[g].push_back(PatternAudio(groups[g][t], static_cast<uint8_t>(g * 31 + t * 7 + 1)));
      WriteWav(path, out.audio[g].back(), format);
      out.wavs[g].push_back(path);
      if (job.AddTrack(static_cast<uint32_t>(g + 1), path) != 0) return {};
    }
  }
  std::filesystem::create_directory(dir / "set");
  if (job.CreateDVDAudio(dir / "set") != 0) return {};
  out.directory = dir / "set";
  return out;
}

inline std::unique_ptr<FileSetReader> OpenSet(const std::string& directory, std::string* error) {
  return FileSetReader::Open(OpenFileSetSource(directory, error), error);
}

// Every track's PCM as TitleSetAudio gives it, read in odd-sized steps; an empty result and
// the error when reading fails.
inline std::vector<std::vector<std::vector<uint8_t>>> ReadAllAudio(const FileSetReader& set,
                                                                   std::string* error) {
  std::vector<std::vector<std::vector<uint8_t>>> all;
  std::vector<uint8_t> buffer(4 * 777);
  for (size_t g = 0; g < set.TitleSets().size(); ++g) {
    all.emplace_back();
    TitleSetAudio audio(set, g);
    for (;;) {
      all[g].emplace_back();
      int64_t n;
      while ((n = audio.Read(buffer.data(), buffer.size())) > 0)
        all[g].back().insert(all[g].back().end(), buffer.begin(), buffer.begin() + n);
      if (n < 0) {
        *error = audio.Error();
        return {};
      }
      if (!audio.NextTrack()) {
        if (!audio.Error().empty()) {
          *error = audio.Error();
          return {};
        }
        break;
      }
    }
  }
  return all;
}

}  // namespace dvda::test
