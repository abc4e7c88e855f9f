// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reader of a program file's version block: its fixed part and the string values of its first
// translation. See platform/VersionBlock.h for the block itself.

#include <cstdint>
#include <vector>

#include "platform/VersionBlock.h"

class CVersionInfo {
 public:
  CVersionInfo() = default;
  CVersionInfo(const CVersionInfo&) = delete;
  CVersionInfo& operator=(const CVersionInfo&) = delete;
  virtual ~CVersionInfo() = default;

  // Reads the version block of the file at `path`. False for a null path and for a file
  // without a valid block or without a translation table; the reader is then empty.
  bool Open(const char* path);

  // Copies the string value `name` of the first translation into `buffer`: at most size - 1
  // bytes (never cutting a UTF-8 character) and a terminating zero. Without a buffer it only
  // tells whether the value exists. False when the reader is empty, the name is null or the
  // value does not exist, and for size <= 0 with a buffer; the buffer is cleared in any case
  // once it has been accepted.
  bool QueryString(const char* name, char* buffer, int size) const;

  // The fixed block; meaningful after a successful Open.
  const platform::FixedVersionInfo& FixedInfo() const { return m_fixed; }

 private:
  void Clear();

  platform::FixedVersionInfo m_fixed;
  std::vector<uint8_t> m_data;
  const uint8_t* m_translations = nullptr;
  uint32_t m_translationIndex = 0;
  uint32_t m_translationCount = 0;
  bool m_valid = false;
};
