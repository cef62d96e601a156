#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds everything with warnings as errors and runs every test this machine
# can run: all but those labelled long (ctest -L long lists them), each
# skipped when the machine lacks what it needs (root, a program, a build's
# product), and then names what it left out and why. Installs the compiler,
# cmake, ninja, GoogleTest and the test tools with apt-get when they are
# missing. The build's messages go to standard error, the tests' results to
# standard output. Arguments go to ctest: ./scripts/test.sh -L unit
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh test >&2
cmake --preset dev >/dev/null
cmake --build --preset dev >&2
skipped=build/dev/Testing/skipped.txt
mkdir -p build/dev/Testing
: >"$skipped"
status=0
ctest --preset dev -LE '^long$' "$@" || status=$?
names() { ctest --preset dev -N "$@" | sed -n 's/^  *Test  *#[0-9]*: //p'; }
long=$(names -L '^long$' | tr '\n' ' ')
printf '\nLeft out:\n'
printf '  labelled long, run by their CI steps or with ctest --preset dev -L long: %s\n' "${long% }"
if [ "$#" -gt 0 ]; then
  names -LE '^long$' "$@" >"$skipped.selected"
  names -LE '^long$' | grep -v -x -F -f "$skipped.selected" >"$skipped.unselected" || true
  count=$(wc -l <"$skipped.unselected")
  if [ "$count" -gt 15 ]; then
    printf '  not selected by the arguments (%s): %d tests\n' "$*" "$count"
  elif [ "$count" -gt 0 ]; then
    printf '  not selected by the arguments (%s): %s\n' "$*" "$(tr '\n' ' ' <"$skipped.unselected")"
  fi
fi
if [ -s "$skipped" ]; then
  sed 's/^/  skipped, /' "$skipped"
fi
exit "$status"
