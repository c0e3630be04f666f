#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test: the Windows build with its tests under Wine (the program started from
# the Windows zip), the Linux release packed as a .deb and checked, then the logic on the
# fake platform under sanitizers, the Linux integration tests on loop devices (when run as root)
# and the Qt view offscreen, and fuzzes the parsers for a few seconds each (their seeds first).
# ctest runs last, so its summary closes the output; a fuzz finding still fails the run after it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/test-windows.sh
bash tools/test-packages.sh
fuzz=0
bash tests/fuzz/run.sh || fuzz=1
cmake --preset test
cmake --build --preset test
ctest --preset test
[ "$fuzz" -eq 0 ] || { echo "A parser fuzz target failed: see its output above." >&2; exit 1; }
