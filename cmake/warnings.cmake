# SPDX-License-Identifier: GPL-3.0-or-later
# Every target of ours gets the same strict warnings; warnings are errors.
add_library(sektoro_warnings INTERFACE)
target_compile_options(sektoro_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -Wcast-align
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  -Werror)

add_library(sektoro_sanitize INTERFACE)
if(SEKTORO_SANITIZE)
  target_compile_options(sektoro_sanitize INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(sektoro_sanitize INTERFACE -fsanitize=address,undefined)
elseif(SEKTORO_TSAN)
  target_compile_options(sektoro_sanitize INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(sektoro_sanitize INTERFACE -fsanitize=thread)
endif()

# The hardening Debian builds its packages with (dpkg-buildflags with hardening=+all): a stack
# protector, checked libc calls, a read-only relocation table bound at start, and a position-
# independent executable. For the Linux builds; the fortified calls need optimisation.
add_library(sektoro_hardening INTERFACE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_compile_options(sektoro_hardening INTERFACE -fstack-protector-strong -fstack-clash-protection
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  target_link_options(sektoro_hardening INTERFACE -Wl,-z,relro -Wl,-z,now)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()

# One call gives a target of ours its include root, warnings and sanitizers.
function(sektoro_target target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC sektoro_sanitize sektoro_hardening PRIVATE sektoro_warnings)
endfunction()

# GCC 12's optimiser reports uninitialised and overlapping copies inside libstdc++'s own string
# code at -O2 and above (false positives: GCC bugs 105329 and 105651). Those two checks stay on in
# the Debug builds, where they are sound.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(sektoro_warnings INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-Wno-maybe-uninitialized -Wno-restrict>)
endif()
