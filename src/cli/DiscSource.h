// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What inspect, extract and verify share: the SOURCE a file set is read from (a directory
// holding AUDIO_TS, a disc image file, or "--drive N": the disc in drive N of 'drives').

#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "dvda/read/FileSetReader.h"

namespace cli {

// Takes SOURCE from the front of args ("--drive N" or a path). False, with the error, when
// there is none.
bool TakeSource(std::vector<std::string>& args, std::string* path, std::string* drive,
                std::string* error);

// Opens and checks the file set at the source; null after printing why on standard error.
std::unique_ptr<dvda::FileSetReader> OpenDiscSource(const GlobalOptions& global,
                                                    const std::string& path,
                                                    const std::string& drive, const char* command);

}  // namespace cli
