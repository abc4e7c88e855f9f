// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command numbers of the frame's menu, accelerators and dialog bar.

namespace app {

inline constexpr int ID_NEW_COMPILATION = 1040;
inline constexpr int ID_GRAB = 1041;
inline constexpr int ID_DELETE_GROUP = 1042;
inline constexpr int ID_BURN = 1043;
inline constexpr int ID_HELP_CONTENTS = 1044;
inline constexpr int ID_ABOUT = 1045;
inline constexpr int ID_VERIFY_AFTER_BURNING = 1046;  // a check item, not a command
// The DVD-Video zone's check item and its choices (items, not commands).
inline constexpr int ID_VIDEO_ZONE = 1047;
inline constexpr int ID_VIDEO_ZONE_LPCM = 1048;
inline constexpr int ID_VIDEO_ZONE_AC3 = 1049;
inline constexpr int ID_VIDEO_ZONE_PAL = 1050;
inline constexpr int ID_VIDEO_ZONE_NTSC = 1051;
// The user's own audio files: into the highlighted group, or as a new group.
inline constexpr int ID_ADD_AUDIO_FILES = 1052;
inline constexpr int ID_ADD_AUDIO_GROUP = 1053;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;

inline constexpr int IDC_DRIVE_SELECTOR = 1002;

inline constexpr const char* kHelpFileName = "Merivox.chm";
// Where an installed program keeps its help file, relative to the program's directory
// (bin/merivox and share/merivox/Merivox.chm under one prefix).
inline constexpr const char* kInstalledHelpDir = "../share/merivox/";

}  // namespace app
