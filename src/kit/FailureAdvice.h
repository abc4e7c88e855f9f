// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plain line under a failure message that a kit operation caused: one table turns what the
// kit reports into it (the drive's sense data first, then the system error, then the kit's
// error number), with the lines about the disc types the kit tells. The program's other lines
// are in advice/UserAdvice.h.

#include <cstdint>
#include <string>

#include "kit/Status.h"

namespace kit {

// The line for a failed operation on `device` (a device node or an image file), or `fallback`
// when neither the sense data, the system error nor the error number says more. Empty for a
// cancelled operation: the user asked for it.
std::string AdviceForFailure(const Status& failure, const std::string& device,
                             const std::string& fallback = {});

// "a CD-ROM", "a DVD-R", ... for a disc type code (StarBurnBurn.h's DiscType).
std::string DiscTypeName(std::uint32_t discType);

// The disc in the drive is of a type that cannot take the compilation.
std::string AdviceForWrongMedium(const std::string& device, std::uint32_t discType);
// The disc holds data and cannot be erased (a written DVD-R, DVD+R).
std::string AdviceForWrittenWriteOnce(const std::string& device, std::uint32_t discType);
// A track that could not be ripped: its number, its file and why.
std::string AdviceForRipFailure(std::uint32_t trackNumber, const std::string& path,
                                const Status& failure, const std::string& device);

}  // namespace kit
