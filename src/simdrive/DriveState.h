// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The changing state of one simulated drive and its medium. It lives in a small file that the
// tool creates and every process of the run maps shared, so that a disc written by one program
// is seen written by the next, and a tray opened by one is open for all.

#include <pthread.h>

#include <cstdint>

namespace simdrive {

enum class DiscStatus : std::uint32_t { Blank = 0, Appendable = 1, Complete = 2 };

inline constexpr std::uint32_t kMaxTracks = 99;
// How many sectors the flaky faults of a drive cover at most: their read counts live here.
inline constexpr std::uint32_t kMaxFlaky_sectors = 8192;

struct TrackExtent {
  std::uint32_t start = 0;
  std::uint32_t sectors = 0;
  std::uint32_t session = 1;
};

struct DriveState {
  std::uint32_t magic;
  pthread_mutex_t mutex;   // process-shared, robust
  std::uint64_t start_ms;  // CLOCK_MONOTONIC of the run's start; the timed faults count from it
  // Drive
  std::int32_t trayOpen;
  std::int32_t discPresent;    // a disc lies in the tray (readable once the tray is closed)
  std::int32_t prevent;        // PREVENT ALLOW MEDIUM REMOVAL (or the lock ioctl) holds it
  std::int32_t keepLocked;     // the lock ioctl asked to keep it locked after the last close
  std::int32_t insertPending;  // insert-after still to come
  std::int32_t closePending;   // close-tray-after still to come
  std::uint8_t uaAsc, uaAscq;  // a pending unit attention, 0 for none
  std::uint8_t mediaEvent;     // for GET EVENT STATUS NOTIFICATION: 0 none, 2 new, 3 removal
  std::uint8_t powerOnDone;    // the unit-attention fault has been reported
  // Medium
  std::uint16_t profile;
  std::uint16_t padding0;
  DiscStatus status;
  std::uint32_t capacity;          // user sectors the medium holds in all
  std::uint32_t nextWritable;      // first sector of the invisible/incomplete track
  std::uint32_t closedTracks;      // tracks in `tracks`
  std::uint32_t closedSessions;    // sessions closed
  std::uint32_t openTrackStart;    // start of the incomplete track (== nextWritable when empty)
  std::uint32_t reserved_sectors;  // a RESERVE TRACK size for the incomplete track, 0 for none
  std::uint32_t recordedEnd;       // overwritable media: one past the highest sector written
  std::int32_t formatted;          // overwritable media: formatted (DVD+RW, DVD-RW overwrite)
  std::int32_t quickBlanked;       // a DVD-RW minimally blanked: writable in one go only
  std::uint32_t writesDone;        // WRITE commands that wrote data
  TrackExtent tracks[kMaxTracks];
  // The last MODE SELECT of the write parameters page (05), as sent.
  std::uint8_t writePage[64];
  // PLAY AUDIO: where play is (or started, while playing), where it ends, when it started.
  std::uint32_t playState, playAt, playEnd;
  std::uint64_t playStart_ms;
  // Reads of each flaky sector so far, in the order of the faults' ranges.
  std::uint8_t flakyReads[kMaxFlaky_sectors];
};

inline constexpr std::uint32_t kStateMagic = 0x4D53494D;  // "MSIM"

}  // namespace simdrive
