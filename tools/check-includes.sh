#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares every project #include under src/ with the allowed arrows between modules:
#   app -> everything
#   ui -> {copyengine, recording, discovery, imagefiles, jobclock} -> the port headers platform/*.h
#   ui itself also -> platform/vcl (the controls) and platform/worker (the worker component)
#   cli (the command line's verbs) -> the same as ui, never ui/ itself
#   a subsystem includes its own folder and the port headers, never ui/, another subsystem, the
#   controls or the worker component: it takes and returns plain values, ui/ binds them to
#   controls, and whoever runs a job (the window's worker, the command line) steps it
#   platform/vcl, platform/worker and the port headers include only platform/ headers
#   platform/transfer (the transfer rings both platforms stand on) includes only the port headers
# An arrow that still runs the wrong way today is listed in tools/include-debt.txt
# ("file include" per line); any other wrong arrow fails the check, and so does a listed one that
# is gone (the list must shrink with the code).
# Usage: tools/check-includes.sh [source-root] [debt-file]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="${1:-$here/../src}"
debt="${2:-$here/include-debt.txt}"

subsystems="copyengine recording discovery imagefiles jobclock"
is_subsystem() { [[ " $subsystems " == *" $1 "* ]]; }

# The module a path (relative to src/) belongs to: its folder, with platform/ split one level.
module_of() {
  case "$1" in
    platform/*/*) echo "${1%/*}" | cut -d/ -f1-2 ;;
    platform/*) echo "platform" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;  # generated headers at the top (version, install paths)
  esac
}

# Whether module "from" may include a header of module "to".
allowed() {
  local from="$1" to="$2"
  [[ -z "$to" || "$from" == "$to" ]] && return 0
  case "$from" in
    app) return 0 ;;
    ui | cli) is_subsystem "$to" || [[ "$to" == platform || "$to" == platform/vcl || "$to" == platform/worker ]] ;;
    platform | platform/vcl | platform/worker) [[ "$to" == platform || "$to" == platform/vcl || "$to" == platform/worker ]] ;;
    platform/transfer) [[ "$to" == platform ]] ;;
    platform/*) [[ "$to" == platform* ]] ;;
    *)
      is_subsystem "$from" || return 1
      [[ "$to" == platform ]]
      ;;
  esac
}

declare -A listed=()
if [[ -f "$debt" ]]; then
  while read -r file include; do
    [[ -z "$file" || "$file" == \#* ]] && continue
    listed["$file $include"]=1
  done <"$debt"
fi

status=0
declare -A seen=()
while IFS= read -r -d '' path; do
  rel="${path#"$root"/}"
  from="$(module_of "$rel")"
  while IFS= read -r include; do
    to="$(module_of "$include")"
    allowed "$from" "$to" && continue
    if [[ -n "${listed["$rel $include"]:-}" ]]; then
      seen["$rel $include"]=1
      continue
    fi
    echo "wrong arrow: $rel includes $include ($from -> $to)" >&2
    status=1
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$path")
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

for entry in "${!listed[@]}"; do
  if [[ -z "${seen[$entry]:-}" ]]; then
    echo "gone from the code, remove from ${debt##*/}: $entry" >&2
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "includes follow the module arrows"
exit $status
