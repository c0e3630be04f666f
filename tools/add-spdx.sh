#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX line at the top of every source that lacks it: the first line of C++
# sources and resource scripts, of CMake files, and the line after the shebang of shell scripts.
# Running it again changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

tag="SPDX-License-Identifier: GPL-3.0-or-later"
changed=0

has_tag() { head -n 2 "$1" | grep -q "SPDX-License-Identifier:"; }

prepend() {  # file, line
  local tmp
  tmp=$(mktemp)
  { printf '%s\n' "$2"; cat "$1"; } >"$tmp"
  cat "$tmp" >"$1"  # keeps the file's mode
  rm -f "$tmp"
  changed=$((changed + 1))
}

after_shebang() {  # file, line
  local tmp
  tmp=$(mktemp)
  { head -n 1 "$1"; printf '%s\n' "$2"; tail -n +2 "$1"; } >"$tmp"
  cat "$tmp" >"$1"
  rm -f "$tmp"
  changed=$((changed + 1))
}

while IFS= read -r -d '' file; do
  has_tag "$file" || prepend "$file" "// $tag"
done < <(find src tests bench cmake -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.rc' -o -name '*.h.in' \) -print0 2>/dev/null)

while IFS= read -r -d '' file; do
  has_tag "$file" || prepend "$file" "# $tag"
done < <(find . -path ./build -prune -o -path ./.git -prune -o -type f \( -name CMakeLists.txt -o -name '*.cmake' \) -print0)

while IFS= read -r -d '' file; do
  has_tag "$file" && continue
  if head -n 1 "$file" | grep -q '^#!'; then after_shebang "$file" "# $tag"; else prepend "$file" "# $tag"; fi
done < <(find tools tests bench -type f -name '*.sh' -print0)

echo "SPDX lines added to $changed files"
