#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (GoogleTest too, from its sources) and runs every test labelled unit; the first
# report stops the test that caused it. The unit tests and the tool started
# by the end-to-end tests are both instrumented.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin sanitizers
sh scripts/install-deps.sh test
phase "build"
cmake --preset asan >/dev/null
cmake --build --preset asan
phase "every test"
check_shown "every test passes under ASan and UBSan" ctest --preset asan
# The boot path's tests that bind for real need root, which CI has.
check_shown "the boot path's root tests pass under ASan and UBSan" \
  ctest --test-dir build/asan -L '^root$' -R '^(MachineIdSetup|MachineIdSetupFaults|InitWrapper)[.]' \
  --no-tests=error
finish
