// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "advice/UserAdvice.h"
#include "kit/FailureAdvice.h"
#include "kit/StarBurnBurn.h"

namespace {

// Checks the sentences a user reads when something fails: what went wrong, on which device or
// file, and what to do about it. Three helpers build failed statuses, one carrying drive sense
// data, one adding a sector to it and one carrying a system error number. The first test feeds
// these to AdviceForFailure; the second calls the functions for wrong discs, limits, failed rips
// and working folders, and ends with joining an error code and its advice. Both walk a table of
// named rows and compare whole sentences, so a single changed word fails here.
kit::Status Sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq,
                  std::uint32_t error = kit::kErrorCommand) {
  kit::Status s = kit::Status::Fail(error, "failed");
  s.cdb.senseKey = key;
  s.cdb.asc = asc;
  s.cdb.ascq = ascq;
  return s;
}
// Takes the status by value and returns the changed copy, so it can wrap a call of Sense inside a
// table row. sectorValid has to be set with the number: the write error row without it says "a
// sector" in place of "sector 123456".
kit::Status AtSector(kit::Status s, std::uint32_t sector) {
  s.cdb.sectorValid = true;
  s.cdb.sector = sector;
  return s;
}
// Carries the system error as Fail's third argument and sets no sense data. The kit's error number
// still matters beside it: EACCES with kErrorNoDevice leads to the advice about the cdrom group,
// with kErrorFile to choosing another place.
kit::Status Errno(std::uint32_t error, int system) {
  kit::Status s = kit::Status::Fail(error, "failed", static_cast<std::uint32_t>(system));
  return s;
}

