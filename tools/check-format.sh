#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source or header under src/ is not as clang-format lays it out with the
# house's .clang-format; names the files and lines. Fix with: clang-format -i FILE
# Usage: tools/check-format.sh [source-root]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="${1:-$here/../src}"
find "$root" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format --style=file --dry-run -Werror
echo "clang-format: every file under $root is formatted"
