# SPDX-License-Identifier: GPL-3.0-or-later
# CLI11 and nlohmann/json, header-only, from Debian's packages (libcli11-dev, nlohmann-json3-dev).
# Their headers are platform-independent, so the Windows cross-build uses the same ones: a folder of
# links to exactly these two, so that no other header of the build machine's /usr/include is seen.
find_path(SEKTORO_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
find_path(SEKTORO_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH
          REQUIRED)
set(SEKTORO_HEADER_LIBRARIES_DIR ${CMAKE_BINARY_DIR}/generated/header_libraries)
file(MAKE_DIRECTORY ${SEKTORO_HEADER_LIBRARIES_DIR})
foreach(pair "${SEKTORO_CLI11_INCLUDE}/CLI|CLI" "${SEKTORO_JSON_INCLUDE}/nlohmann|nlohmann")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 original)
  list(GET pair 1 link)
  file(REMOVE ${SEKTORO_HEADER_LIBRARIES_DIR}/${link})
  file(CREATE_LINK ${original} ${SEKTORO_HEADER_LIBRARIES_DIR}/${link} SYMBOLIC)
endforeach()
add_library(sektoro_header_libraries INTERFACE)
# Their own warnings are not ours to fix.
target_include_directories(sektoro_header_libraries SYSTEM INTERFACE ${SEKTORO_HEADER_LIBRARIES_DIR})
