#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# A board that is not Debian: Buildroot 2026.02 builds, offline, an armhf
# root with the tree's package and the switches of its documented fragment
# (packaging/buildroot/examples/tarn-info.fragment), BusyBox init (Debian's
# static armhf busybox standing in for BusyBox's source) and a read-only
# root; the factory step writes the site key onto the board's card; the
# emulated i.MX6Q (QEMU's sabrelite) boots it with Debian's armhf kernel
# (the board step's) and init=/usr/lib/tarn-info/init, three times: the
# sample's bank twice, the unburnt bank once. The board prints what it
# shows (board/buildroot/S99tarn-board-checks, added by the test) and the
# host checks it against the tool and testing/machine_id.py.
# Runs as root: it installs packages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source-path=SCRIPTDIR/..
. testing/kit.sh
. board/qemu.sh
kit_begin buildroot-board
[[ $(id -u) == 0 ]] || die "runs as root: it installs packages"
snapshots=$root/../shared/build-systems
if [[ ! -f $snapshots/SHA256SUMS ]]; then
  [[ ${CI:-} != true ]] || die "no $snapshots: no Buildroot to build the board's root with"
  printf 'buildroot-board: no %s, so no board is built\n' "$snapshots"
  exit 0
fi
qemu_init

phase "tools"
# shellcheck source=.ci/recipes/common.sh
. .ci/recipes/common.sh
recipes_host
sh scripts/install-deps.sh qemu-system-arm qemu-utils device-tree-compiler xxd cpio e2fsprogs kmod python3
# shellcheck source=.ci/recipes/buildroot.sh
. .ci/recipes/buildroot.sh

phase "Buildroot: the root"
recipes_unpack "$snapshots"
recipes_sources
br_setup
board=$work/board
mkdir -p "$board/overlay/etc/init.d" "$board/overlay/usr/bin"
install -m 0755 board/buildroot/S99tarn-board-checks "$board/overlay/etc/init.d/"
arm-linux-gnueabihf-gcc -marm -static -Os -Wall -Wextra -Werror -o "$board/overlay/usr/bin/semihost-exit" \
  board/semihost-exit.c
# What the board adds to the fragment: a read-only root (Buildroot's
# inittab otherwise remounts it writable), the host name left to the fuses,
# the checks as an overlay.
{
  printf '# BR2_TARGET_GENERIC_REMOUNT_ROOTFS_RW is not set\n'
  printf 'BR2_ROOTFS_OVERLAY="%s"\n' "$board/overlay"
  printf 'BR2_TARGET_GENERIC_GETTY_PORT="ttymxc1"\n'
} >"$board/extra.defconfig"
name="br-armhf-override-busybox-on"
# The kernel's download beside the build (the jobs of .ci/recipes/common.sh).
kit_cleanup stop_jobs
start_job "$name" br_job armhf override busybox on all "$board/extra.defconfig"
kernel_package=$(apt-cache depends linux-image-armmp:armhf |
  sed -n 's/^ *Depends: \(linux-image-[0-9][^ :]*\)\(:armhf\)\{0,1\}$/\1/p' | head -n 1)
[[ -n $kernel_package ]] || die "no kernel behind linux-image-armmp:armhf"
kernel=$(recipes_armhf_package "$kernel_package")
wait_job "$name"
br_out=$work/$name
rootfs=$br_out/images/rootfs.tar
[[ -f $rootfs ]] || die "Buildroot made no root file system"
# shellcheck disable=SC2016 # the inner sh expands them
check_run "the root Buildroot made holds no site key (the image is every board's)" \
  sh -c '! tar -tf "$1" | grep -q "machine-id.key\$" || tar -tvf "$1" | grep "machine-id.key\$" | grep -q -- "->"' sh "$rootfs"

