#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Only the window (ui/) and the command line (cli/) tell the user anything: the subsystems return
# outcomes, and a message box anywhere else is a subsystem talking to the user behind their back.
# platform/ is where the box itself is made (the port and its views), so it is not looked at.
# Usage: tools/check-message-boxes.sh [source-root]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="${1:-$here/../src}"
found="$(grep -rn --include='*.h' --include='*.cpp' -i -w -e 'MessageBox' -e 'MessageBoxW' -e 'MessageBoxA' "$root" |
  grep -v -E "^$root/(ui|cli|platform)/" || true)"
if [[ -n "$found" ]]; then
  echo "a message box outside ui/ and cli/:" >&2
  echo "$found" >&2
  exit 1
fi
echo "message boxes only in ui/ and cli/"
