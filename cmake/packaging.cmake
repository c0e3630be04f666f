# SPDX-License-Identifier: GPL-3.0-or-later
# What is installed, and the packages made of it: `cpack -G DEB` in the Linux build gives the .deb,
# `cpack -G ZIP` in the Windows build gives sektoro-VERSION-win64.zip.
include(GNUInstallDirs)

set(SEKTORO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(SEKTORO_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The command-line program, once the project has one.
set(SEKTORO_CLI_TARGET "")
foreach(candidate sektoro-cli sektoro_cli)
  if(TARGET ${candidate})
    set(SEKTORO_CLI_TARGET ${candidate})
  endif()
endforeach()

set(CPACK_PACKAGE_NAME "sektoro")
set(CPACK_PACKAGE_VENDOR "The Sektoro developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  if(TARGET sektoro)
    install(TARGETS sektoro RUNTIME DESTINATION .)
  endif()
  if(SEKTORO_CLI_TARGET)
    install(TARGETS ${SEKTORO_CLI_TARGET} RUNTIME DESTINATION .)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  configure_file(${SEKTORO_PACKAGING_DIR}/README.txt ${SEKTORO_PACKAGING_OUT}/README.txt @ONLY)
  install(FILES ${SEKTORO_PACKAGING_OUT}/README.txt DESTINATION .)

  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "sektoro-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(TARGET sektoro)
  install(TARGETS sektoro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(SEKTORO_CLI_TARGET)
    install(TARGETS ${SEKTORO_CLI_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()

  set(SEKTORO_APP_ID "org.sektoro.Sektoro")
  install(FILES ${SEKTORO_PACKAGING_DIR}/${SEKTORO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${SEKTORO_PACKAGING_DIR}/${SEKTORO_APP_ID}.metainfo.xml
                 ${SEKTORO_PACKAGING_OUT}/${SEKTORO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${SEKTORO_PACKAGING_OUT}/${SEKTORO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Icons: the drawing, and pixel sizes rendered from it.
  set(SEKTORO_ICON_SVG ${SEKTORO_PACKAGING_DIR}/icons/sektoro.svg)
  install(FILES ${SEKTORO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  find_program(SEKTORO_RSVG_CONVERT rsvg-convert)
  if(SEKTORO_RSVG_CONVERT)
    set(SEKTORO_ICON_PNGS "")
    foreach(size 48 128)
      set(png ${SEKTORO_PACKAGING_OUT}/icons/${size}/sektoro.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${SEKTORO_PACKAGING_OUT}/icons/${size}
        COMMAND ${SEKTORO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${SEKTORO_ICON_SVG}
        DEPENDS ${SEKTORO_ICON_SVG} VERBATIM)
      list(APPEND SEKTORO_ICON_PNGS ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(sektoro_icons ALL DEPENDS ${SEKTORO_ICON_PNGS})
  else()
    message(WARNING "rsvg-convert (librsvg2-bin) not found: the package gets only the scalable icon")
  endif()

  # What Debian asks of every package: its copyright, a compressed changelog and manual page.
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Sektoro developers <developers@sektoro.org>")
  set(SEKTORO_DEB_VERSION "${PROJECT_VERSION}-1")
  set(SEKTORO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/sektoro)
  install(FILES ${SEKTORO_PACKAGING_DIR}/copyright DESTINATION ${SEKTORO_DOC_DIR})
  configure_file(${SEKTORO_PACKAGING_DIR}/changelog.Debian.in ${SEKTORO_PACKAGING_OUT}/changelog.Debian @ONLY)
  find_program(SEKTORO_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${SEKTORO_PACKAGING_OUT}/changelog.Debian.gz
    COMMAND ${SEKTORO_GZIP} -9nkf ${SEKTORO_PACKAGING_OUT}/changelog.Debian
    DEPENDS ${SEKTORO_PACKAGING_OUT}/changelog.Debian VERBATIM)
  configure_file(${SEKTORO_PACKAGING_DIR}/sektoro.1.in ${SEKTORO_PACKAGING_OUT}/sektoro.1 @ONLY)
  add_custom_command(OUTPUT ${SEKTORO_PACKAGING_OUT}/sektoro.1.gz
    COMMAND ${SEKTORO_GZIP} -9nkf ${SEKTORO_PACKAGING_OUT}/sektoro.1
    DEPENDS ${SEKTORO_PACKAGING_OUT}/sektoro.1 VERBATIM)
  add_custom_target(sektoro_debian_documents ALL
    DEPENDS ${SEKTORO_PACKAGING_OUT}/changelog.Debian.gz ${SEKTORO_PACKAGING_OUT}/sektoro.1.gz)
  install(FILES ${SEKTORO_PACKAGING_OUT}/changelog.Debian.gz DESTINATION ${SEKTORO_DOC_DIR})
  install(FILES ${SEKTORO_PACKAGING_OUT}/sektoro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(SEKTORO_CLI_TARGET)
    configure_file(${SEKTORO_PACKAGING_DIR}/sektoro-cli.1.in ${SEKTORO_PACKAGING_OUT}/sektoro-cli.1 @ONLY)
    add_custom_command(OUTPUT ${SEKTORO_PACKAGING_OUT}/sektoro-cli.1.gz
      COMMAND ${SEKTORO_GZIP} -9nkf ${SEKTORO_PACKAGING_OUT}/sektoro-cli.1
      DEPENDS ${SEKTORO_PACKAGING_OUT}/sektoro-cli.1 VERBATIM)
    add_custom_target(sektoro_cli_manual ALL DEPENDS ${SEKTORO_PACKAGING_OUT}/sektoro-cli.1.gz)
    install(FILES ${SEKTORO_PACKAGING_OUT}/sektoro-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION "admin")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The window runs as the user and reaches disks through udisks2 (under polkit); web links open
  # through xdg-open.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "udisks2")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
  # The summary is the synopsis line; this is the text below it.
  set(CPACK_PACKAGE_DESCRIPTION "Sektoro copies storage media sector by sector: a partition or a whole disk
to a raw image file, an image back onto a partition or disk, a CD, DVD or
Blu-ray disc to an ISO file, and an ISO file onto a blank disc, with a
quick erase of rewritable discs. Each job shows its progress and elapsed
time, can be cancelled and can shut the computer down when it completes.")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
