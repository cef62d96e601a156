#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The i.MX8M Plus on the real kernel: boots Debian 13's arm64 kernel on
# QEMU's imx8mp-evk, run from a Debian 13 root (mmdebstrap, so the host's
# Debian 12 is left as it is), once per fuse bank, side by side. Each boot
# runs the static arm64 tool and the installed integrations on the kernel's
# own files (board/imx8mp-cases.sh); the host runs the same cases on a copy
# of those files through ROOTFS_BASE, the same binary under qemu-aarch64,
# and every case must give the same bytes. Then the answers are checked:
# the kernel's ID against the fuse words, the rule's verdicts, the metric,
# the Mender identity, the host name and the machine ID against the
# documented derivation (testing/machine_id.py); a blank and a read-locked
# bank give no ID.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
# shellcheck source-path=SCRIPTDIR/..
. testing/kit.sh
kit_begin imx8mp-board

phase "tools"
sh scripts/install-deps.sh build mmdebstrap device-tree-compiler cpio xxd gzip xz-utils util-linux \
  gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-user python3
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

top=build/imx8mp
trixie=$top/trixie
cache=$top/cache
phase "Debian 13 root with QEMU, the arm64 kernel and busybox"
# Made once; the kernel and busybox packages are downloaded inside it (its
# apt knows arm64) and only unpacked, never installed.
if [[ ! -e $top/trixie.stamp ]]; then
  rm -rf "$trixie" "$cache"
  mkdir -p "$top"
  # shellcheck disable=SC2016 # expanded by mmdebstrap's hook shell
  mmdebstrap --quiet --variant=minbase --architectures=amd64,arm64 --include=qemu-system-arm \
    --customize-hook='mkdir -p "$1/opt/debs" && chroot "$1" sh -c "cd /opt/debs &&
      kernel=\$(apt-cache depends linux-image-arm64:arm64 |
        sed -n \"s/^ *Depends: \\(linux-image-6[^ :]*\\).*/\\1/p\" | head -n 1) &&
      [ -n \"\$kernel\" ] && apt-get download -q \$kernel:arm64 busybox-static:arm64"' \
    trixie "$trixie"
  mkdir -p "$cache"
  for deb in "$trixie"/opt/debs/*.deb; do
    dpkg-deb -x "$deb" "$cache/$(basename "$deb" | cut -d_ -f1)"
  done
  touch "$top/trixie.stamp"
fi
kernel_root=$(ls -d "$cache"/linux-image-6*)
image=$(ls "$kernel_root"/boot/vmlinuz-*)
dtb=$(ls "$kernel_root"/usr/lib/linux-image-*/freescale/imx8mp-evk.dtb)
modules=$(ls -d "$kernel_root"/usr/lib/modules/*)
echo "kernel: ${kernel_root##*/}, $(chroot "$trixie" qemu-system-aarch64 --version | head -n 1)"

phase "static arm64 release binary and the integrations"
cmake --preset release-arm64 >/dev/null
cmake --build --preset release-arm64
stage=$PWD/build/release-arm64/imx8mp-stage
rm -rf "$stage"
DESTDIR=$stage cmake --install build/release-arm64 --strip --prefix /usr >/dev/null

work=$top/work
rm -rf "$work"
mkdir -p "$work"

phase "initramfs"
root=$work/initramfs
mkdir -p "$root"/{bin,lib/modules,proc,sys,dev,tmp}
cp "$cache/busybox-static/usr/bin/busybox" "$root/bin/"
cp -a "$stage/usr" "$stage/etc" "$root/"
install -m 755 board/imx8mp-init "$root/init"
cp board/imx8mp-cases.sh "$root/"
# The fuse driver, then the Ethernet driver (fec), which takes its address
# from the fuses' first MAC cell, and what it depends on, dependencies
# first: init loads them in the order of their names.
added=" "
add_module() {
  local file text dep
  file=$(find "$modules" -name "$1.ko*" -o -name "${1//_/-}.ko*" | head -n 1)
  [[ -n $file ]] || die "no module $1 in ${modules##*/}"
  text=$work/$1.ko
  xz -dc "$file" >"$text"
  for dep in $(tr '\0' '\n' <"$text" | sed -n 's/^depends=//p' | tr ',' ' '); do
    [[ $added == *" $dep "* ]] || add_module "$dep"
  done
  added="$added$1 "
  mv "$text" "$root/lib/modules/$(printf '%02d' "$(wc -w <<<"$added")")-$1.ko"
}
add_module nvmem-imx-ocotp
add_module fec
ls "$root/lib/modules"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.cpio.gz"
cp "$image" "$work/Image"

phase "fuse banks and device trees"
sh board/fuse-images.sh "$tree" "$work/images"
# The OCOTP node moves into the top MiB of RAM (mem= keeps it from the
# kernel), where the bank's register block is preloaded: QEMU does not
# emulate the controller.
fdtput_dtb() {
  cp "$dtb" "$1"
  fdtput -t x "$1" /soc@0 ranges 0 0 0 3e000000 bff00000 0 bff00000 100000
  fdtput -t x "$1" /soc@0/bus@30000000/efuse@30350000 reg bff00000 10000
}
# BOOT|BANK|CHIP|what it is. CHIP is the i.MX8M the device tree's root
# names: the SoC driver picks by it which fuse words it reads (imx8mq,
# imx8mm and imx8mn read words 1 and 2, imx8mp words 2 and 3: see
# soc-imx8m.c), so the other i.MX8M chips' path of the real kernel runs on
# the Digi CC8M Mini's dump too. The 8MQ's path finds the fuses by the
# node's "fsl,imx8mq-ocotp".
banks=("imx8mp|imx8mp|imx8mp|the chip's ID and a MAC" "unburnt|unburnt|imx8mp|blank: every byte 0x00"
  "imx8mp-locked|imx8mp-locked|imx8mp|ID and MAC words read-locked"
  "cc8mm-imx8mm|digi-cc8mmini|imx8mm|the Digi CC8M Mini, as an i.MX8MM"
  "cc8mm-imx8mn|digi-cc8mmini|imx8mn|the Digi CC8M Mini's dump, as an i.MX8MN"
  "cc8mm-imx8mq|digi-cc8mmini|imx8mq|the Digi CC8M Mini's dump, as an i.MX8MQ")

boot() {
  local name=$1 bank=$2 chip=$3 dir=$work/$1
  mkdir -p "$dir"
  fdtput_dtb "$dir/imx8mp-evk.dtb"
  if [[ $chip != imx8mp ]]; then
    fdtput -t s "$dir/imx8mp-evk.dtb" / compatible "fsl,$chip-evk" "fsl,$chip"
    [[ $chip != imx8mq ]] || fdtput -t s "$dir/imx8mp-evk.dtb" /soc@0/bus@30000000/efuse@30350000 compatible \
      fsl,imx8mq-ocotp syscon
  fi
  sh board/fuse-registers.sh "$work/images/$bank.bin" 0x10000 "$dir/regs"
  local args=(-M imx8mp-evk -smp 2 -m 2G -display none -serial null -serial "file:/mnt/work/$name/serial.log"
    -monitor none -no-reboot -kernel /mnt/work/Image -dtb "/mnt/work/$name/imx8mp-evk.dtb"
    -initrd /mnt/work/initramfs.cpio.gz -append "console=ttymxc1,115200 rdinit=/init mem=2047M panic=-1 quiet"
    -device "loader,file=/mnt/work/$name/regs,addr=0xbff00000,force-raw=on")
  printf '%q ' qemu-system-aarch64 "${args[@]}" >"$dir/qemu-command"
  # The Debian 13 root's QEMU, in a mount namespace of its own: the work
  # folder and /dev show inside the root while it runs, and go with it.
  local status=0
  # shellcheck disable=SC2016 # expanded by the inner shell
  timeout 180 unshare --mount --propagation private sh -c '
    mkdir -p "$1/mnt/work" && mount --bind "$2" "$1/mnt/work" && mount --bind /dev "$1/dev" || exit
    root=$1
    shift 2
    exec chroot "$root" "$@"' imx8mp "$trixie" "$work" qemu-system-aarch64 "${args[@]}" \
    </dev/null >"$dir/qemu.log" 2>&1 || status=$?
  echo "$status" >"$dir/qemu.status"
}

phase "boots"
started=$SECONDS
for entry in "${banks[@]}"; do
  IFS='|' read -r name bank chip _ <<<"$entry"
  boot "$name" "$bank" "$chip" &
done
wait
echo "boots: $((SECONDS - started)) s"

# guest_files DIR: rebuilds the files the board printed, under DIR/guest.
guest_files() {
  local dir=$1 name='' line
  mkdir -p "$dir/guest"
  tr -d '\r' <"$dir/serial.log" | while IFS= read -r line; do
    case $line in
      "@@tarn file "*)
        name=$dir/guest/${line#@@tarn file }
        mkdir -p "$(dirname "$name")"
        : >"$name"
        ;;
      "@@tarn x "*) printf '%s' "${line#@@tarn x }" | xxd -r -p >>"$name" ;;
    esac
  done
}

