#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Prints, one a line and sorted, the identifiers of the licences in LICENSES/
# that cover what tarn-info installs: every licence file there except the
# LicenseRef-TestData-* ones, which only test data in the tree names.
# Usage: product_licences.sh [SOURCE_DIR]
set -eu
top=${1:-$(dirname "$0")/..}
for file in "$top"/LICENSES/*.txt; do
  name=$(basename "$file" .txt)
  case $name in
    LicenseRef-TestData-*) ;;
    *) printf '%s\n' "$name" ;;
  esac
done | sort -u
