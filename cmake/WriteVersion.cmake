# SPDX-License-Identifier: GPL-3.0-or-later
# Run at every build (cmake -P): writes the version of this build into OUTPUT_DIR, as
# merivox/Version.h and Version.cpp, and as the one line of version.txt (which the Debian
# package takes for its own version). A git checkout appends the commit's time (UTC, so that a
# later commit sorts after) and its short hash to VERSION: 1.0.0.0~git20261218223000.abc1234.
# Without .git the version is VERSION as it stands. The files are rewritten only when the
# version changes, so that nothing is rebuilt otherwise.

set(version "${VERSION}")
if(EXISTS "${SOURCE_DIR}/.git")
  find_package(Git QUIET)
  if(GIT_FOUND)
    set(ENV{TZ} UTC)
    execute_process(
      COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 --abbrev=7
              "--date=format-local:%Y%m%d%H%M%S" "--format=%cd.%h"
      OUTPUT_VARIABLE suffix OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND suffix MATCHES "^[0-9]+\\.[0-9a-f]+$")
      set(version "${VERSION}~git${suffix}")
    endif()
  endif()
endif()

set(header "// Written by cmake/WriteVersion.cmake at build time.
#pragma once
namespace merivox {
// The version of this build: \"1.0.0.0\", or \"1.0.0.0~git20261218223000.abc1234\".
const char* Version();
// The part after the numbers: \"~git20261218223000.abc1234\", or empty.
const char* VersionSuffix();
// The lines --version prints after \"PROGRAM VERSION\": copyright and licence.
const char* LicenceNotice();
}  // namespace merivox
")
string(FIND "${version}" "~" tilde)
set(suffix_text "")
if(tilde GREATER -1)
  string(SUBSTRING "${version}" ${tilde} -1 suffix_text)
endif()
set(source "// Written by cmake/WriteVersion.cmake at build time.
#include \"merivox/Version.h\"
namespace merivox {
const char* Version() { return \"${version}\"; }
const char* VersionSuffix() { return \"${suffix_text}\"; }
const char* LicenceNotice() {
  return \"Copyright (C) 2026-2027 the Merivox developers.\\n\"
         \"License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\\n\"
         \"This is free software: you are free to change and redistribute it.\\n\"
         \"There is NO WARRANTY, to the extent permitted by law.\\n\";
}
}  // namespace merivox
")
file(MAKE_DIRECTORY "${OUTPUT_DIR}/merivox")
set(line "${version}\n")
foreach(pair "merivox/Version.h;header" "merivox/Version.cpp;source" "version.txt;line")
  list(GET pair 0 name)
  list(GET pair 1 var)
  set(path "${OUTPUT_DIR}/${name}")
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL "${${var}}")
    file(WRITE "${path}" "${${var}}")
  endif()
endforeach()
if(PRINT)
  message("${version}")
endif()
