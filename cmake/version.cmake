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

# The install folders (bin, share) the packages use.
include(GNUInstallDirs)
