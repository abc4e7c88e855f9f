// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names of the fields of the information files by byte offset, so that a byte that differs
// from what the tables imply can be reported by what it is, not only where it is.

#include <cstddef>
#include <string>

namespace dvda {

// The field at `offset` of AUDIO_TS.IFO.
std::string ManagerFieldName(size_t offset);
// The field at `offset` of a title set's ATS_nn_0.IFO with `tracks` tracks.
std::string TitleSetFieldName(size_t offset, size_t tracks);
// The field at `offset` of one block of AUDIO_PP.IFO.
std::string PlayPointerFieldName(size_t offset);

// "FILE, sector S, FIELD" of byte `offset` of a file: where a message points.
std::string Where(const std::string& file, size_t offset, const std::string& field);

}  // namespace dvda