// The drive's sense data decides first, then the system error, then the kit's error number.
TEST(UserAdvice, AFailedOperationBecomesOnePlainLine) {
  // Rows that differ in one value show what the advice depends on. Sense 03/0C/00 is a write error
  // and 03/0C/09 a buffer underrun, so the last byte alone changes the line. A missing disc is
  // reached in two ways, by sense 02/3A/02 and by kErrorNotReady without sense data, and both must
  // give the same sentence.
  struct Case {
    const char* name;
    kit::Status failure;
    const char* device;
    // Empty means that there is nothing to tell: so for a success, and for a cancellation by the
    // user, which is a failed status yet gets no advice.
    const char* line;
  } cases[] = {
      {"not ready", Sense(0x02, 0x04, 0x01), "/dev/sr0",
       "The drive /dev/sr0 is not ready yet: wait until the disc has spun up, then try again."},
      {"no medium", Sense(0x02, 0x3A, 0x02), "/dev/sr0",
       "There is no disc in /dev/sr0, or its tray is open: insert the disc and close the tray."},
      {"incompatible medium", Sense(0x05, 0x30, 0x00), "/dev/sr1",
       "The drive /dev/sr1 cannot use the disc in it (incompatible medium): insert a blank or "
       "erasable DVD "
       "(DVD-R, DVD+R, DVD-RW or DVD+RW) that the drive supports."},
      {"write protected", Sense(0x07, 0x27, 0x00), "/dev/sr0",
       "The disc in /dev/sr0 is write-protected: insert a disc that can be written, or lift its "
       "protection."},
      {"power calibration", Sense(0x03, 0x73, 0x03), "/dev/sr0",
       "The drive /dev/sr0 could not calibrate its laser for this disc (power calibration "
       "failure): try "
       "another disc, if you can of another brand, or a lower writing speed."},
      {"write error at a sector", AtSector(Sense(0x03, 0x0C, 0x00), 123456), "/dev/sr0",
       "The drive /dev/sr0 could not write sector 123456 of the disc (write error): the disc may "
       "be faulty; try "
       "another one."},
      {"write error, no sector", Sense(0x03, 0x0C, 0x00), "/dev/sr0",
       "The drive /dev/sr0 could not write a sector of the disc (write error): the disc may be "
       "faulty; try "
       "another one."},
      {"buffer underrun", Sense(0x03, 0x0C, 0x09), "/dev/sr0",
       "Writing to /dev/sr0 stopped because the data did not come fast enough (buffer underrun): "
       "close busy "
       "programs and burn again on a blank or erased disc."},
      {"unit attention", Sense(0x06, 0x28, 0x00), "/dev/sr0",
       "The disc in /dev/sr0 was changed or the drive was reset: try again."},
      {"not allowed to use the node", Errno(kit::kErrorNoDevice, EACCES), "/dev/sr0",
       "You are not allowed to use /dev/sr0: add your user to the 'cdrom' group and log in again."},
      {"not allowed to write an image", Errno(kit::kErrorFile, EACCES), "/srv/out.iso",
       "You are not allowed to write /srv/out.iso: choose a place where you may write."},
      {"busy", Errno(kit::kErrorNoDevice, EBUSY), "/dev/sr0",
       "/dev/sr0 is in use by another program: close that program and try again."},
      {"disk full", Errno(kit::kErrorFile, ENOSPC), "/tmp/out.iso",
       "The disk is full: free some space and try again."},
      {"the kit's not ready", kit::Status::Fail(kit::kErrorNotReady, "x"), "/dev/sr0",
       "There is no disc in /dev/sr0, or its tray is open: insert the disc and close the tray."},
      {"no audio", kit::Status::Fail(kit::kErrorNotAudio, "x"), "/dev/sr0",
       "The disc in /dev/sr0 holds no audio: insert an audio CD."},
      {"cancelled by the user", kit::Status::Fail(kit::kErrorCancelled, "cancelled"), "/dev/sr0",
       ""},
      {"nothing failed", kit::Status::Ok(), "/dev/sr0", ""},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
  // failed.
  for (const Case& c : cases)
    EXPECT_EQ(kit::AdviceForFailure(c.failure, c.device), c.line) << c.name;

  // A step's own line stands where the kit tells nothing particular, never over what it tells.
  EXPECT_EQ(
      kit::AdviceForFailure(kit::Status::Fail(kit::kErrorCommand, "x"), "/dev/sr0", "Step line."),
      "Step line.");
  // rfind with position 0 can match only at the start, so the result is 0 when the text begins
  // with "You " and npos otherwise. The permission advice must win although a step line is given;
  // "Step line." would yield npos.
  EXPECT_EQ(kit::AdviceForFailure(Errno(kit::kErrorNoDevice, EACCES), "/dev/sr0", "Step line.")
                .rfind("You ", 0),
            0u);
}

// Limits are tried just past their edge: 0 and 100 tracks for a range of 1 to 99, and 315 tracks
// for a maximum of 314. Where a Wording is passed, the remedy follows the front end: for 100
// tracks the desktop says to select at most 99, the command line to split the group.
// AdviceForRefusedTrack called without a Wording gives the desktop text.
TEST(UserAdvice, WhatTheProgramFindsItselfIsSaidInTheUsersWords) {
  // In the rip rows for a full disk and a missing disc, the kit's sentence follows the track and
  // its path with a small first letter: "The disk is full" becomes "the disk is full". Sizes are
  // decimal gigabytes, so 4'900'000'000 bytes read as 4.9 GB, where units of 2^30 bytes would give
  // 4.6. The remedy passed to AdviceForTooBig has no full stop; the function adds it.
  struct Case {
    const char* name;
    // Holds its own text, because the advice is built while the table is initialised and a pointer
    // into a temporary string would dangle by the time the loop reads it.
    std::string line, expected;
  } cases[] = {
      {"a CD-ROM", kit::AdviceForWrongMedium("/dev/sr0", kit::kDiscTypeCdRom),
       "The disc in /dev/sr0 is a CD-ROM: insert a blank or erasable DVD (DVD-R, DVD+R, DVD-RW or "
       "DVD+RW)."},
      {"no known type", kit::AdviceForWrongMedium("/dev/sr0", kit::kDiscTypeNone),
       "There is no usable disc in /dev/sr0: insert a blank or erasable DVD (DVD-R, DVD+R, DVD-RW "
       "or DVD+RW)."},
      {"a written DVD-R", kit::AdviceForWrittenWriteOnce("/dev/sr0", kit::kDiscTypeDvdR),
       "The DVD-R in /dev/sr0 is already written and cannot be erased: insert a blank DVD."},
      {"too big",
       advice::AdviceForTooBig(4'900'000'000, 4'700'000'000, "the DVD+R in /dev/sr0",
                               "remove a group"),
       "The compilation needs 4.9 GB but the DVD+R in /dev/sr0 has room for 4.7 GB: remove a "
       "group."},
      {"too many tracks", advice::AdviceForTooManyTracks(315, 314),
       "The compilation has 315 tracks but a DVD-Audio disc lists at most 314: remove a group or "
       "burn the groups "
       "on two discs."},
      {"rip: unreadable sector",
       kit::AdviceForRipFailure(4, "/path/x.wav", AtSector(Sense(3, 0x11, 0), 123456), "/dev/sr0"),
       "Track 4 (/path/x.wav) could not be ripped: the drive could not read sector 123456 (medium "
       "error)."},
      {"rip: disk full",
       kit::AdviceForRipFailure(2, "/tmp/w/12.wav", Errno(kit::kErrorFile, ENOSPC), "/dev/sr0"),
       "Track 2 (/tmp/w/12.wav) could not be ripped: the disk is full: free some space and try "
       "again."},
      {"rip: no disc",
       kit::AdviceForRipFailure(1, "/tmp/w/11.wav", kit::Status::Fail(kit::kErrorNotReady, "x"),
                                "/dev/sr0"),
       "Track 1 (/tmp/w/11.wav) could not be ripped: there is no disc in /dev/sr0, or its tray is "
       "open: insert "
       "the disc and close the tray."},
      {"refused rip (desktop)", advice::AdviceForRefusedTrack("/w/1.wav", "not 44.1 kHz"),
       "/w/1.wav cannot go on the disc (not 44.1 kHz): the tracks must be WAV, AIFF or FLAC files "
       "of 16, 20 or 24 bits, 44.1 to 192 kHz, mono or stereo, one format a group; delete its "
       "group, and rip the CD again or add the file again."},
      {"refused file (merivox-cli)",
       advice::AdviceForRefusedTrack("a.wav", "not 44.1 kHz", advice::Wording::CommandLine),
       "a.wav cannot go on the disc (not 44.1 kHz): the tracks must be WAV, AIFF or FLAC files of "
       "16, 20 or 24 bits, 44.1 to 192 kHz, mono or stereo, one format a group; convert it or "
       "leave it out."},
      {"tenth group (desktop)", advice::AdviceForGroupLimit(9, advice::Wording::Desktop),
       "A DVD-Audio disc holds at most 9 groups and the compilation has them all: delete a group, "
       "or burn this "
       "compilation and start a new one."},
      {"tenth group (merivox-cli)", advice::AdviceForGroupLimit(9, advice::Wording::CommandLine),
       "A DVD-Audio disc holds at most 9 groups: burn the other groups on a second disc."},
      {"no tracks ripped", advice::AdviceForTrackCount(0, 99, advice::Wording::Desktop),
       "A group holds 1 to 99 tracks but this one has 0: select at least one track of the CD."},
      {"100 tracks ripped", advice::AdviceForTrackCount(100, 99, advice::Wording::Desktop),
       "A group holds 1 to 99 tracks but this one has 100: select at most 99 tracks of the CD."},
      {"empty group (merivox-cli)",
       advice::AdviceForTrackCount(0, 99, advice::Wording::CommandLine),
       "A group holds 1 to 99 tracks but this one has 0: give it at least one WAV file."},
      {"100 files (merivox-cli)",
       advice::AdviceForTrackCount(100, 99, advice::Wording::CommandLine),
       "A group holds 1 to 99 tracks but this one has 100: split it into smaller groups."},
      {"no thread", advice::AdviceForNoThread(),
       "The system could not start another task for Merivox (too little memory or too many "
       "programs running): "
       "close some programs and try again."},
      {"no working folder", advice::AdviceForNoWorkingDirectory("/var/tmp/Merivox-1000"),
       "Merivox could not create its working folder in /var/tmp/Merivox-1000: check that you may "
       "write there and "
       "that the disk is not full, or set TMPDIR to another folder."},
      {"no lock file", advice::AdviceForNoLockFile("/var/tmp/Merivox-1000"),
       "Without its working folder and its lock file in /var/tmp/Merivox-1000 Merivox cannot rip "
       "or burn, and "
       "it closes now: free some space or set TMPDIR, then start it again."},
      {"drive object not made",
       kit::AdviceForFailure(kit::Status::Fail(kit::kErrorNoDevice, "x"), "/dev/sr1"),
       "The drive /dev/sr1 cannot be opened: check that it is connected and that no other program "
       "uses it."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected) << c.name;

  // The advice follows the error code on a line of its own; empty advice must not leave a trailing
  // line break behind.
  EXPECT_EQ(advice::WithAdvice("ERROR::X", "Plain."), "ERROR::X\nPlain.");
  EXPECT_EQ(advice::WithAdvice("ERROR::X", ""), "ERROR::X");
}

}  // namespace
