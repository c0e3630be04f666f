#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test: the Windows build with its tests under Wine (the program started from
# the Windows zip), the Linux release packed as a .deb and checked, then the logic on the
# fake platform under sanitizers, the Linux integration tests on loop devices (when run as root)
# and the Qt view offscreen, and fuzzes the parsers for a few seconds each (their seeds first).
# The sources are checked against the house's formatting and clang-tidy rules and for message boxes
# outside the window and the command line, and the threaded code's tests run again under
# ThreadSanitizer in a tree of their own.
# ctest runs last, so its summary closes the output; a fuzz, format, clang-tidy or ThreadSanitizer
# failure still fails the run after it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/test-windows.sh
bash tools/test-packages.sh
failed=()
bash tests/fuzz/run.sh || failed+=("a parser fuzz target")
bash tools/check-format.sh || failed+=("the formatting check")
bash tools/check-message-boxes.sh || failed+=("the message-box check")
cmake --preset test
cmake --build --preset test
bash tools/check-tidy.sh build/test || failed+=("clang-tidy")
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan || failed+=("the ThreadSanitizer tests")
ctest --preset test
if [ "${#failed[@]}" -gt 0 ]; then
  printf 'Failed: %s (see its output above).\n' "${failed[@]}" >&2
  exit 1
fi