# The host's run of the cases: the arm64 binary under qemu-aarch64 as
# /usr/bin/tarn-info and the stage's /usr/lib/tarn-info, in a mount and UTS
# namespace of its own, with the stage's settings file.
# The boot path's program answers by the name it is run under.
mkdir -p "$work/host-bin" "$work/host-lib/tarn-info"
printf '#!/bin/sh\nexec qemu-aarch64 %q "$@"\n' "$stage/usr/bin/tarn-info" >"$work/host-bin/tarn-info"
printf '#!/bin/sh\nexec qemu-aarch64 -0 derive-machine-id %q "$@"\n' \
  "$(readlink -f "$stage/usr/lib/tarn-info/derive-machine-id")" >"$work/host-lib/tarn-info/derive-machine-id"
chmod 755 "$work/host-bin/tarn-info" "$work/host-lib/tarn-info/derive-machine-id"
host_cases() {
  local dir=$1
  local copy=$dir/copy
  mkdir -p "$copy/sys/bus/nvmem/devices/imx-ocotp0/cells" "$copy/sys/devices/soc0"
  cp "$dir/guest/kernel/nvmem" "$copy/sys/bus/nvmem/devices/imx-ocotp0/"
  cp "$dir/guest/kernel/cells/"* "$copy/sys/bus/nvmem/devices/imx-ocotp0/cells/" 2>/dev/null || true
  cp "$dir/guest/kernel/soc_id" "$dir/guest/kernel/serial_number" "$copy/sys/devices/soc0/"
  # shellcheck disable=SC2016 # expanded by the inner shell
  ROOTFS_BASE=$copy unshare --mount --uts --propagation private sh -c '
    mount -t overlay imx8mp -o "lowerdir=$1:/usr/bin" /usr/bin &&
    mount -t overlay imx8mp -o "lowerdir=$5:$2/usr/lib:/usr/lib" /usr/lib &&
    mount -t overlay imx8mp -o "lowerdir=$2/usr/share:/usr/share" /usr/share &&
    mount -t overlay imx8mp -o "lowerdir=$2/etc:/etc" /etc || exit
    exec sh "$3" "$4"' imx8mp "$work/host-bin" "$stage" "$tree/board/imx8mp-cases.sh" "$dir/host" \
    "$work/host-lib"
}

