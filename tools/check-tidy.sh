#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the house's .clang-tidy over every source under src/ that the given build
# compiles (its compile database, so the same flags and generated headers), one file per core.
# Any finding fails the run. Prints how long it took.
# Usage: tools/check-tidy.sh [build-dir]   (default build/test, configured and built first)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/.." && pwd)"
build="$(cd "${1:-$top/build/test}" && pwd)"
[ -f "$build/compile_commands.json" ] || { echo "no compile database in $build: configure it first" >&2; exit 2; }
start=$(date +%s)
# Only our sources (the pattern is a regex over the database's absolute paths); .clang-tidy makes
# every finding an error.
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "^$top/src/" >"$build/clang-tidy.log" 2>&1 &&
  status=0 || status=$?
# The findings, without the commands run-clang-tidy echoes and the counts of suppressed warnings.
sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E "(warning|error):" | sort -u || true
end=$(date +%s)
echo "clang-tidy: $(( (end - start) / 60 )) min $(( (end - start) % 60 )) s over $top/src ($build/clang-tidy.log)"
if [ "$status" -ne 0 ]; then
  echo "clang-tidy found the problems above" >&2
  exit 1
fi