phase "the module loader and the card"
vmlinuz=$(ls "$kernel"/boot/vmlinuz-*)
version=${vmlinuz##*/vmlinuz-}
modules=$kernel/lib/modules/$version
# The package's maintainer script would make modules.dep.
[[ -s $modules/modules.dep ]] || depmod -b "$kernel" "$version"
qemu_machine sabrelite
dtb=$(ls "$kernel"/usr/lib/linux-image-*/"$machine_dtb.dtb")
# modules_with NAME...: the modules' paths below $modules, their
# dependencies first, each once, as modules.dep lists them.
modules_with() {
  local name line
  for name; do
    line=$(grep -E "(^|/)${name//-/[-_]}\\.ko(\\.xz)?:" "$modules/modules.dep") || die "no module $name in $modules"
    # shellcheck disable=SC2086 # the dependencies are words
    printf '%s\n' ${line#*:} | tac
    printf '%s\n' "${line%%:*}"
  done | awk 'NF && !seen[$0]++'
}
# uncompressed MODULE TREE: the module, without .xz, into TREE.
uncompressed() {
  mkdir -p "$2/${1%/*}"
  case $1 in
    *.xz) xz -dc "$modules/$1" >"$2/${1%.xz}" ;;
    *) cp "$modules/$1" "$2/$1" ;;
  esac
}
loader=$board/loader
rm -rf "$loader"
mkdir -p "$loader"/{bin,proc,sys,dev,lib/modules}
cp "$work/stand-ins/busybox/busybox" "$board/overlay/usr/bin/semihost-exit" "$loader/bin/"
ln -s busybox "$loader/bin/sh"
install -m 0755 board/buildroot/loader-init "$loader/init"
: >"$loader/modules"
while read -r module; do
  uncompressed "$module" "$loader/lib/modules"
  printf '%s\n' "${module%.xz}" >>"$loader/modules"
done < <(modules_with gpio-mxc sdhci-esdhc-imx crc32c_generic ext4)
(cd "$loader" && find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -1) >"$board/loader.cpio.gz"

# The card as the factory leaves it: the image, the fuse driver for the
# kernel the board boots (modprobe finds it through modules.dep), and the
# site key written onto the board's root, mode 0600: nothing but the root
# is mounted when init= derives the machine ID.
stage=$board/card
rm -rf "$stage"
mkdir -p "$stage"
tar -xf "$rootfs" -C "$stage"
fuse_modules=$(modules_with nvmem-imx-ocotp)
mkdir -p "$stage/lib/modules/$version"
for module in $fuse_modules; do
  uncompressed "$module" "$stage/lib/modules/$version"
done
# shellcheck disable=SC2086 # one path a word
grep -E "^($(printf '%s\n' $fuse_modules | paste -sd'|'))" "$modules/modules.dep" | sed 's/\.xz//g' \
  >"$stage/lib/modules/$version/modules.dep"
head -c 32 /dev/urandom >"$board/site.key"
install -d -m 0755 "$stage/etc/tarn-info"
install -m 0600 -o root -g root "$board/site.key" "$stage/etc/tarn-info/machine-id.key"
rm -f "$board/card.img"
mke2fs -q -t ext4 -L br-root -d "$stage" "$board/card.img" 128M

phase "boots"
sh board/fuse-images.sh "$root" "$board/images"
# boot NAME BANK: the card on a copy-on-write layer, the bank's registers
# preloaded where the device tree's one fuse node says, init= on the
# kernel command line; in the foreground, its status in DIR/qemu.status.
boot() {
  local dir=$board/$1 bank=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  sh board/fuse-registers.sh "$board/images/$bank.bin" "$machine_bank_size" "$dir/bank.regs"
  sh board/make-dtb.sh "$dtb" "$dir/board.dtb" "$machine_node" "$machine_bank_base" "$machine_bank_size" \
    "$machine_ethernet" none "$bank" >/dev/null
  # Only the bank's node: the driver names the first device it binds imx-ocotp0.
  fdtput -t s "$dir/board.dtb" "$machine_node" status disabled
  qemu-img create -q -f qcow2 -F raw -b "$board/card.img" "$dir/card.qcow2"
  local serial status=0
  mapfile -t serial < <(qemu_serial "file:$dir/serial.log")
  # shellcheck disable=SC2054 # the commas are QEMU's
  qemu_start "$dir" 300 -M "$machine_name" -m "$machine_ram" -smp 1 \
    -kernel "$vmlinuz" -initrd "$board/loader.cpio.gz" -dtb "$dir/board.dtb" \
    -append "console=$machine_console,115200 root=LABEL=br-root ro init=/usr/lib/tarn-info/init mem=$machine_mem panic=-1" \
    -display none -monitor none "${serial[@]}" -no-reboot -semihosting-config enable=on,userspace=on \
    -drive "file=$dir/card.qcow2,if=none,id=sd,format=qcow2" -device sd-card,drive=sd \
    -device "loader,file=$dir/bank.regs,addr=$machine_bank_base,force-raw=on"
  qemu_wait "$qemu_pid" || status=$?
  printf '%s\n' "$status" >"$dir/qemu.status"
}
boots=(sample:sample sample-again:sample blank:unburnt)
for entry in "${boots[@]}"; do
  boot "${entry%%:*}" "${entry#*:}" &