# out BANK CASE: the board's output of CASE ("" when the board gave none).
out() { cat "$work/$1/guest/cases/$2.out" 2>/dev/null || true; }
err() { cat "$work/$1/guest/cases/$2.err" 2>/dev/null || true; }
status() { cat "$work/$1/guest/cases/$2.status" 2>/dev/null || echo none; }

cases=(fields json rule metric identity fact hostname machine-id)
for entry in "${banks[@]}"; do
  IFS='|' read -r boot bank chip what <<<"$entry"
  dir=$work/$boot
  phase "$boot: $what"
  check "$boot: QEMU ended with status 0" 0 "$(cat "$dir/qemu.status")"
  if ! grep -q '^@@tarn done' "$dir/serial.log" 2>/dev/null; then
    fail "$boot: the board ran every case" "the end of its serial log:" "$(tail -n 30 "$dir/serial.log" 2>/dev/null)"
    continue
  fi
  pass "$boot: the board ran every case"
  guest_files "$dir"
  host_cases "$dir"
  for name in "${cases[@]}"; do
    for part in out err status; do
      check "$boot: $name.$part on a ROOTFS_BASE copy of the kernel's files as on the board" \
        "$(cat "$dir/guest/cases/$name.$part")" "$(cat "$dir/host/$name.$part" 2>/dev/null)"
    done
  done

  # What the board's kernel made of the bank: the fuse file (the bank
  # padded with zeros to the driver's size), the two words the SoC driver
  # reads as it prints them (%016llX of the second word, then the first),
  # and on the i.MX8MP the first MAC cell, bytes 0x90 to 0x95 reversed.
  size=$(stat -c %s "$dir/guest/kernel/nvmem")
  check "$boot: the fuse file is the bank padded to the driver's size" \
    "$(cat "$work/images/$bank.bin" <(head -c $((size - 256)) /dev/zero) | md5sum | cut -d' ' -f1)" \
    "$(md5sum <"$dir/guest/kernel/nvmem" | cut -d' ' -f1)"
  first=1
  [[ $chip != imx8mp ]] || first=2
  words=$(od -An -v -tx4 -j $((4 * first)) -N 8 --endian=little "$work/images/$bank.bin" | tr -d ' ')
  serial=$(printf '%s%s' "${words:8:8}" "${words:0:8}" | tr a-f A-F)
  soc=i.MX${chip#imx}
  soc=${soc^^}
  soc=i.${soc#I.}
  check "$boot: soc_id, serial_number (words $((first + 1)) and $first, %016llX)" "$soc|$serial" \
    "$(cat "$dir/guest/kernel/soc_id")|$(cat "$dir/guest/kernel/serial_number")"
  mac=$(od -An -v -tx1 -j 0x90 -N 6 "$work/images/$bank.bin" | awk '{ print $6":"$5":"$4":"$3":"$2":"$1 }')
  [[ $chip != imx8mp ]] || check "$boot: the kernel's mac-address@90,0 cell holds bytes 0x90-0x95 reversed" "$mac" \
    "$(od -An -v -tx1 "$dir/guest/kernel/cells/mac-address@90,0" | awk '{ print $1":"$2":"$3":"$4":"$5":"$6 }')"
  check "$boot: the tool's five fields are the table's" "0|$(. testing/fuse_banks.sh && fuse_banks_at "$tree" &&
    fuse_bank_values "$bank")" "$(status "$boot" fields)|$(out "$boot" fields)"

  case $boot in
    imx8mp)
      uid=$serial
      want_id=$(python3 testing/machine_id.py - "chip_uid:$uid")
      check "$boot: the rule takes chip_uid and the MAC cell, none of the five fields of the fixed layout" \
        "0|own=mac_addr chip_uid
