# SPDX-License-Identifier: GPL-3.0-or-later
# Installation in the GNU layout (cmake --install build [--prefix P]): both programs, the help
# file, the menu entry with its icons and AppStream metainfo, the man pages and the bash
# completion of merivox-cli. scripts/package makes the Debian package from this layout.
include(GNUInstallDirs)

set(MERIVOX_APP_ID example.merivox.Merivox)  # the desktop file's, the icon's, the metainfo's name
set(desktop_sources ${CMAKE_SOURCE_DIR}/resources/desktop)

install(TARGETS merivox-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The DVD-Video encoder module: both programs look for it in ../lib/merivox from their own
# folder (not in CMAKE_INSTALL_LIBDIR, which may be a multiarch folder at another depth).
file(RELATIVE_PATH encoder_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/lib/merivox)
if(NOT encoder_from_bin STREQUAL "../lib/merivox")
  message(FATAL_ERROR "The encoder module must lie in ../lib/merivox from the programs' directory; "
    "CMAKE_INSTALL_BINDIR gives ${encoder_from_bin}")
endif()
install(TARGETS merivox-video-encoder LIBRARY DESTINATION lib/merivox)
install(FILES ${CMAKE_SOURCE_DIR}/resources/man/merivox-cli.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${desktop_sources}/merivox-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME merivox-cli)

if(MERIVOX_GUI)
  # The help command looks beside the program, then in ../share/merivox from the program's
  # directory: the help file goes where an installed program finds it.
  file(RELATIVE_PATH help_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/merivox)
  if(NOT help_from_bin STREQUAL "../share/merivox")
    message(FATAL_ERROR "The help file must lie in ../share/merivox from the programs' directory; "
      "CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR give ${help_from_bin}")
  endif()
  install(TARGETS merivox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${MERIVOX_HELP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/merivox)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/man/merivox.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${desktop_sources}/${MERIVOX_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${desktop_sources}/${MERIVOX_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icon: our SVG as the scalable one, and PNGs rendered from it at the theme's usual sizes.
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)  # librsvg2-bin
  set(icon_source ${desktop_sources}/merivox.svg)
  set(icon_pngs)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${MERIVOX_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${png} ${icon_source}
      DEPENDS ${icon_source}
      COMMENT "Icon ${size}x${size}")
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(merivox_icons ALL DEPENDS ${icon_pngs})
  install(FILES ${icon_source} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${MERIVOX_APP_ID}.svg)
endif()
