#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds everything with warnings as errors and runs every test. Installs the
# compiler, cmake, ninja, GoogleTest and the test tools with apt-get when they
# are missing. The build's messages go to standard error, the tests' results
# to standard output.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh test >&2
cmake --preset dev >/dev/null
cmake --build --preset dev >&2
ctest --preset dev
