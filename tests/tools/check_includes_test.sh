#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The include check passes on the project, and fails on a tree with one wrong arrow of each kind,
# on a listed arrow that is gone, and passes again once the wrong arrow is listed.
set -uo pipefail
check="$(cd "$(dirname "$0")/../../tools" && pwd)/check-includes.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$check" >/dev/null || fail "the project's own includes do not pass"

tree() {  # a small tree of modules whose copyengine file includes $1
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/copyengine" "$tmp/src/ui" "$tmp/src/discovery" "$tmp/src/platform/vcl" "$tmp/src/platform/linux"
  printf '#include "platform/outcome.h"\n#include "platform/device_io.h"\n#include "%s"\n' "$1" \
    >"$tmp/src/copyengine/copy.cpp"
  printf '#include "copyengine/copy.h"\n#include "discovery/list.h"\n#include "platform/vcl/vcl.h"\n' \
    >"$tmp/src/ui/form.cpp"
  printf '#include "platform/os_result.h"\n' >"$tmp/src/platform/vcl/forms.h"
  : >"$tmp/empty.txt"
}

for wrong in ui/faqja1.h discovery/device_figures.h recording/burn_runner.h platform/linux/blockio/fd_handle.h \
  platform/vcl/forms.h platform/worker/id_thread_component.h; do
  tree "$wrong"
  out="$(bash "$check" "$tmp/src" "$tmp/empty.txt" 2>&1)" && fail "copyengine -> $wrong passed"
  [[ "$out" == *"copyengine/copy.cpp includes $wrong"* ]] || fail "no word of $wrong: $out"
done

tree copyengine/chunk_step.h
bash "$check" "$tmp/src" "$tmp/empty.txt" >/dev/null || fail "a clean tree fails"
printf '#include "ui/faqja1.h"\n' >"$tmp/src/platform/vcl/forms.h"
bash "$check" "$tmp/src" "$tmp/empty.txt" >/dev/null 2>&1 && fail "platform/vcl -> ui passed"
printf '#include "platform/os_result.h"\n' >"$tmp/src/platform/vcl/forms.h"
mkdir -p "$tmp/src/platform/transfer"
printf '#include "platform/os_result.h"\n#include "platform/linux/blockio/fd_handle.h"\n' >"$tmp/src/platform/transfer/ring.cpp"
out="$(bash "$check" "$tmp/src" "$tmp/empty.txt" 2>&1)" && fail "platform/transfer -> platform/linux passed"
[[ "$out" == *"platform/transfer/ring.cpp includes platform/linux/blockio/fd_handle.h"* ]] || fail "no word of the ring: $out"

tree ui/faqja1.h
echo "copyengine/copy.cpp ui/faqja1.h" >"$tmp/debt.txt"
bash "$check" "$tmp/src" "$tmp/debt.txt" >/dev/null || fail "a listed arrow fails"
tree copyengine/chunk_step.h
out="$(bash "$check" "$tmp/src" "$tmp/debt.txt" 2>&1)" && fail "a listed arrow that is gone passed"
[[ "$out" == *"gone from the code"* ]] || fail "no word of the gone arrow: $out"
echo "include check: all cases as expected"
