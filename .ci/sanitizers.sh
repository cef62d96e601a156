#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (GoogleTest too, from its sources) and runs the whole test suite; the first
# report stops the test that caused it. The unit tests and the tool started
# by the end-to-end tests are both instrumented.
set -euo pipefail
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh test
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
