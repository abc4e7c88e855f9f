# SPDX-License-Identifier: GPL-3.0-or-later
# merivox_version: the library that tells the build's version (merivox/Version.h), the
# project's VERSION with the git commit's time and hash after it in a git checkout. The files
# are written at every build, so that a new commit shows without configuring again.
set(MERIVOX_VERSION_DIR ${CMAKE_BINARY_DIR}/generated/version)
add_custom_target(merivox_version_source
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT_DIR=${MERIVOX_VERSION_DIR}
    -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/WriteVersion.cmake
  BYPRODUCTS ${MERIVOX_VERSION_DIR}/merivox/Version.cpp ${MERIVOX_VERSION_DIR}/merivox/Version.h
    ${MERIVOX_VERSION_DIR}/version.txt
  COMMENT "Version of this build"
  VERBATIM)
add_library(merivox_version STATIC ${MERIVOX_VERSION_DIR}/merivox/Version.cpp)
add_dependencies(merivox_version merivox_version_source)
target_include_directories(merivox_version PUBLIC ${MERIVOX_VERSION_DIR})
