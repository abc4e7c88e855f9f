// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result of a kit step inside the kit: the error number of StarBurn.h plus what failed, so
// that the public operations can fill their exception text, system error and sense data.

#include <cstdint>
#include <string>

#include "kit/StarBurn.h"

namespace kit {

struct Status {
  std::uint32_t error = kOk;
  std::uint32_t systemError = 0;  // errno of the failed call, 0 when none
  CdbFailure cdb;                 // sense data of the failed command
  std::string text;               // what went wrong, for people

  bool ok() const { return error == kOk; }
  explicit operator bool() const { return ok(); }

  static Status Ok() { return {}; }
  static Status Fail(std::uint32_t error, std::string text, std::uint32_t systemError = 0) {
    Status s;
    s.error = error;
    s.text = std::move(text);
    s.systemError = systemError;
    return s;
  }
};

}  // namespace kit

namespace kit {

// Fills a public operation's out-values from a status and returns its error number: the text
// into the exception buffer (when one is given), the system error and the sense data (each when
// its pointer is not null; cleared on success).
std::uint32_t FillOutputs(const Status& status, char* exceptionText,
                          std::uint32_t exceptionTextLength, std::uint32_t* systemError,
                          CdbFailure* cdbFailure);

}  // namespace kit
