#pragma once
// Command numbers of the frame's menu, accelerators and dialog bar.

namespace app {

inline constexpr int ID_NEW_COMPILATION = 1040;
inline constexpr int ID_GRAB = 1041;
inline constexpr int ID_DELETE_GROUP = 1042;
inline constexpr int ID_BURN = 1043;
inline constexpr int ID_HELP_CONTENTS = 1044;
inline constexpr int ID_ABOUT = 1045;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;

inline constexpr int IDC_DRIVE_SELECTOR = 1002;

inline constexpr const char* kHelpFileName = "Merivox.chm";

}  // namespace app