chip_uid=$uid
mac_addr=$mac from cell" "$(status "$boot" rule)|$(out "$boot" rule)"
      check "$boot: the metric's labels" "0|# HELP tarn_info Identity of this board, read from its i.MX fuses by tarn-info.
# TYPE tarn_info gauge
tarn_info{mac_addr=\"$mac\",chip_uid=\"$uid\"} 1
# HELP tarn_info_read_success 1 if tarn-info read the board's identity this run, 0 if not (reason says why).
# TYPE tarn_info_read_success gauge
tarn_info_read_success 1" "$(status "$boot" metric)|$(out "$boot" metric)"
      check "$boot: the Ethernet driver (fec) took the same MAC from the cell" "$mac" \
        "$(cat "$dir/guest/kernel/ethernet" 2>/dev/null)"
      check "$boot: the Mender identity" "0|chip_uid=$uid|" \
        "$(status "$boot" identity)|$(out "$boot" identity)|$(err "$boot" identity)"
      check "$boot: the Ansible fact" "0|{\"chip_uid\":\"$uid\",\"mac_addr\":\"$mac\"}" \
        "$(status "$boot" fact)|$(out "$boot" fact | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin), sort_keys=True, separators=(",", ":")))')"
      check "$boot: the host name from chip_uid, in lower case" \
        "0|set-hostname: host name set to \"imx-${uid,,}\" (chip_uid)
imx-${uid,,}" "$(status "$boot" hostname)|$(out "$boot" hostname)"
      check "$boot: the machine ID is the documented derivation over chip_uid:$uid" "0|$want_id" \
        "$(status "$boot" machine-id)|$(out "$boot" machine-id)"
      check "$boot: machine-id-setup binds that ID over ROOT/etc/machine-id" "0|$want_id" \
        "$(cat "$dir/guest/setup/status")|$(cat "$dir/guest/setup/machine-id")"
      echo "    $(cat "$dir/guest/setup/out" "$dir/guest/setup/err")"
      ;;
    cc8mm-*)
      # The rule trusts cpu_id on these chips: the kernel's serial_number is
      # cpu_id with its two words swapped, in upper case.
      cpu_id=$(out "$boot" fields | head -n 1)
      converted=${cpu_id:8:8}${cpu_id:0:8}
      check "$boot: the kernel's serial_number is cpu_id, words swapped, in upper case" "$serial" "${converted^^}"
      check "$boot: the rule takes cpu_id, not chip_uid" "0|own=cpu_id" "$(status "$boot" rule)|$(out "$boot" rule | head -n 1 | sed 's/ mac_addr$//')"
      check "$boot: the Mender identity is cpu_id" "0|cpu_id=$cpu_id" "$(status "$boot" identity)|$(out "$boot" identity)"
      check "$boot: machine-id-setup derives the ID from cpu_id, as on i.MX6" \
        "0|$(python3 testing/machine_id.py - "$cpu_id")" \
        "$(cat "$dir/guest/setup/status")|$(cat "$dir/guest/setup/machine-id")"
      ;;
    *)
      why="is blank (never burnt: all 0)"
      [[ $bank != *locked ]] || why="is read-locked (BADABADA in it)"
      check "$boot: the rule takes no chip_uid, says why" "0|chip_uid $serial $why" \
        "$(status "$boot" rule)|$(err "$boot" rule | sed -n 's/^tarn-info: left out: \(chip_uid .*\)/\1/p')"
      check "$boot: no chip_uid label in the metric" "0|" \
        "$(status "$boot" metric)|$(out "$boot" metric | grep chip_uid || true)"
      check "$boot: no Mender identity" "1|" "$(status "$boot" identity)|$(out "$boot" identity)"
      check "$boot: no host name" "1|" "$(status "$boot" hostname)|$(out "$boot" hostname)"
      check "$boot: no machine ID" "0|no chip_uid of the board's own" \
        "$(status "$boot" machine-id)|$(out "$boot" machine-id)"
      check "$boot: machine-id-setup leaves ROOT/etc/machine-id empty" "" "$(cat "$dir/guest/setup/machine-id")"
      echo "    $(cat "$dir/guest/setup/out" "$dir/guest/setup/err")"
      ;;
  esac
done
phase "checks done"
finish
