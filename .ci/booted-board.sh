#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The package on a booted board: the armhf .deb installed in a Debian 12
# armhf image (board/make-image.sh) laid out as a read-only A/B root is,
# booted from an emulated SD card on QEMU's sabrelite (i.MX6Q) with Debian's
# armmp kernel, its own initramfs and device tree and a fuse bank preloaded
# as in the board test. The fleet tools reach the running board from this
# machine the way they reach one in the field: Ansible and plain commands
# over ssh, the node exporter over HTTP, both forwarded on 127.0.0.1 only;
# QEMU writes what the board sends on its network to a capture. One boot per
# line of the table `boots` below; the checks are board/booted-checks.sh.
#
# The image, its kernel, its ssh key and its site key are kept under
# build/booted-board, keyed by the package and the files the image is made
# from; the downloaded packages are kept there too.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
# shellcheck source-path=SCRIPTDIR/..
. testing/kit.sh
. board/qemu.sh
. board/booted-checks.sh
kit_begin "booted board"
qemu_init

phase "tools"
sh scripts/install-deps.sh build g++-arm-linux-gnueabihf mmdebstrap qemu-user-static qemu-system-arm \
  qemu-utils device-tree-compiler xxd e2fsprogs openssh-client ansible-core curl jq python3 util-linux \
  tcpdump openssl cpio
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

phase "the armhf package"
cmake --preset release-armhf >/dev/null
cmake --build --preset release-armhf
rm -f build/release-armhf/tarn-info_*.deb
(cd build/release-armhf && umask 022 && cpack >/dev/null)
deb=$(ls "$tree"/build/release-armhf/tarn-info_*_armhf.deb)

top=$tree/build/booted-board
work=$top/work
cache=$top/apt-cache
rm -rf "$work"
mkdir -p "$work" "$cache"
dpkg-deb -x "$deb" "$work/package"
tool=$work/package/usr/bin/tarn-info

phase "image"
# The image depends on the package's files (its documents aside, which the
# board does not read) and the files it is made of.
# tree_sum DIR...: the modes, names, link targets and contents of DIR's files.
tree_sum() {
  find "$@" -path ./usr/share/doc -prune -o -path ./usr/share/man -prune -o -printf '%m %p %l\n' | LC_ALL=C sort
  find "$@" -path ./usr/share/doc -prune -o -path ./usr/share/man -prune -o -type f -print0 |
    LC_ALL=C sort -z | xargs -0 sha256sum
}
key=$({ (cd "$work/package" && tree_sum .) && (cd "$tree" && sha256sum board/make-image.sh board/customize.sh &&
  tree_sum board/image); } | sha256sum | cut -c1-16)
image=$top/image-$key
if [[ ! -e $image/board.img ]]; then
  rm -rf "$top"/image-*
  bash board/make-image.sh "$tree" "$deb" "$cache" "$work" "$image.new"
  mv "$image.new" "$image"
fi
du -sh "$cache" | sed 's/\t.*/ of packages downloaded/'
echo "image: $image ($(du -sh --apparent-size "$image/board.img" | cut -f1) card, $(du -sh "$image/board.img" | cut -f1) used)"

phase "fuse banks, SWUpdate images"
qemu_ssh_key=$image/key
sh board/fuse-images.sh "$tree" "$work/images"
# The diagnostic of a run whose read the driver refuses (the controller's
# error flag set, as a read-locked word sets it).
refused='NVMem(ReadFile(Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" }))'
sample_variant=$(qemu-arm-static "$tool" --plain hw_variant --nvmem "$work/images/sample.bin")
bash board/swupdate-images.sh "$work/swu" "$image/swupdate-key.pem" "$image/swupdate-cert.pem" \
  "$sample_variant" 0259

