// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reading backend of optical drives and CD image drives: both are read through libcdio (a
// real drive through its Linux driver, an image through its BIN/CUE driver), so the table of
// contents and the extraction (libcdio-paranoia) are the same code for both.

#include <memory>
#include <string>

#include "kit/Drive.h"
#include "kit/DriveBackend.h"

namespace kit {

// Opens the drive (a device node or a CUE sheet, by descriptor.kind) and makes its backend.
Status OpenCdioDrive(const DriveDescriptor& drive, std::unique_ptr<DriveBackend>* backend);

// Checks that a CUE sheet opens as a CD image; the failure names the file and says why.
Status ProbeCdImage(const std::string& cuePath);

// Routes libcdio's log into the kit: warnings and errors are kept as the thread's last message
// (used in failure texts) instead of being printed. Called once at start-up.
void InstallCdioLogHandler();

}  // namespace kit
