# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by the folders' CMakeLists.

# merivox_core_library(NAME SOURCES... [LIBS ...]): a static library that must not see Qt.
function(merivox_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Threads::Threads)
endfunction()

# merivox_qt_library(NAME SOURCES... [LIBS ...]): a static library of widgets (moc and uic on).
function(merivox_qt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
    AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/resources)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Qt6::Widgets Threads::Threads)
endfunction()

# merivox_test(NAME SOURCES... [LIBS ...] [QT]): one GoogleTest binary, its cases registered
# with ctest one by one. QT tests run on the offscreen platform.
function(merivox_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env "MERIVOX_BIN_DIR=${CMAKE_BINARY_DIR}/bin" "MERIVOX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
      AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/resources)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # CMake 3.25 keeps only the first entry of a list-valued ENVIRONMENT of discovered tests, so
  # the variables are set by launching each test (and the discovery) through "cmake -E env".
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${env}")
  # Each case carries its folder below tests/ as its label ("kit", "rip/ui"), so that
  # `ctest -L kit` runs one folder's tests.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${folder})
endfunction()