# The boots: a name, the bank (an image of board/fuse-images.sh and the value
# of HW_OCOTP_CTRL), the fields whose values are the board's own there
# ("refused" for a bank whose read the driver refuses), the boot whose card
# it boots again ("new" for a fresh copy-on-write layer of the image: a
# reboot is a new QEMU run, since sabrelite halts on one) and what it adds
# to the kernel's command line. The Digi CC6's serial number and hw_variant
# are blank (never burnt).
boots=(
  "sample|sample|0|cpu_id reg_id hw_variant serial_num mac_addr|new|"
  "sample-again|sample|0|cpu_id reg_id hw_variant serial_num mac_addr|sample|init=/usr/lib/tarn-info/init"
  "error-flag|typical-locked|0x200|refused|new|"
  "digi-cc6|digi-cc6|0|cpu_id reg_id mac_addr|new|"
  "blank|unburnt|0||new|systemd.mask=tarn-info-hostname.service"
)
qemu_machine sabrelite

# derived_id CPU_ID: the machine ID derive-machine-id documents, worked out
# by testing/machine_id.py with the image's site key.
derived_id() { python3 testing/machine_id.py "$image/machine-id.key" "$1"; }

# expect IMAGE OWN EXTRA: sets the want_ values for the bank IMAGE whose own
# fields are OWN, booted with EXTRA on the command line: the values are what
# the package's binary gives for the image under qemu-arm.
declare -A want_unit
expect() {
  want_root=/root/
  [[ $3 == init=* ]] && want_root=/
  want_etc_mounts=/etc/machine-id
  if [[ $2 == refused ]]; then
    want_refused=yes want_hostname=localhost want_dhcp_name="" want_variant=""
    want_unit=([hostname]=failed [textfile]=failed [hwrevision]=failed)
    want_failed="rauc.service tarn-info-hostname.service tarn-info-hwrevision.service tarn-info-textfile.service"
    want_fact=$(jq -c -n --arg s "Failure executing fact script (/etc/ansible/facts.d/tarn_info.fact), rc: 1, err: $refused
" '$s')
    want_metrics='tarn_info_read_success{reason="tool_failed"} 0'
    want_machine_id="" want_machine_id_line="cannot read cpu_id: $refused" want_hwrevision="no revision"
    return
  fi
  local report cpu_id
  report=$(qemu-arm-static "$tool" --json --nvmem "$1" |
    jq -S -c --arg own "$2" 'with_entries(select(.key as $k | $own | split(" ") | index($k)))')
  cpu_id=$(qemu-arm-static "$tool" --plain cpu_id --nvmem "$1")
  want_refused=no want_fact=$report want_failed=""
  want_unit=([hostname]=success [textfile]=success [hwrevision]=success)
  # The exporter sorts the labels by name.
  want_metrics="tarn_info$(jq -r 'to_entries | map("\(.key)=\"\(.value)\"") | join(",") |
    if . == "" then "" else "{\(.)}" end' <<<"$report") 1
tarn_info_read_success 1"
  want_variant=$(jq -r '.hw_variant // ""' <<<"$report")
  want_hwrevision="tarn-board $want_variant"
  if [[ -z $want_variant ]]; then
    want_unit[hwrevision]=failed want_failed=tarn-info-hwrevision.service want_hwrevision="no revision"
  fi
  # The serial number names the board, else the chip's unique id.
  want_hostname=imx-$(jq -r '.serial_num // .cpu_id // ""' <<<"$report")
  [[ $want_hostname != imx- ]] || want_unit[hostname]=failed want_hostname=localhost
  if [[ $3 == *systemd.mask=tarn-info-hostname.service* ]]; then
    want_unit[hostname]=masked want_hostname=localhost
  fi
  want_dhcp_name=$want_hostname
  [[ $want_hostname != localhost ]] || want_dhcp_name=""
  if [[ " $2 " == *" cpu_id "* ]]; then
    want_machine_id=$(derived_id "$cpu_id") want_machine_id_line=""
  else
    want_machine_id="" want_machine_id_line="cpu_id $cpu_id is blank (never burnt: every byte 0x00)"
  fi
}

