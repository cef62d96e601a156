#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Gives a machine's device tree one OCOTP node per fuse image. The kernel's
# node stays where it is (QEMU emulates nothing there, so it reads as an
# unburnt bank); each image gets a copy of the node whose registers lie in
# RAM above the kernel's mem= limit, at BASE + k * SIZE, where the host
# preloads the image's register block. An image named *-read-only gets the
# node property read-only.
#
# fdtput puts a new node before its siblings, so the node made last is the
# first OCOTP node of the tree: the one the SoC driver reads the unique ID
# from for /sys/devices/soc0/serial_number. It is made for the first image.
# The node of image MAC_IMAGE also gets a MAC address cell (the 6 bytes at
# 0x88, the MAC words), and the Ethernet node ETHERNET takes its address from
# that cell through the kernel's nvmem-cells binding.
#
# Usage: make-dtb.sh IN_DTB OUT_DTB NODE BASE SIZE ETHERNET MAC_IMAGE IMAGE...
# Prints one line per image: IMAGE PLATFORM_DEVICE REGISTER_ADDRESS.
set -eu
in=$1 out=$2 node=$3 base=$4 size=$5 ethernet=$6 mac_image=$7
shift 7
cp "$in" "$out"
parent=${node%/*}
compatible=$(fdtget "$out" "$node" compatible)
clocks=$(fdtget -t x "$out" "$node" clocks)
# shellcheck disable=SC2046 # image names are single words
set -- $(printf '%s\n' "$@" | sed '1!G;h;$!d') # the images, last first
[ "$#" -gt 0 ] || exit 0
k=$#
for image in "$@"; do
  k=$((k - 1))
  address=$(printf '%x' $((base + k * size)))
  new=$parent/efuse@$address
  fdtput -c "$out" "$new"
  # shellcheck disable=SC2086 # one argument per string of the list
  fdtput -t s "$out" "$new" compatible $compatible
  fdtput -t x "$out" "$new" reg "$address" "$(printf '%x' "$size")"
  # shellcheck disable=SC2086 # one argument per cell
  fdtput -t x "$out" "$new" clocks $clocks
  case $image in
    *-read-only) fdtput -t s "$out" "$new" read-only "" ;;
  esac
  if [ "$image" = "$mac_image" ]; then
    # One more than the largest phandle in the tree.
    phandle=$(dtc -I dtb -O dts "$out" 2>/dev/null | sed -n 's/.*phandle = <0x\([0-9a-f]*\)>.*/\1/p' |
      while read -r p; do echo $((0x$p)); done | sort -n | tail -n 1)
    phandle=$(printf '%x' $((phandle + 1)))
    fdtput -t x "$out" "$new" '#address-cells' 1
    fdtput -t x "$out" "$new" '#size-cells' 1
    fdtput -c "$out" "$new/mac-address@88"
    fdtput -t x "$out" "$new/mac-address@88" reg 88 6
    fdtput -t x "$out" "$new/mac-address@88" phandle "$phandle"
    fdtput -t x "$out" "$ethernet" nvmem-cells "$phandle"
    fdtput -t s "$out" "$ethernet" nvmem-cell-names mac-address
  fi
  echo "$image $address.efuse $address"
done | sed '1!G;h;$!d'
