#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds the release binary and runs it on the bundled sample root file
# system. Installs g++, cmake and ninja with apt-get when they are missing.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release
ROOTFS_BASE=examples/rootfs ./build/release/tarn-info/tarn-info "$@"
