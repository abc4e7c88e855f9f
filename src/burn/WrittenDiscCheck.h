// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The step after a successful write: the disc (or disc image) is read back through its UDF
// file system and every track's audio compared with the compilation's WAV file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "compilation/Compilation.h"

namespace burn {

struct WrittenDiscCheck {
  enum class Result {
    kIdentical,   // every track as the compilation holds it
    kDiffers,     // `detail` names the first track that differs and where
    kUnreadable,  // the disc cannot be read back exactly; `detail` says why
    kStopped,     // the stop flag was set: nothing is known about the disc
  };
  Result result = Result::kUnreadable;
  std::uint32_t tracks = 0;  // tracks compared identical
  std::string detail;
};

// Reads the disc at `discPath` (a device node or an image file) and compares it with
// `compilation`. `progress` gets 0..1000 as the audio is read; `stop` is looked at between
// reads.
WrittenDiscCheck CheckWrittenDisc(const std::string& discPath,
                                  const compilation::Compilation& compilation,
                                  const std::atomic<bool>* stop,
                                  const std::function<void(int)>& progress);

}  // namespace burn
