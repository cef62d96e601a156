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
# The machine ID's site key is on each board's data partition, not in the
# image; the boots that take over another's card run one after the other,
# the others beside them where the machine has the cores.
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
  tcpdump openssl cpio fdisk
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

phase "the armhf package"
# The one .ci/ship.sh built of this tree, else one built here (in the run's
# Debian build root, see packaging/build-debs.sh).
if ! compgen -G "build/debs/tarn-info_*_armhf.deb" >/dev/null; then
  rm -rf build/debs
  TARN_DEBIAN_ROOT=${TARN_DEBIAN_ROOT:-$tree/build/debian-root.tar} sh packaging/build-debs.sh build/debs armhf
fi
deb=$(ls "$tree"/build/debs/tarn-info_*_armhf.deb)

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

phase "the data partition, the initramfs without the package's hook"
# Each board's data partition: the site key, written once per board, as a
# factory or first boot writes it. The card's last 16 MiB (make-image.sh).
data_offset=$((4161536 * 512))
mkdir -p "$work/data/tarn-info"
install -m 600 "$image/machine-id.key" "$work/data/tarn-info/machine-id.key"
chmod 700 "$work/data/tarn-info"
mke2fs -q -t ext4 -L board-data -d "$work/data" "$work/data.img" 16M
# The image's initramfs with board/bare-init as its /init and nothing of the
# package: it mounts the card and runs init= as a kernel with the card's
# driver built in would, and leaves the rest to it.
mkdir "$work/bare"
(cd "$work/bare" && gzip -dc "$image/initrd.img" | cpio -i -d --quiet &&
  rm -rf usr/lib/tarn-info usr/bin/tarn-info scripts/init-bottom/tarn-info usr/lib/udev/rules.d/60-tarn-info.rules)
install -m 755 board/bare-init "$work/bare/init"
(cd "$work/bare" && find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -1) >"$work/bare-initrd.img"
# The image's initramfs as it is without the package's hook: its own /init
# and udev, no machine-id-setup.
mkdir "$work/nohook"
(cd "$work/nohook" && gzip -dc "$image/initrd.img" | cpio -i -d --quiet &&
  rm -rf usr/lib/tarn-info usr/bin/tarn-info scripts/init-bottom/tarn-info usr/lib/udev/rules.d/60-tarn-info.rules &&
  sed -i '/tarn-info/d' scripts/init-bottom/ORDER &&
  find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -1) >"$work/nohook-initrd.img"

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
# it boots again ("new" for a fresh copy-on-write layer of the image with a
# new data partition: a reboot is a new QEMU run, since sabrelite halts on
# one), the initramfs (the image's, with the package's hook; "bare":
# board/bare-init; "nohook": the image's without the hook) and what it adds to the kernel's command line. The Digi
# CC6's serial number and hw_variant are blank (never burnt). What a boot
# does on the board after its checks is in after_boot.
boots=(
  "sample|sample|0|cpu_id reg_id hw_variant serial_num mac_addr|new|image|"
  "sample-again|sample|0|cpu_id reg_id hw_variant serial_num mac_addr|sample|image|init=/lib/tarn-info/init"
  "digi-cc6|digi-cc6|0|cpu_id reg_id mac_addr|sample-again|image|"
  "bare|sample|0|cpu_id reg_id hw_variant serial_num mac_addr|digi-cc6|bare|init=/usr/lib/tarn-info/init"
  "error-flag|typical-locked|0x200|refused|new|image|"
  "blank|unburnt|0||new|image|systemd.mask=tarn-info-hostname.service"
  "nohook|sample|0|cpu_id reg_id hw_variant serial_num mac_addr|new|nohook|"
)
# The boots that take over a card, in order, and the others.
chains=("sample sample-again digi-cc6 bare" "error-flag blank nohook")
qemu_machine sabrelite

# derived_id CPU_ID: the machine ID derive-machine-id documents, worked out
# by testing/machine_id.py with the image's site key.
derived_id() { python3 testing/machine_id.py "$image/machine-id.key" "$1"; }

