// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/read/Verification.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/DiscTime.h"
#include "dvda/WavSource.h"
#include "dvda/read/PackLayout.h"
#include "dvda/read/TitleSetAudio.h"

namespace dvda {

namespace {

// Audio compared at a time: small enough to stay in the processor's cache.
constexpr size_t kChunk_bytes = 256 << 10;
// Doubles as error text and marker: VerifyAgainstWavs compares the error with it to tell a stop
// from a disc failure.
constexpr const char* kStopped = "stopped";

// The fixed end value for progress. It counts the audio of all title sets, including tracks that
// get no comparison.
uint64_t TotalAudio(const FileSetReader& set) {
  uint64_t total = 0;
  for (const ReadTitleSet& ts : set.TitleSets()) total += ts.audio_bytes;
  return total;
}

bool Stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

std::string More(const char* who, uint64_t bytes) {
  return std::string(who) + " holds " + std::to_string(bytes) + " more bytes";
}

// Compares the current track of `audio` with the WAV; false when the disc could not be read.
bool CompareTrack(TitleSetAudio& audio, const TrackSource& track, TrackVerdict* verdict,
                  uint8_t* disc, uint8_t* wav, uint64_t* done, uint64_t total,
                  const std::atomic<bool>* stop, const ReadProgress& progress, std::string* error) {
  // A WAV that cannot be opened does not end the run: differs starts out true, so nothing is
  // compared, but the disc's track is still read to its end, which checks its packs and moves the
  // progress on.
  WavSource source;
  const bool wavOpen = source.Open(track.path.c_str(), track.range) == 0 && source.OpenAudio();
  if (!wavOpen) verdict->note = "the WAV file cannot be read";
  verdict->compared = wavOpen;
  const uint64_t wav_bytes = wavOpen ? source.dataSize : 0;
  uint64_t at = 0;  // bytes of the disc's track compared
  bool differs = !wavOpen;
  for (;;) {
    if (Stopped(stop)) {
      *error = kStopped;
      return false;
    }
    const int64_t n = audio.Read(disc, kChunk_bytes);
    if (n < 0) {
      *error = audio.Error();
      return false;
    }
    if (n == 0) break;
    *done += static_cast<uint64_t>(n);
    if (!differs) {
      // Never asks for more than the WAV has left. With 300000 WAV bytes, 262144 already compared
      // and n = 262144, want is 37856. The inner min keeps the unsigned subtraction from wrapping.
      const size_t want = static_cast<size_t>(
          std::min<uint64_t>(static_cast<uint64_t>(n), wav_bytes - std::min(wav_bytes, at)));
      const size_t got = want > 0 ? source.ReadAudio(wav, want) : 0;
      // The quick equality test runs on every chunk; the exact byte is searched for only once, in
      // the chunk that fails it.
      if (std::memcmp(disc, wav, got) != 0) {
        const size_t i = static_cast<size_t>(std::mismatch(disc, disc + got, wav).first - disc);
        differs = true;
        verdict->firstDifference_bytes = at + i;
      }
      // Reached only when the bytes at hand agree, so the WAV is a prefix of the disc's track so
      // far. Fewer bytes than wanted means the file broke off before its stated size; otherwise
      // its audio is simply shorter than the track.
      if (!differs && got < static_cast<size_t>(n)) {
        differs = true;
        verdict->firstDifference_bytes = at + got;
        verdict->note = got < want ? "the WAV file ends early"
                                   : More("the disc's track", audio.Track().bytes - wav_bytes);
      }
    }
    at += static_cast<uint64_t>(n);
    if (progress) progress(*done, total);
  }
  // The disc's track ended first with everything equal up to there, so the difference lies at the
  // disc's length.
  if (!differs && wav_bytes > at) {
    differs = true;
    verdict->firstDifference_bytes = at;
    verdict->note = More("the WAV file", wav_bytes - at);
  }
  verdict->identical = !differs;
  return true;
}

}  // namespace

// An empty track list does not count as identical, nor does a run that ended in an error after
// matching tracks.
bool Verification::AllIdentical() const {
  return error.empty() && !tracks.empty() &&
         std::all_of(tracks.begin(), tracks.end(),
                     [](const TrackVerdict& v) { return v.identical; });
}

// Tracks that were never compared count as different too, since identical starts out false. The
// pointer refers into tracks and lasts only until that vector changes.
const TrackVerdict* Verification::FirstDifferent() const {
  for (const TrackVerdict& v : tracks)
    if (!v.identical) return &v;
  return nullptr;
}

Verification VerifyAgainstWavs(const FileSetReader& set,
                               const std::vector<std::vector<std::string>>& paths,
                               const std::atomic<bool>* stop, const ReadProgress& progress) {
  std::vector<std::vector<TrackSource>> groups;
  for (const auto& group : paths) {
    groups.emplace_back();
    for (const std::string& path : group) groups.back().push_back({path, {}});
  }
  return VerifyAgainstWavs(set, groups, stop, progress);
}

// Goes through groups and title sets by the same index, with one TitleSetAudio per title set that
// has tracks. Differences become verdicts and the run continues; a stop or a disc error ends it,
// keeping the verdicts gathered before and leaving out the track in progress.
Verification VerifyAgainstWavs(const FileSetReader& set,
                               const std::vector<std::vector<TrackSource>>& groups,
                               const std::atomic<bool>* stop, const ReadProgress& progress) {
  Verification result;
  if (!set.Problems().empty()) {
    result.error = set.Problems().front();
    return result;
  }
  const auto& titleSets = set.TitleSets();
  auto disc = std::make_unique<uint8_t[]>(kChunk_bytes);
  auto wav = std::make_unique<uint8_t[]>(kChunk_bytes);
  const uint64_t total = TotalAudio(set);
  uint64_t done = 0;
  // The larger count, here and for the tracks below, gives a surplus on either side a verdict of
  // its own.
  const size_t groupCount = std::max(groups.size(), titleSets.size());
  for (size_t g = 0; g < groupCount; ++g) {
    const size_t onDisc = g < titleSets.size() ? titleSets[g].tracks.size() : 0;
    const size_t given = g < groups.size() ? groups[g].size() : 0;
    std::unique_ptr<TitleSetAudio> audio;
    if (onDisc > 0) {
      // Where the tables leave a track boundary open by a frame or two, the WAV files' lengths
      // settle it, if the tables fit them.
      std::vector<uint64_t> lengths;
      if (given == onDisc) {
        for (const TrackSource& track : groups[g]) {
          WavSource source;
          if (source.Open(track.path.c_str(), track.range) != 0) break;
          lengths.push_back(source.audio_bytes);
        }
      }
      // The lengths are used all together or not at all: one WAV that fails to open ends the loop
      // above early, and the reader then goes by the tables alone.
      if (lengths.size() != onDisc) lengths.clear();
      audio = std::make_unique<TitleSetAudio>(set, g, lengths);
    }
    for (size_t i = 0; i < std::max(onDisc, given); ++i) {
      TrackVerdict verdict;
      verdict.group = static_cast<uint32_t>(g + 1);
      verdict.track = static_cast<uint32_t>(i + 1);
      if (i < given) verdict.wavPath = groups[g][i].path;
      if (g < titleSets.size()) verdict.bytesPerSecond = titleSets[g].format.bytesPerSecond;
      if (i >= onDisc) {
        verdict.note = "the disc has no such track";
      } else if (i >= given) {
        verdict.note = "no WAV file given for it";
      } else if (!CompareTrack(*audio, groups[g][i], &verdict, disc.get(), wav.get(), &done, total,
                               stop, progress, &result.error)) {
        result.stopped = result.error == kStopped;
        return result;
      }
      result.tracks.push_back(verdict);
      // Moving on also reads whatever is left of a track that had no WAV. It is not called after
      // the disc's last track, where its false would be taken for an error.
      if (audio && i < onDisc && i + 1 < onDisc && !audio->NextTrack()) {
        result.error = audio->Error();
        return result;
      }
    }
  }
  return result;
}

// Reads without comparing, as the checks happen inside Read and NextTrack. An empty result means
// that every title set was read through.
std::string CheckAllAudio(const FileSetReader& set, const std::atomic<bool>* stop,
                          const ReadProgress& progress) {
  auto buffer = std::make_unique<uint8_t[]>(kChunk_bytes);
  const uint64_t total = TotalAudio(set);
  uint64_t done = 0;
  for (size_t g = 0; g < set.TitleSets().size(); ++g) {
    TitleSetAudio audio(set, g);
    for (;;) {
      int64_t n;
      while ((n = audio.Read(buffer.get(), kChunk_bytes)) > 0) {
        done += static_cast<uint64_t>(n);
        if (progress) progress(done, total);
        if (Stopped(stop)) return kStopped;
      }
      if (n < 0) return audio.Error();
      // Leaves before NextTrack can return false for the last track; that would end the function
      // with the remaining title sets unread.
      if (audio.TrackIndex() + 1 == set.TitleSets()[g].tracks.size()) break;
      if (!audio.NextTrack()) return audio.Error();
    }
  }
  return {};
}

std::string AudioTime(uint64_t bytes, uint32_t bytesPerSecond) {
  // Multiplying first keeps the precision, and the division drops a part frame: 1000000 bytes at
  // 176400 a second give 425 frames, about 5.67 s. The rate must not be zero.
  return base::HundredthsText(bytes * 75 / bytesPerSecond);  // a CD frame is 1/75 s
}

}  // namespace dvda
