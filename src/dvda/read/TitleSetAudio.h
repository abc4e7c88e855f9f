// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PCM of one title set's tracks, read back from its packs track after track, sample-exact:
// each pack is checked as it is reached (its headers, stream ids, LPCM header fields,
// continuity counter, time stamps), its audio turned back into WAV byte order, and after the
// last track the end of the title set is checked too (at most a zero frame that completes the
// last sample group, then the end of the last pack). Memory stays constant: one
// buffer of 128 packs.
//
//   dvda::TitleSetAudio audio(*set, 0);
//   do {
//     while ((n = audio.Read(buffer, sizeof buffer)) > 0) ... n bytes of track audio.TrackIndex()
//     if (n < 0) ... audio.Error() ...
//   } while (audio.NextTrack());

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvda/read/FileSetReader.h"
#include "dvda/read/PackLayout.h"
#include "dvda/read/PackParser.h"

namespace dvda {

class TitleSetAudio {
 public:
  // Reads title set `index` (from 0) of `set`, which must outlive this object. `track_bytes`,
  // when given, are the tracks' lengths as their source files hold them: where the tables
  // cannot tell them from another split (above 90 kHz a duration leaves two or three frame
  // counts), these are taken instead, if the tables' durations, packs and start times fit them
  // and they add up to the title set's audio.
  TitleSetAudio(const FileSetReader& set, size_t index,
                const std::vector<uint64_t>& track_bytes = {});
  ~TitleSetAudio();
  TitleSetAudio(const TitleSetAudio&) = delete;
  TitleSetAudio& operator=(const TitleSetAudio&) = delete;

  // Reads the current track's next bytes into `into`: whole sample frames, at most `bytes`
  // (at least one). Returns the count, 0 once the track has been read to its end, -1 when the
  // packs are damaged or unreadable (Error() says what and where; reading stops there).
  int64_t Read(uint8_t* into, size_t bytes);
  // Moves to the next track, reading and checking the rest of the current one first; false
  // after the last track or on an error.
  bool NextTrack();
  size_t TrackIndex() const { return track_; }
  const ReadTrack& Track() const { return tracks_[track_]; }
  const std::string& Error() const { return error_; }
  // Audio bytes of the title set read so far (for progress).
  uint64_t Position_bytes() const { return position_; }

 private:
  bool NextPack();
  bool LoadPacks();
  bool CheckPack(const uint8_t* p);
  bool CheckFiller();
  bool Fail(const std::string& field, const std::string& what);
  std::string PackPlace() const;

  const FileSetReader& fileSet_;
  const ReadTitleSet& set_;
  const pack::PackLayout layout_;
  std::vector<ReadTrack> tracks_;  // the title set's, or cut at `track_bytes`
  std::string error_;
  size_t track_ = 0;
  uint64_t position_ = 0;  // title set audio bytes consumed
  bool fillerChecked_ = false;

  // The current pack: number n within the title set, its parsed fields, what of its payload
  // has been consumed.
  bool havePack_ = false;
  uint64_t pack_ = 0;
  const uint8_t* pack_bytes_ = nullptr;
  pack::ParsedPack parsed_;
  size_t consumed_ = 0;
  uint64_t lastScr_27MHz_ = 0;
  uint8_t expectedCounter_ = 0;
  // Sample groups may straddle the end of a track: a group is turned back into WAV order whole,
  // and its bytes beyond the track are kept for the next.
  uint8_t group_[32] = {};  // one group (at most 12 bytes), with room for a wide copy
  size_t groupAt_ = 0;      // next byte of group_ to deliver
  size_t group_bytes_ = 0;  // bytes in group_
  std::vector<uint32_t> trackStart_packs_;  // first packs of tracks 2.., where the counter restarts
  size_t nextStart_ = 0;

  // Packs read from the current AOB file, not yet all reached.
  std::unique_ptr<SourceFile> aob_;
  uint32_t aobNumber_ = 0;    // 1.. of the open file
  uint64_t aobNextPack_ = 0;  // next pack of that file to read into the buffer
  uint64_t aob_packs_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t buffer_packs_ = 0;
  size_t bufferAt_ = 0;  // index of the current pack in the buffer
};

}  // namespace dvda
