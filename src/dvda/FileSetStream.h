// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file set that is never written anywhere: the plan's information files come from memory and
// each audio object file's bytes are packed from the WAV files as a reader asks for them. The
// audio is read once, front to back, so every group's files must be read in disc order (as a
// disc writer reads an image); a read out of that order fails rather than give wrong bytes.
//
// The packing insists that every WAV file is still what the plan was made from: the plan's
// tables describe it. A file that changed, shrank or cannot be read any more fails the read,
// naming the file.
//
// Readers may run on another thread than the one that made the stream (a disc writer's), one
// at a time; Failure() may be asked from any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "dvda/AobPacker.h"
#include "dvda/FileSetPlan.h"

namespace dvda {

class AuthoringJob;

class FileSetStream {
 public:
  // The job must outlive the stream; its notification function hears the packing's progress
  // (GroupStarted, TrackStarted, TrackProgress) as the reads reach it.
  FileSetStream(AuthoringJob& job, FileSetPlan plan);
  ~FileSetStream();
  FileSetStream(const FileSetStream&) = delete;
  FileSetStream& operator=(const FileSetStream&) = delete;

  const FileSetPlan& Plan() const { return plan_; }
  // The plan's files in disc order, each with a reader into this stream.
  FileSet Files();
  // Why a read failed (the first failure), empty while none did.
  std::string Failure() const;

 private:
  int64_t ReadAob(uint32_t g, uint64_t groupOffset, std::span<uint8_t> out, std::string* error);
  bool NextPack(uint8_t* d, std::string* error);
  int64_t Failed(const std::string& text, std::string* error);

  AuthoringJob& job_;
  FileSetPlan plan_;
  mutable std::mutex mutex_;  // guards failure_
  std::string failure_;

  // The group being packed, and how far its pack stream has been read.
  uint32_t group_ = 0;
  std::unique_ptr<AobPacker> packer_;
  uint64_t position_ = 0;           // bytes of the group's pack stream delivered
  uint8_t partialPack_[2048] = {};  // the last pack built, when a read ended inside it
  uint32_t checkedGroup_ = 0;       // the last group found to match its plan
};

}  // namespace dvda
