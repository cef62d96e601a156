#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Writes the 256-byte fuse images the board test and the booted board bind,
# into DIR, from the one table of fuse banks (testing/fuse-banks.txt), each
# as BANK.bin: counting (every byte equal to its offset), typical (a typical
# board), typical-locked (typical with the MAC, GP1/GP2 and serial words
# read-locked, as the controller returns them: 0xBADABADA), unburnt (every
# byte 0x00: never burnt), sample (the bundled root file system's) and the
# real boards' images of nvmem/testing/boards.
#
# Usage: fuse-images.sh SOURCE_TREE DIR
set -eu
tree=$1 dir=$2
mkdir -p "$dir"
# shellcheck source=testing/fuse_banks.sh
. "$tree/testing/fuse_banks.sh"
fuse_banks_at "$tree"
for bank in counting typical typical-locked unburnt sample digi-cc6 toradex-colibri-imx6ull digi-cc8mmini \
  imx8mp imx8mp-locked; do
  fuse_bank_make "$bank" "$dir/$bank.bin"
done
