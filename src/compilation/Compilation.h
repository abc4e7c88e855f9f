// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compilation: up to nine groups (one per ripped CD), each of 1 to 99 tracks in order. Groups
// are numbered by position: slot g is shown as "Disc g+1" and becomes title set g+1; removing a
// group moves every later one down a slot. Every record owns its WAV file (unless the
// compilation was made with FileOwnership::Borrowed): whenever the compilation frees a record it
// deletes the file first (a failed delete is ignored).
//
// Only the UI thread changes the compilation; the burn thread reads it while the frame keeps it
// frozen. The questions and the refusals are shown through platform::ShowMessageBox, so the
// desktop frame shows real dialogs and tests script the answers; the caller refreshes its page
// when an operation reports a change.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compilation/TrackFile.h"

namespace compilation {

// What a group knows beyond its tracks: the names its CD gives (CD-Text or a CUE sheet) and the
// log of its rip, a file of the working directory that the group owns like its WAV files.
struct GroupInfo {
  std::string albumTitle;
  std::string albumPerformer;
  std::string ripLog;  // empty: no log

  friend bool operator==(const GroupInfo&, const GroupInfo&) = default;
};

inline constexpr std::uint32_t kMaxGroups = 9;
inline constexpr std::uint32_t kMaxTracksPerGroup = 99;

inline constexpr const char* kClearQuestion = "Create the new compilation and destroy old?";
inline constexpr const char* kDeleteGroupQuestion =
    "Are you sure that you want to remove the selected group?";
inline constexpr const char* kGroupLimitMessage =
    "It is impossible to add a new group. The maximal amount of groups is already created.";
inline constexpr const char* kTrackCountMessage = "Not correct amount of tracks.";

// Why a group of tracks cannot be appended, checked in this order.
enum class AppendRefusal {
  None,        // it can be appended
  GroupLimit,  // nine groups exist already (kGroupLimitMessage)
  TrackCount,  // fewer than 1 or more than 99 tracks (kTrackCountMessage)
};

// The message the user sees for a refusal; null for AppendRefusal::None.
const char* RefusalMessage(AppendRefusal refusal);

// Whether the compilation's records own their WAV files (the rips of the working directory) or
// only refer to files that belong to the user (merivox-cli burn's tracks), which it never
// deletes.
enum class FileOwnership { Owned, Borrowed };

// The whole text of a refusal of a group of `tracks` tracks: its message, then the plain line
// under it, worded for who chose the tracks (rips of the desktop program for Owned files, the
// command line's WAV files for Borrowed ones). Empty for AppendRefusal::None.
std::string RefusalText(AppendRefusal refusal, std::size_t tracks, FileOwnership ownership);

class Compilation {
 public:
  explicit Compilation(FileOwnership ownership = FileOwnership::Owned) : ownership_(ownership) {}
  FileOwnership ownership() const { return ownership_; }
  // Frees every group as ClearCompilation does, without asking: owned WAV files are deleted.
  ~Compilation();
  Compilation(const Compilation&) = delete;
  Compilation& operator=(const Compilation&) = delete;

  // --- read access -------------------------------------------------------------------------
  // Number of groups in use (0..9); the groups are the slots 0 .. groupCount()-1.
  std::uint32_t groupCount() const { return static_cast<std::uint32_t>(groups_.size()); }
  // Tracks of slot g: 1..99 for a slot in use, 0 for a free slot (any g, also 9 and above).
  std::uint32_t trackCount(std::uint32_t g) const;
  // The records of slot g in order; empty for a free slot.
  std::span<const TrackFile> tracks(std::uint32_t g) const;
  // The names and rip log of slot g; an empty record for a free slot.
  const GroupInfo& group(std::uint32_t g) const;
  // Whether any track of the compilation has damage from its rip.
  bool AnyDamaged() const;
  // Sum over all tracks of size / 1,000,000 (each track truncated to whole megabytes).
  std::uint32_t TotalMegabytes() const;

  // --- appending (the grab page, after a successful rip) -----------------------------------
  // Whether a group of trackCount records may be appended now.
  AppendRefusal CheckAppendGroup(std::size_t trackCount) const;
  // Adds the records, in the given order, as a new group at the end. Refused (false, nothing
  // changed, the files left alone) when CheckAppendGroup refuses.
  bool AppendGroup(std::span<const TrackFile> records, const GroupInfo& info = {});
  // Appends records at the end of group g (in use), numbered on from its tracks; refused (false,
  // nothing changed) when the group would hold more than 99 tracks.
  bool AppendTracks(std::uint32_t g, std::span<const TrackFile> records);
  // What the grab page's GO handler does: checks, shows the refusal message (error icon) on a
  // refusal and leaves the files on disk; otherwise appends. True when the group was appended.
  bool OfferGroup(std::span<const TrackFile> records, void* owner = nullptr,
                  const GroupInfo& info = {});

  // --- the frame's commands ----------------------------------------------------------------
  // "New compilation": asks kClearQuestion; on Yes empties the compilation and deletes every
  // WAV file. True on Yes (the caller then refreshes the compilation page).
  bool ClearCompilation(void* owner = nullptr);
  // "Delete group": does nothing, asking nothing, on an empty compilation or a slot not in
  // use; otherwise asks kDeleteGroupQuestion and on Yes removes slot selectedGroup (the
  // position of the selected "Disc" item, from 0) with its files. True when a group was removed.
  bool DeleteGroup(std::uint32_t selectedGroup, void* owner = nullptr);

  // --- the same without asking -------------------------------------------------------------
  // Empties the compilation, deleting every WAV file.
  void Clear();
  // Removes slot g with its WAV files; later groups move down one slot. False if g is not in use.
  bool RemoveGroup(std::uint32_t g);

 private:
  void FreeGroup(std::vector<TrackFile>& group, const GroupInfo& info) const;

  FileOwnership ownership_ = FileOwnership::Owned;
  std::vector<std::vector<TrackFile>> groups_;
  std::vector<GroupInfo> info_;  // one per group
};

}  // namespace compilation
