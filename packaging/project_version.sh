#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Prints the version in the project() call of the top CMakeLists.txt, the one
# place the version is written down. Usage: project_version.sh [SOURCE_DIR]
set -eu
top=${1:-$(dirname "$0")/..}
version=$(sed -n '/^project(/,/)/s/^[[:space:]]*VERSION[[:space:]]\{1,\}\([0-9][0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "project_version.sh: no VERSION in the project() call of $top/CMakeLists.txt" >&2
  exit 1
fi
echo "$version"
