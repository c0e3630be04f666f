#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The message-box check passes on the project, fails on a subsystem that shows a box (through the
# application or the dialogs port), and lets the window, the command line and the port's own
# views show theirs.
set -uo pipefail
check="$(cd "$(dirname "$0")/../../tools" && pwd)/check-message-boxes.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$check" >/dev/null || fail "the project's own sources do not pass"

mkdir -p "$tmp/src/ui" "$tmp/src/cli" "$tmp/src/platform/qt" "$tmp/src/copyengine"
echo 'void f() { Application->MessageBox("a", "b", Ok, Error); }' >"$tmp/src/ui/page.cpp"
echo 'void g() { dialogs.messageBox("a", "b", Ok, Error); }' >"$tmp/src/cli/verb.cpp"
echo 'int QtDialogService::messageBox() { return 0; }' >"$tmp/src/platform/qt/dialogs.cpp"
echo 'int copy();' >"$tmp/src/copyengine/copy.h"
bash "$check" "$tmp/src" >/dev/null || fail "boxes of the window, the command line and the views fail"

for call in 'Application->MessageBox(text, title, Ok, Error);' 'devices.dialogs().messageBox(text, title, Ok, Error);'; do
  echo "void h() { $call }" >"$tmp/src/copyengine/copy.cpp"
  out="$(bash "$check" "$tmp/src" 2>&1)" && fail "a box in copyengine passed: $call"
  [[ "$out" == *"copyengine/copy.cpp"* ]] || fail "no word of copyengine/copy.cpp: $out"
done
echo "message-box check: all cases as expected"
