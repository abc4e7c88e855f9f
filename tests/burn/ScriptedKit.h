// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drive kit whose one drive is scripted: media states in order, the disc's profile, erasable
// flag and next writable address, operations made to fail; it records what the worker did to
// the drive. The burning operations above it are the kit's real ones.

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/BurnBackend.h"
#include "kit/Drive.h"

namespace burn::test {

struct DriveScript {
  // (media present, tray open) answered in turn; the last one from then on.
  std::deque<std::pair<bool, bool>> media{{true, false}};
  std::uint16_t profile = 0x001A;  // DVD+RW
  bool erasable = true;
  std::uint32_t nextWritableAddress = 0;
  // What the medium holds once blank; a blank one has all of it free (0: the drive cannot tell).
  std::uint32_t capacity_sectors = 0;
  // Operations that fail: "create", "tray", "tur", "speeds", "discinfo", "trackinfo", "blank",
  // "opc", "write", "close".
  std::set<std::string> failing;
  // Runs inside the write, after half of the image was taken.
  std::function<void()> duringWrite;
  std::filesystem::path imageCopy;  // where the written image goes; empty: nowhere

  // What happened.
  std::vector<std::string> calls;
  bool locked = false;
  bool everLocked = false;
  bool ejected = false;
  bool blankedMinimal = false;
  bool wrote = false;
  int burnSidesCreated = 0;
  int burnSidesReleased = 0;
};

// Starts the kit with one scripted drive (a DVD image drive's address) and installs the
// scripted backends; undone at destruction.
class ScriptedKit {
 public:
  ScriptedKit();
  ~ScriptedKit();
  DriveScript script;
  kit::DriveDescriptor drive;
};

}  // namespace burn::test
