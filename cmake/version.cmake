# SPDX-License-Identifier: GPL-3.0-or-later
# The project's version as a generated header (build tree only), for the About window, the Windows
# version information and the command-line program's --version.
set(SEKTORO_VERSION_MINOR_OR_0 0)
set(SEKTORO_VERSION_PATCH_OR_0 0)
if(NOT "${PROJECT_VERSION_MINOR}" STREQUAL "")
  set(SEKTORO_VERSION_MINOR_OR_0 ${PROJECT_VERSION_MINOR})
endif()
if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
  set(SEKTORO_VERSION_PATCH_OR_0 ${PROJECT_VERSION_PATCH})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/sektoro_version.h @ONLY)

add_library(sektoro_version INTERFACE)
target_include_directories(sektoro_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# Where the Linux program lives once installed: its root relaunch names it to pkexec, whose action
# for Sektoro matches this path.
include(GNUInstallDirs)
set(SEKTORO_INSTALLED_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}/sektoro")
configure_file(${CMAKE_CURRENT_LIST_DIR}/install_paths.h.in ${CMAKE_BINARY_DIR}/generated/sektoro_install_paths.h @ONLY)