done
wait
phase "checks"

# fact BOOT NAME: what the board printed behind "@@tarn NAME ".
fact() {
  tr -d '\r' <"$board/$1/serial.log" | sed -n "s/^@@tarn $2 //p"
}
# started LOG: NAME:OK or NAME:FAIL for each of the package's init scripts,
# in the order they started (their own lines may come between).
started() {
  tr -d '\r' <"$1" | awk '
    /^Starting tarn-info-/ { if (name != "") printf "%s:none ", name; name = $2; sub(/:$/, "", name) }
    name != "" && / ?(OK|FAIL)$/ { printf "%s:%s ", name, $NF; name = "" }' | sed 's/ $//'
}
tool() {
  qemu-arm -L "$br_out/target" "$br_out/target/usr/bin/tarn-info" --nvmem "$board/images/$1.bin" "${@:2}"
}
board_name=$(sed -n 's/^BR2_PACKAGE_TARN_INFO_BOARD_NAME="\(.*\)"$/\1/p' packaging/buildroot/examples/tarn-info.fragment)
for entry in "${boots[@]}"; do
  name=${entry%%:*} bank=${entry#*:}
  log=$board/$name/serial.log
  check "$name: the board ran its checks and stopped QEMU (status 0)" 0 "$(cat "$board/$name/qemu.status")"
  if ! tr -d '\r' <"$log" | grep -qx '@@tarn done'; then
    fail "$name: no end marker; the end of the console:" "$(tail -n 40 "$log" | tr -d '\r')"
    continue
  fi
  check "$name: the root is mounted read-only" "read-only" "$(fact "$name" root-write)"
  cpu_id=$(tool "$bank" --plain cpu_id)
  if [[ $bank == unburnt ]]; then
    check "$name: the blank bank leaves the machine ID to the init system, with the line saying so" \
      "machine-id-setup: cpu_id 0000000000000000 is blank (never burnt: every byte 0x00); the machine ID is left to the init system" \
      "$(fact "$name" kmsg | grep -o 'machine-id-setup: .*' | head -n 1)"
    check "$name: /etc/machine-id stays the image's empty file" "" "$(fact "$name" machine-id)"
    check "$name: no host name from the fuses (the kernel's placeholder)" "(none)" "$(fact "$name" hostname)"
    continue
  fi
  serial_num=$(tool "$bank" --plain serial_num)
  hw_variant=$(tool "$bank" --plain hw_variant)
  check "$name: host name from the serial number, by S12tarn-info-hostname" "imx-$serial_num" "$(fact "$name" hostname)"
  check "$name: the init scripts ran in order, each OK" \
    "tarn-info-hostname:OK tarn-info-textfile:OK tarn-info-hwrevision:OK" "$(started "$log")"
  want_id=$(python3 testing/machine_id.py "$board/site.key" "$cpu_id")
  check "$name: the machine ID is the documented derivation with the factory's site key" \
    "$want_id" "$(fact "$name" machine-id)"
  check "$name: the init= wrapper bound it with the site key, and said so" \
    "machine-id-setup: machine ID derived from cpu_id with the site key, bound over /etc/machine-id" \
    "$(fact "$name" kmsg | grep -o 'machine-id-setup: .*' | head -n 1)"
  check "$name: the metric's link in the fragment's textfile folder" \
    "/run/tarn-info/tarn_info.prom" "$(fact "$name" textfile-link)"
  metric=$(fact "$name" textfile)
  # shellcheck disable=SC2016 # the inner sh expands them
  check_run "$name: the metric, in that folder, holds the fields but mac_addr (the fragment's TARN_OMIT_FIELDS)" \
    sh -c 'printf "%s\n" "$1" | grep -qx "tarn_info{cpu_id=\"$2\",.*serial_num=\"$3\"} 1" &&
      printf "%s\n" "$1" | grep -qx "tarn_info_read_success 1" && ! printf "%s\n" "$1" | grep -q mac_addr' \
    sh "$metric" "$cpu_id" "$serial_num"
  check "$name: SWUpdate's revision, with the fragment's board name" "$board_name $hw_variant" "$(fact "$name" hwrevision)"
  check "$name: swupdate.sh's arguments take it through conf.d" "-v -H $board_name:$hw_variant" \
    "$(fact "$name" swupdate-args)"
done
sample_id=$(fact sample machine-id)
check "the machine ID is the same on both boots of the sample's bank" \
  "${sample_id:-(none on the first)}" "$(fact sample-again machine-id)"
phase "done"
finish