# start_boot NAME BANK CTRL CARD EXTRA: boots the image in the background,
# on the card of the boot CARD or a fresh copy-on-write layer; sets dir,
# qemu_ssh_port, metrics_port and qemu_pid.
start_boot() {
  local name=$1 bank=$2 ctrl=$3 card=$4 extra=$5
  dir=$work/$name
  mkdir -p "$dir"
  sh board/fuse-registers.sh "$work/images/$bank.bin" "$machine_bank_size" "$dir/bank.regs" "$ctrl"
  sh board/make-dtb.sh "$image/$machine_dtb.dtb" "$dir/board.dtb" "$machine_node" "$machine_bank_base" \
    "$machine_bank_size" "$machine_ethernet" none "$name" >/dev/null
  # Only the bank's node: the driver names the first device it binds imx-ocotp0.
  fdtput -t s "$dir/board.dtb" "$machine_node" status disabled
  if [[ $card == new ]]; then
    qemu-img create -q -f qcow2 -F raw -b "$image/board.img" "$dir/sd.qcow2"
  else
    mv "$work/$card/sd.qcow2" "$dir/sd.qcow2"
  fi
  qemu_ssh_port=$(qemu_free_port)
  metrics_port=$(qemu_free_port)
  local serial
  mapfile -t serial < <(qemu_serial "file:$dir/serial.log")
  # shellcheck disable=SC2054 # the commas are QEMU's
  qemu_start "$dir" 900 -M "$machine_name" -m "$machine_ram" -smp 2 \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" -dtb "$dir/board.dtb" \
    -append "console=$machine_console,115200 root=LABEL=board-root ro rootwait mem=$machine_mem rauc.slot=A panic=-1 $extra" \
    -display none -monitor none "${serial[@]}" -no-reboot \
    -netdev "user,id=net,hostfwd=tcp:127.0.0.1:$qemu_ssh_port-:22,hostfwd=tcp:127.0.0.1:$metrics_port-:9100" \
    -net nic,netdev=net -object "filter-dump,id=dump,netdev=net,file=$dir/dhcp.pcap" \
    -drive "file=$dir/sd.qcow2,if=none,id=sd,format=qcow2" -device sd-card,drive=sd \
    -device "loader,file=$dir/bank.regs,addr=$machine_bank_base,force-raw=on"
}

# The maintainer scripts under the board's own systemd: the package as built
# and the same files as a higher version, through packaging/lifecycle_test.sh
# (install, enable, upgrade, remove, purge). It runs on the Digi CC6's boot,
# whose card is not booted again, so its root may be made writable for dpkg;
# the initramfs, which QEMU takes from the host, is not made again for each
# dpkg run that activates the trigger. The image enabled the units itself, so
# they are disabled first: the test starts from a board that never had them.
lifecycle_boot=digi-cc6
lifecycle_on_board() {
  local next=$work/lifecycle version
  rm -rf "$next"
  mkdir -p "$next/files"
  version=$(dpkg-deb -f "$deb" Version)+lifecycle1
  dpkg-deb -R "$deb" "$next/tree"
  sed -i "s/^Version: .*/Version: $version/" "$next/tree/DEBIAN/control"
  dpkg-deb -b --root-owner-group "$next/tree" "$next/files/new.deb" >/dev/null
  cp "$deb" "$next/files/old.deb"
  cp packaging/lifecycle_test.sh testing/kit.sh "$next/files/"
  tar -C "$next/files" -c . | qemu_ssh 'mkdir -p /run/tarn-lifecycle && tar -C /run/tarn-lifecycle -x -m'
  if qemu_ssh 'mount -o remount,rw / &&
    sed -i "s/^update_initramfs=.*/update_initramfs=no/" /etc/initramfs-tools/update-initramfs.conf &&
    systemctl reset-failed &&
    systemctl disable --quiet tarn-info-hostname.service tarn-info-textfile.service tarn-info-hwrevision.service &&
    sh /run/tarn-lifecycle/lifecycle_test.sh /run/tarn-lifecycle/old.deb /run/tarn-lifecycle/new.deb' \
    >"$dir/lifecycle.log" 2>&1; then
    pass "maintainer scripts on the board's systemd (install, enable, upgrade to $version, remove, purge): $(tail -n 1 "$dir/lifecycle.log")"
  else
    fail "maintainer scripts on the board's systemd (install, enable, upgrade to $version, remove, purge)" \
      "$(grep -v '^ok ' "$dir/lifecycle.log")"
  fi
}

