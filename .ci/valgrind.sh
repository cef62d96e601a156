#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Runs every test labelled unit with the tool of the end-to-end tests under
# valgrind's memcheck: the launcher that a cross build fills with qemu is
# tarn-info/tests/valgrind_launcher.cc here. Every run of the tool must be
# free of memory errors and leaks of any kind and leave no descriptor open
# but 0, 1 and 2, on top of what each test expects of it.
set -euo pipefail
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh test valgrind
# Some tests run the tool as nobody. They copy the tool out of the build
# folder, but nobody must also reach the launcher, which starts it: so the
# build goes to a folder every user can enter, wherever the checkout is.
# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin valgrind
build= && kit_tmpdir build
chmod 0755 "$build"
phase "build"
cmake --preset valgrind -B "$build" >/dev/null
cmake --build "$build"
# The test preset would look in the preset's own folder; the options are its.
phase "every test, the tool under memcheck"
check_shown "every test passes with the tool under memcheck" \
  ctest --test-dir "$build" -L '^unit$' --output-on-failure --no-tests=error -j 4
finish
