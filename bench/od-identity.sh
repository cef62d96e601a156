#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The board identity in tarn-info's text layout, with od and shell arithmetic
# only: what a board without tarn-info would run. The benchmark compares the
# two and checks that they print the same bytes.
# Usage: od-identity.sh [IMAGE]   (default: the nvmem file below $ROOTFS_BASE)
set -eu

image=${1:-${ROOTFS_BASE:-}/sys/bus/nvmem/devices/imx-ocotp0/nvmem}
bytes=$(od -An -v -tu1 -N256 -- "$image")

# le OFFSET COUNT: sets value to the COUNT bytes at OFFSET read little-endian.
le() {
  offset=$1
  count=$2
  # shellcheck disable=SC2086 # one positional parameter per byte
  set -- $bytes
  if [ "$#" -lt 256 ]; then
    echo "od-identity.sh: $image: shorter than 256 bytes" >&2
    exit 1
  fi
  value=0
  i=$((offset + count)) # byte at OFFSET is parameter OFFSET+1
  while [ "$i" -gt "$offset" ]; do
    eval "value=\$((value * 256 + \${$i}))"
    i=$((i - 1))
  done
}

le 4 4 && cpu_low=$value
le 8 4 && cpu_high=$value
le 152 4 && reg_low=$value  # 0x98
le 156 4 && reg_high=$value # 0x9C
le 166 2 && hw_variant=$value # 0xA6
le 160 4 && serial=$value     # 0xA0
le 136 4 && mac_low=$value    # 0x88: bytes 0x88..0x8B
le 140 2 && mac_high=$value   # 0x8C: bytes 0x8C, 0x8D

printf 'cpu_id: %08x%08x\n' "$cpu_low" "$cpu_high"
printf 'reg_id: %08x%08x\n' "$reg_low" "$reg_high"
printf 'hw_variant: %04d\n' "$hw_variant"
printf 'serial_num: %010d\n' "$serial"
# Bytes 0x8B, 0x8A, 0x89, 0x88, then 0x8D, 0x8C.
printf 'mac_addr: %02x:%02x:%02x:%02x:%02x:%02x\n' \
  $((mac_low >> 24 & 255)) $((mac_low >> 16 & 255)) $((mac_low >> 8 & 255)) $((mac_low & 255)) \
  $((mac_high >> 8 & 255)) $((mac_high & 255))
