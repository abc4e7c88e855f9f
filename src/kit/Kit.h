// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kit's process-wide state behind StarBurn.h: the drive list built at start-up, the fast
// table-of-contents switch and the factory that makes a drive's backend.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/Drive.h"
#include "kit/DriveBackend.h"
#include "kit/Status.h"

namespace kit {

// Makes the reading backend of a drive for a new drive object; a failed Status when the drive
// cannot be opened.
using BackendFactory =
    std::function<Status(const DriveDescriptor& drive, std::unique_ptr<DriveBackend>* backend)>;

// The factory of the real backends (optical drives through libcdio, CD images through libcdio's
// BIN/CUE driver, DVD image drives without a reading side).
Status CreateDefaultBackend(const DriveDescriptor& drive, std::unique_ptr<DriveBackend>* backend);

// Replaces the factory (tests give scripted backends); an empty one restores the default.
void SetBackendFactory(BackendFactory factory);

// Starts the kit with exactly these drives, in this order (StarBurn_UpStartEx builds the list
// from the system and the image options, then calls this). Tests use it for scripted drives.
void StartWithDrives(std::vector<DriveDescriptor> drives);

// Builds the drive list of a start: optical drives below sysfsRoot, then one CD image drive per
// CUE sheet (each checked to open), then one DVD image drive per output file. Image drives get
// ports no optical drive uses; the target counts the images of each kind from 0.
Status BuildDriveList(const StartOptions& options, std::vector<DriveDescriptor>* drives);

bool IsStarted();
std::vector<DriveDescriptor> Drives();
std::optional<DriveDescriptor> FindDrive(const DriveAddress& address);
bool FastToc();
void SetFastToc(bool on);
// Whether the libraries' own detail lines (libcdio's, libburn's notes) go to standard error,
// prefixed with the library's name; off by default, on for merivox-cli --verbose. Set it
// before the drives start.
bool DetailLines();
void SetDetailLines(bool on);
void Stop();

// Backend for a new drive object through the installed factory.
Status CreateBackend(const DriveDescriptor& drive, std::unique_ptr<DriveBackend>* backend);

}  // namespace kit
