# SPDX-License-Identifier: GPL-3.0-or-later
# MERIVOX_HARDENING: the flags Debian's dpkg-buildflags gives a package with every hardening
# feature (hardening=+all on Debian 12), for builds without dpkg too: a strong stack protector,
# format-string errors, _FORTIFY_SOURCE=2 (where optimised), position-independent executables,
# read-only relocations and immediate binding. The package build (debian/rules) turns it on as
# well, so that the normal build tree and the package's have the same flags and one serves
# both.
#
# The sanitizer and fuzz builds keep it off: their runtimes intercept the same functions that
# _FORTIFY_SOURCE replaces, and they are not shipped.
option(MERIVOX_HARDENING "Build with Debian's hardening flags (off with sanitizers and fuzzing)"
  ON)
if(MERIVOX_HARDENING AND (MERIVOX_SANITIZE OR MERIVOX_TSAN OR MERIVOX_FUZZ))
  message(STATUS "MERIVOX_HARDENING is left off in a sanitizer or fuzz build")
  set(MERIVOX_HARDENING OFF)
endif()
if(MERIVOX_HARDENING)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # The same value as dpkg-buildflags' CPPFLAGS give; it needs optimisation, which Debug builds
  # do not have. A target that must not have it (one that defines C library functions itself)
  # takes -U_FORTIFY_SOURCE among its compile options, which come after the definitions.
  add_compile_definitions("$<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
