#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds the release binary and runs it on the bundled sample root file
# system. Installs g++, cmake and ninja with apt-get when they are missing.
# Only the report goes to standard output, the build's messages go to standard
# error: `./scripts/run-sample.sh --json | jq .` works.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh build >&2
cmake --preset release >/dev/null
cmake --build --preset release >&2
ROOTFS_BASE=examples/rootfs ./build/release/tarn-info/tarn-info "$@"