# expect IMAGE OWN EXTRA INITRAMFS: sets the want_ values for the bank IMAGE
# whose own fields are OWN, booted with EXTRA on the command line and the
# initramfs INITRAMFS (of the boots' table): the values are what
# the package's binary gives for the image under qemu-arm.
declare -A want_unit
expect() {
  want_root=/root/
  [[ $3 == init=* ]] && want_root=/
  # The card of the boot without the hook's initramfs has no /sbin/init.
  want_fallback=no want_check_line=""
  [[ ${4-} != bare ]] || want_fallback=yes
  want_etc_mounts=/etc/machine-id
  if [[ $2 == refused ]]; then
    want_refused=yes want_hostname=localhost want_dhcp_name="" want_variant=""
    want_unit=([hostname]=failed [textfile]=failed [hwrevision]=failed)
    want_failed="rauc.service tarn-info-hostname.service tarn-info-hwrevision.service tarn-info-textfile.service"
    want_fact=$(jq -c -n --arg s "Failure executing fact script (/etc/ansible/facts.d/tarn_info.fact), rc: 1, err: $refused
" '$s')
    want_metrics='tarn_info_read_success{reason="tool_failed"} 0'
    # The boot path says what it could not read, with the tool's own error.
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
  if [[ ${4-} == nohook ]]; then
    # Nothing of the boot path ran: systemd's ID, and the check's one line.
    want_machine_id="" want_machine_id_line=""
    want_check_line="machine-id-check: the machine ID was not derived from the board's cpu_id: no tarn-info machine-id-setup ran this boot (/run/tarn-info.machine-id-setup is missing); give the initramfs tarn-info's hook (update-initramfs -u) or boot with init=/usr/lib/tarn-info/init"
  elif [[ " $2 " == *" cpu_id "* ]]; then
    want_machine_id=$(derived_id "$cpu_id") want_machine_id_line=""
  else
    want_machine_id="" want_machine_id_line="cpu_id $cpu_id is blank (never burnt: every byte 0x00)"
  fi
}

# start_boot NAME BANK CTRL CARD INITRAMFS EXTRA: boots the image in the
# background, on the card of the boot CARD or a fresh copy-on-write layer
# with the data partition written into it; sets dir, qemu_ssh_port,
# metrics_port and qemu_pid.
start_boot() {
  local name=$1 bank=$2 ctrl=$3 card=$4 initramfs=$5 extra=$6 initrd=$image/initrd.img
  dir=$work/$name
  mkdir -p "$dir"
  sh board/fuse-registers.sh "$work/images/$bank.bin" "$machine_bank_size" "$dir/bank.regs" "$ctrl"
  sh board/make-dtb.sh "$image/$machine_dtb.dtb" "$dir/board.dtb" "$machine_node" "$machine_bank_base" \
    "$machine_bank_size" "$machine_ethernet" none "$name" >/dev/null
  # Only the bank's node: the driver names the first device it binds imx-ocotp0.
  fdtput -t s "$dir/board.dtb" "$machine_node" status disabled
  if [[ $card == new ]]; then
    qemu-img create -q -f qcow2 -F raw -b "$image/board.img" "$dir/sd.qcow2"
    qemu-io -f qcow2 -c "write -q -s $work/data.img $data_offset 16M" "$dir/sd.qcow2"
  else
    mv "$work/$card/sd.qcow2" "$dir/sd.qcow2"
  fi
  [[ $initramfs == image ]] || initrd=$work/$initramfs-initrd.img
  qemu_ssh_port=$(qemu_free_port)
  metrics_port=$(qemu_free_port)
  local serial
  mapfile -t serial < <(qemu_serial "file:$dir/serial.log")
  # shellcheck disable=SC2054 # the commas are QEMU's
  qemu_start "$dir" 900 -M "$machine_name" -m "$machine_ram" -smp 2 \
    -kernel "$image/vmlinuz" -initrd "$initrd" -dtb "$dir/board.dtb" \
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
# whose root may be made writable for dpkg; the initramfs, which QEMU takes
# from the host, is not made again for each dpkg run that activates the
# trigger. The image enabled the units itself, so they are disabled first:
# the test starts from a board that never had them. The package is
# installed again after it for the boot that takes over the card.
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

# On the boot through the wrapper (init= spelt through the merged /usr), with
# the root made writable: dpkg -r refuses, says so in one line, and leaves
# the package and its wrapper.
removal_refused_on_board() {
  local out
  # shellcheck disable=SC2016 # for the board's shell
  out=$(qemu_ssh 'mount -o remount,rw / && { dpkg -r tarn-info; echo "status $?"; } 2>&1
    dpkg-query -W -f="\${db:Status-Status}\n" tarn-info; test -x /usr/lib/tarn-info/init && echo "wrapper there"
    mount -o remount,ro / 2>/dev/null' 2>&1)
  printf '%s\n' "$out" >"$dir/removal.log"
  check "$name: dpkg -r tarn-info is refused while booted through the wrapper, the package and wrapper kept" \
    "status 1|installed|wrapper there" \
    "$(grep -o '^status [0-9]*' <<<"$out" | sed 's/status [2-9][0-9]*/status 1/')|$(grep -x -e installed -e config-files -e not-installed <<<"$out")|$(grep -x 'wrapper there' <<<"$out")"
  check "$name: one line says what to change first and how to force it" 1 \
    "$(grep -c "^tarn-info: not removed: this system was booted with init=/lib/tarn-info/init, .*TARN_INFO_FORCE_REMOVAL=1" <<<"$out")"
  show dpkg "$out"
}

# The derived ID committed to the root, as systemd-machine-id-commit.service
# does on a boot where /etc is writable: the next boot on another bank must
# not keep it.
commit_on_board() {
  local out
  out=$(qemu_ssh 'mount -o remount,rw / && systemctl start systemd-machine-id-commit.service &&
    findmnt -n /etc/machine-id >/dev/null || echo "no mount"; cat /etc/machine-id' 2>&1)
  check "$name: systemd-machine-id-commit.service wrote the derived ID onto the root" \
    "no mount|$(saved "$name" machine-id)" "$(head -n 1 <<<"$out")|$(tail -n 1 <<<"$out")"
}

# The card for the boot without the hook's initramfs: the package again, its
# units enabled as the image has them, and no /sbin/init (the wrapper's
# fallback must find /etc/init, here systemd).
ready_for_bare_on_board() {
  if qemu_ssh 'mount -o remount,rw / && dpkg -i /run/tarn-lifecycle/old.deb >/dev/null &&
    printf "TARN_BOARD_NAME=tarn-board\n" >>/etc/default/tarn-info &&
    systemctl enable --quiet tarn-info-hostname.service tarn-info-textfile.service tarn-info-hwrevision.service &&
    rm /sbin/init && ln -s /lib/systemd/systemd /etc/init && sync' >"$dir/bare-card.log" 2>&1; then
    pass "$name: the card made ready for the boot without the hook: the package again, no /sbin/init"
  else
    fail "$name: the card made ready for the boot without the hook" "$(cat "$dir/bare-card.log")"
  fi
}

# after_boot NAME: what a boot does on the board after its checks.
after_boot() {
  case $1 in
    sample-again) removal_refused_on_board ;;
    digi-cc6) commit_on_board && lifecycle_on_board && ready_for_bare_on_board ;;
  esac
}

saved() { cat "$work/$1/$2" 2>/dev/null; }

# run_boot NAME: boots the line of the table named NAME, checks it, stops it.
run_boot() {
  local line
  for line in "${boots[@]}"; do
    [[ ${line%%|*} == "$1" ]] && break
  done
  IFS='|' read -r name bank ctrl own card initramfs extra <<<"$line"
  phase "boot $name: bank $bank, HW_OCOTP_CTRL $ctrl, card $card, initramfs $initramfs${extra:+, $extra}"
  expect "$work/images/$bank.bin" "$own" "$extra" "$initramfs"
  start_boot "$name" "$bank" "$ctrl" "$card" "$initramfs" "$extra"
  boot_started=$SECONDS
  if qemu_wait_ssh 600; then
    echo "ssh answers after $((SECONDS - boot_started)) s"
    tar -C "$work/swu" -c . | qemu_ssh 'mkdir -p /run/tarn-test && tar -C /run/tarn-test -x -m'
    qemu_ssh sh -s <board/facts.sh >"$dir/facts.txt"
    mkdir -p "$dir/facts"
    awk -v dir="$dir/facts" '/^@@ / { file = dir "/" $2; printf "" > file; next } { print > file }' "$dir/facts.txt"
    check_boot "$name" 2>&1 | tee "$dir/checks.log"
    after_boot "$name" 2>&1 | tee -a "$dir/checks.log"
  else
    fail "$name: the board answers over ssh" "QEMU: $(cat "$dir/qemu.log")" \
      "the end of the console:" "$(tail -n 40 "$dir/serial.log" | tr -d '\r')"
  fi
  # The root is read-only but where a boot made it writable, and the card's
  # next boot takes it over as it was left.
  qemu_stop "$qemu_pid"
  if grep -q '^not ok ' "$dir/checks.log" 2>/dev/null; then
    echo "--- $name: the end of the console"
    tail -n 30 "$dir/serial.log" | tr -d '\r'
  fi
}

run_chain() {
  local boot
  for boot in $1; do
    run_boot "$boot"
  done
}

# Each QEMU runs two emulated cores; the chains run side by side where the
# machine has two cores for each and two for the rest, else one after the
# other.
if (($(nproc) >= 6)); then
  echo "the ${#chains[@]} chains of boots side by side ($(nproc) cores)"
  for ((i = 1; i < ${#chains[@]}; i++)); do
    run_chain "${chains[i]}" >"$work/chain-$i.log" 2>&1 &
  done
  run_chain "${chains[0]}"
  wait
  for ((i = 1; i < ${#chains[@]}; i++)); do
    cat "$work/chain-$i.log"
  done
else
  for chain in "${chains[@]}"; do
    run_chain "$chain"
  done
fi

phase "over the boots"
# same TEXT FILE BOOT: the sample's boot and BOOT saved the same FILE, not empty.
same() {
  if [[ -n $(saved sample "$2") && $(saved sample "$2") == "$(saved "$3" "$2")" ]]; then
    pass "$1: $(saved sample "$2")"
  else
    fail "$1" "sample: $(saved sample "$2")" "$3: $(saved "$3" "$2")"
  fi
}
same "the machine ID is the same over two boots of the sample, from the initramfs and from init=" machine-id sample-again
same "so is the DHCP client identifier" client-id sample-again
same "init= without the hook's initramfs, on a card that committed another bank's ID, gives the sample's ID" \
  machine-id bare
same "so is the DHCP client identifier" client-id bare
if [[ -n $(saved digi-cc6 machine-id) && $(saved digi-cc6 machine-id) != "$(saved sample machine-id)" ]]; then
  pass "another bank, another machine ID, on the card that had the sample's: $(saved digi-cc6 machine-id)"
else
  fail "another bank, another machine ID" "digi-cc6: $(saved digi-cc6 machine-id), sample: $(saved sample machine-id)"
fi
# The fleet server's side: the package's derive-machine-id on this machine
# (under qemu-arm when it is the armhf program), with the site key from the
# data partition, and Python's hmac, give the board's ID.
derive=$work/package/usr/lib/tarn-info/derive-machine-id
sample_cpu_id=$(qemu-arm-static "$tool" --plain cpu_id --nvmem "$work/images/sample.bin")
if [[ $(head -c 4 "$derive" | od -An -c | tr -d ' ') == 177ELF ]]; then
  host_id=$(qemu-arm-static "$derive" "$sample_cpu_id" "$work/data/tarn-info/machine-id.key" 2>&1)
else
  host_id=$(sh "$derive" "$sample_cpu_id" "$work/data/tarn-info/machine-id.key" 2>&1)
fi
check "derive-machine-id and testing/machine_id.py on the host give the board's ID from the data partition's key" \
  "$(saved sample machine-id)|$(saved sample machine-id)" "$host_id|$(derived_id "$sample_cpu_id")"
# What the host name unit costs sysinit.target against the boot with the
# unit masked. Boots of an emulated board differ by more than that on a
# loaded machine, so this is shown, not checked; each boot checks what the
# unit itself holds sysinit.target for.
sample_at=$(saved sample facts/at.sysinit) masked_at=$(saved blank facts/at.sysinit)
bare_at=$(saved bare facts/at.sysinit)
echo "sysinit.target at ${sample_at:-?} us with the host name unit, ${masked_at:-?} us with it masked," \
  "${bare_at:-?} us through init= without the hook's initramfs"
# The boot without the hook's initramfs (no udev before systemd's) reaches
# sysinit.target no later than 3 s after the boot through it: the units
# wait for the fuse file, which the wrapper's driver load makes at once,
# not for udev's coldplug of the root to tag the device (40 s later here).
if ((${sample_at:-0} > 0 && ${bare_at:-0} > 0 && bare_at <= sample_at + 3000000)); then
  pass "init= without the hook's initramfs reached sysinit.target within 3 s of the boot through it: $bare_at us, $sample_at us"
else
  fail "init= without the hook's initramfs reached sysinit.target within 3 s of the boot through it" \
    "bare: ${bare_at:-?} us, sample: ${sample_at:-?} us"
fi
phase "done"
finish