for line in "${boots[@]}"; do
  IFS='|' read -r name bank ctrl own card extra <<<"$line"
  phase "boot $name: bank $bank, HW_OCOTP_CTRL $ctrl, card ${card/new/new}${extra:+, $extra}"
  expect "$work/images/$bank.bin" "$own" "$extra"
  start_boot "$name" "$bank" "$ctrl" "$card" "$extra"
  boot_started=$SECONDS
  if qemu_wait_ssh 600; then
    echo "ssh answers after $((SECONDS - boot_started)) s"
    tar -C "$work/swu" -c . | qemu_ssh 'mkdir -p /run/tarn-test && tar -C /run/tarn-test -x -m'
    qemu_ssh sh -s <board/facts.sh >"$dir/facts.txt"
    mkdir -p "$dir/facts"
    awk -v dir="$dir/facts" '/^@@ / { file = dir "/" $2; printf "" > file; next } { print > file }' "$dir/facts.txt"
    check_boot "$name" 2>&1 | tee "$dir/checks.log"
    [[ $name != "$lifecycle_boot" ]] || lifecycle_on_board 2>&1 | tee -a "$dir/checks.log"
  else
    fail "$name: the board answers over ssh" "QEMU: $(cat "$dir/qemu.log")" \
      "the end of the console:" "$(tail -n 40 "$dir/serial.log" | tr -d '\r')"
  fi
  # The root is read-only, so stopping QEMU leaves the card as it was.
  qemu_stop "$qemu_pid"
  if grep -q '^not ok ' "$dir/checks.log" 2>/dev/null; then
    echo "--- $name: the end of the console"
    tail -n 30 "$dir/serial.log" | tr -d '\r'
  fi
done

phase "over the boots"
saved() { cat "$work/$1/$2" 2>/dev/null; }
# same NAME FILE: the two sample boots saved the same FILE, not empty.
same() {
  if [[ -n $(saved sample "$2") && $(saved sample "$2") == "$(saved sample-again "$2")" ]]; then
    pass "$1: $(saved sample "$2")"
  else
    fail "$1" "sample: $(saved sample "$2")" "sample-again: $(saved sample-again "$2")"
  fi
}
same "the machine ID is the same over two boots of the sample, from the initramfs and from init=" machine-id
same "so is the DHCP client identifier" client-id
if [[ -n $(saved digi-cc6 machine-id) && $(saved digi-cc6 machine-id) != "$(saved sample machine-id)" ]]; then
  pass "another bank, another machine ID: $(saved digi-cc6 machine-id)"
else
  fail "another bank, another machine ID" "digi-cc6: $(saved digi-cc6 machine-id), sample: $(saved sample machine-id)"
fi
# What the host name unit costs sysinit.target against the boot with the
# unit masked. Boots of an emulated board differ by more than that on a
# loaded machine, so this is shown, not checked; each boot checks what the
# unit itself holds sysinit.target for.
sample_at=$(saved sample facts/at.sysinit) masked_at=$(saved blank facts/at.sysinit)
echo "sysinit.target at ${sample_at:-?} us with the host name unit, ${masked_at:-?} us with it masked"
phase "done"
finish
