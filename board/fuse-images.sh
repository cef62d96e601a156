#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Writes the 256-byte fuse images the board test binds, into DIR:
# image-a (every byte equal to its offset), image-b (a typical board),
# locked (image-b with the MAC, GP1/GP2 and serial words read-locked, as the
# controller returns them: 0xBADABADA), sample (the bundled root file
# system's), blank (every byte 0x00: never burnt) and the real boards' images
# of nvmem/testing/boards.
#
# Usage: fuse-images.sh SOURCE_TREE DIR
set -eu
tree=$1 dir=$2
mkdir -p "$dir"

awk 'BEGIN { for (i = 0; i < 256; i++) printf "%02x", i }' | xxd -r -p >"$dir/image-a.bin"

# xxd -r patches the file at the offsets given, without truncating it.
head -c 256 /dev/zero >"$dir/image-b.bin"
xxd -r - "$dir/image-b.bin" <<'HEX'
00000004: 0100 0000 7856 3412
00000088: 5634 1200 9a78 ffff
00000098: 0000 0000 ffff ffff
000000a0: 3930 0000
000000a6: 0700
HEX

head -c 256 /dev/zero >"$dir/blank.bin"

cp "$dir/image-b.bin" "$dir/locked.bin"
xxd -r - "$dir/locked.bin" <<'HEX'
00000088: daba daba daba daba
00000098: daba daba daba daba daba daba daba daba
HEX

cp "$tree/examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0/nvmem" "$dir/sample.bin"
for board in "$tree"/nvmem/testing/boards/*.bin; do
  cp "$board" "$dir/"
done
