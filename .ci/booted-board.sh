#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The package on a booted board: a Debian 12 armhf root file system made by
# mmdebstrap from the archive this machine's apt uses, with systemd, ssh,
# python3, the node exporter, RAUC and the armhf .deb installed with dpkg,
# booted from an emulated SD card on QEMU's sabrelite (i.MX6Q) with Debian's
# armmp kernel, its own device tree and a fuse bank preloaded as in the board
# test. The fleet tools reach the running board from this machine the way
# they reach one in the field: Ansible and plain commands over ssh, the node
# exporter over HTTP, both forwarded on 127.0.0.1 only. One boot per line of
# the table `boots` below, each on a fresh copy-on-write layer of the image.
#
# The packages' maintainer scripts run under qemu-arm-static, registered in
# a binfmt_misc of a private user namespace (Linux 6.7 or later), so the
# machine's own binfmt_misc is left as it is. The image, its kernel and its
# ssh key are kept under build/booted-board, keyed by the package and the
# files the image is made from; the downloaded packages are kept there too.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
started=$SECONDS
phase() { echo "--- $1 (at $((SECONDS - started)) s)"; }

phase "tools"
sh scripts/install-deps.sh build g++-arm-linux-gnueabihf mmdebstrap qemu-user-static qemu-system-arm \
  qemu-utils device-tree-compiler xxd e2fsprogs openssh-client ansible-core curl jq python3 util-linux
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# shellcheck source-path=SCRIPTDIR source=../integrations/tests/lib.sh
source integrations/tests/lib.sh
# lib.sh's checks are the shared kit's now.
kit_begin booted-board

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

# with_arm_binfmt COMMAND...: runs COMMAND as root of a new user namespace
# that maps the ids 0 to 65535 onto themselves (so files get their real
# owners) and has a binfmt_misc of its own, where armhf programs run through
# qemu-arm-static as Debian's qemu-user-static registers it.
with_arm_binfmt() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --user --mount --propagation private -- bash -c '
    set -e
    tries=0
    until [[ -n $(cat /proc/self/gid_map) ]]; do
      ((++tries < 200)) || exit 97
      sleep 0.05
    done
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
      { echo "booted board: no binfmt_misc of its own in a user namespace (Linux 6.7 or later needed)" >&2; exit 98; }
    cat /usr/lib/binfmt.d/qemu-arm.conf >/proc/sys/fs/binfmt_misc/register
    exec "$@"' with-arm-binfmt "$@" &
  local pid=$! tries=0
  until [[ $(readlink "/proc/$pid/ns/user") != "$(readlink /proc/self/ns/user)" ]]; do
    ((++tries < 200)) || { kill "$pid"; return 1; }
    sleep 0.05
  done
  printf '0 0 65536\n' >"/proc/$pid/uid_map"
  printf '0 0 65536\n' >"/proc/$pid/gid_map"
  wait "$pid"
}

phase "image"
# The image depends on the package, this script and the files it is made of.
key=$(cd "$tree" && { sha256sum "$deb" .ci/booted-board.sh board/customize.sh &&
  find board/image -type f -printf '%m %p\n' | LC_ALL=C sort &&
  find board/image -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum; } | sed "s|$tree/||" |
  sha256sum | cut -c1-16)
image=$top/image-$key
if [[ ! -e $image/board.img ]]; then
  rm -rf "$top"/image-*
  mkdir -p "$image.new"
  ssh-keygen -q -t ed25519 -N '' -C booted-board -f "$image.new/key"
  # The board's packages come from the archive this machine's apt uses.
  eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
  mirrors=()
  # shellcheck disable=SC2154 # set by apt-config
  for file in "$list" "$parts"*.list "$parts"*.sources; do
    [[ -s $file ]] && mirrors+=("$file")
  done
  ((${#mirrors[@]} > 0)) || { echo "booted board: apt has no sources" >&2; exit 1; }
  rootfs=$work/rootfs
  (
    umask 022
    # The board's ssh host keys are made here: openssh-server's own
    # ssh-keygen takes about half a minute under qemu-user.
    # shellcheck disable=SC2016 # $1 is the hooks' own argument
    with_arm_binfmt mmdebstrap --mode=unshare --arch=armhf --variant=apt \
      --skip=check/qemu --skip=essential/unlink \
      --include=systemd-sysv,udev,dbus,openssh-server,python3,prometheus-node-exporter,rauc,linux-image-armmp \
      --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
      --setup-hook="sync-in $cache /var/cache/apt/archives" \
      --essential-hook="cp -R $tree/board/image/. \"\$1\"/" \
      --essential-hook='mkdir -p "$1/etc/ssh" && ssh-keygen -A -f "$1"' \
      --customize-hook="sync-out /var/cache/apt/archives $cache" \
      --customize-hook="copy-out /var/log/dpkg.log $image.new" \
      --customize-hook="sh $tree/board/customize.sh \"\$1\" $deb $image.new/key.pub" \
      bookworm "$rootfs" "${mirrors[@]}"
  )
  cp "$rootfs"/boot/vmlinuz-* "$image.new/vmlinuz"
  cp "$rootfs"/boot/initrd.img-* "$image.new/initrd.img"
  cp "$rootfs"/usr/lib/linux-image-*/imx6q-sabrelite.dtb "$image.new/"
  dpkg-query --admindir="$rootfs/var/lib/dpkg" -W >"$image.new/packages"
  # An SD card's size is a power of 2.
  mke2fs -q -t ext4 -L board-root -d "$rootfs" "$image.new/board.img" 2G
  rm -rf "$rootfs"
  mv "$image.new" "$image"
fi
du -sh "$cache" | sed 's/\t.*/ of packages downloaded/'
echo "image: $image ($(du -sh --apparent-size "$image/board.img" | cut -f1) card, $(du -sh "$image/board.img" | cut -f1) used)"

phase "fuse banks"
sh board/fuse-images.sh "$tree" "$work/images"
# The diagnostic of a run whose read the driver refuses (the controller's
# error flag set, as a read-locked word sets it).
refused='NVMem(ReadFile(Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" }))'

# The boots: a name, the bank (an image of board/fuse-images.sh and the value
# of HW_OCOTP_CTRL) and the fields whose values are the board's own there,
# which the integrations publish and nothing else; "refused" for a bank whose
# read the driver refuses, where every reader fails with the tool's
# diagnostic. The Digi CC6's serial number is blank (never burnt), and so is
# its hw_variant.
boots=(
  "sample|sample|0|cpu_id reg_id hw_variant serial_num mac_addr"
  "error-flag|locked|0x200|refused"
  "digi-cc6|digi-cc6|0|cpu_id reg_id mac_addr"
)

# expect IMAGE OWN: sets the want_ values the board must publish from the bank
# IMAGE whose own fields are OWN: the values are what the package's binary
# gives for the image under qemu-arm.
expect() {
  if [[ $2 == refused ]]; then
    want_units=failed want_hostname=localhost want_metric="" want_variant=""
    want_fact=$(jq -c -n --arg s "Failure executing fact script (/etc/ansible/facts.d/tarn_info.fact), rc: 1, err: $refused
" '$s')
    return
  fi
  local report
  report=$(qemu-arm-static "$tool" --json --nvmem "$1" |
    jq -S -c --arg own "$2" 'with_entries(select(.key as $k | $own | split(" ") | index($k)))')
  want_units=success
  want_fact=$report
  # The exporter sorts the labels by name.
  want_metric="tarn_info$(jq -r 'to_entries | map("\(.key)=\"\(.value)\"") | join(",") |
    if . == "" then "" else "{\(.)}" end' <<<"$report") 1"
  want_variant=$(jq -r '.hw_variant // ""' <<<"$report")
  # The serial number names the board, else the chip's unique id.
  want_hostname=imx-$(jq -r '.serial_num // .cpu_id' <<<"$report")
}

# The kernel's node of the fuse controller, where QEMU emulates nothing; the
# bank's copy of it gets its registers in the top MiB of RAM, which mem=
# keeps from the kernel, as in the board test.
node=/soc/bus@2100000/efuse@21bc000
ethernet=/soc/bus@2100000/ethernet@2188000
bank_base=0x4ff00000 bank_size=0x4000

# board_ssh COMMAND: runs COMMAND on the booted board as root.
board_ssh() {
  timeout 120 ssh -i "$image/key" -p "$ssh_port" -o BatchMode=yes -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -o ConnectTimeout=20 root@127.0.0.1 "$@"
}

# start_boot NAME BANK CTRL: boots the image on a fresh copy-on-write layer in
# the background; sets dir, ssh_port, metrics_port and qemu.
start_boot() {
  local name=$1 bank=$2 ctrl=$3
  dir=$work/$name
  mkdir -p "$dir"
  sh board/fuse-registers.sh "$work/images/$bank.bin" "$bank_size" "$dir/bank.regs" "$ctrl"
  sh board/make-dtb.sh "$image/imx6q-sabrelite.dtb" "$dir/board.dtb" "$node" "$bank_base" "$bank_size" \
    "$ethernet" none "$name" >/dev/null
  # Only the bank's node: the driver names the first device it binds imx-ocotp0.
  fdtput -t s "$dir/board.dtb" "$node" status disabled
  qemu-img create -q -f qcow2 -F raw -b "$image/board.img" "$dir/sd.qcow2"
  ssh_port=$(free_port)
  metrics_port=$(free_port)
  # shellcheck disable=SC2054 # the commas are QEMU's
  local command=(qemu-system-arm -M sabrelite -m 1G -smp 2
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" -dtb "$dir/board.dtb"
    -append "console=ttymxc1,115200 root=LABEL=board-root rootwait mem=1023M rauc.slot=A panic=-1"
    -display none -monitor none -serial null -serial "file:$dir/serial.log" -no-reboot
    -nic "user,hostfwd=tcp:127.0.0.1:$ssh_port-:22,hostfwd=tcp:127.0.0.1:$metrics_port-:9100"
    -drive "file=$dir/sd.qcow2,if=none,id=sd,format=qcow2" -device sd-card,drive=sd
    -device "loader,file=$dir/bank.regs,addr=$bank_base,force-raw=on")
  # Kept to repeat the boot by hand.
  printf '%q ' "${command[@]}" >"$dir/qemu-command"
  timeout "$boot_limit" "${command[@]}" </dev/null >"$dir/qemu.log" 2>&1 &
  qemu=$!
}
boot_limit=900

# wait_ssh SECONDS: until the board answers over ssh, while QEMU runs.
wait_ssh() {
  local deadline=$((SECONDS + $1))
  until board_ssh true 2>/dev/null; do
    kill -0 "$qemu" 2>/dev/null || return 1
    ((SECONDS < deadline)) || return 1
    sleep 5
  done
}

# show NAME TEXT: what a check looked at, indented.
show() { printf '%s\n' "$2" | sed "s/^/    $1: /"; }

# check_boot NAME: the checks of one running board against the want_ values.
check_boot() {
  set +e # in the pipeline's subshell: a failed command fails its check only
  local name=$1 state jobs out
  state=$(board_ssh timeout 300 systemctl is-system-running --wait)
  jobs=$(board_ssh systemctl list-jobs --no-legend)
  check "$name: boot reached multi-user.target, no job left" "active|" \
    "$(board_ssh systemctl is-active multi-user.target)|$jobs"
  show state "$state"
  check "$name: no emergency or rescue mode" "inactive inactive|" \
    "$(board_ssh systemctl is-active emergency.target rescue.target | tr '\n' ' ' | sed 's/ $//')|$(grep -i -e 'emergency mode' -e 'rescue mode' "$dir/serial.log")"

  # The fuse driver, loaded by udev from the device tree's compatible string.
  out=$(board_ssh 'cat /sys/module/nvmem_imx_ocotp/initstate; readlink -f /sys/bus/nvmem/devices/imx-ocotp0; grep -rl nvmem.imx.ocotp /etc/modules /etc/modules-load.d /usr/lib/modules-load.d 2>/dev/null')
  check "$name: udev loaded nvmem-imx-ocotp and it bound the bank's node, nothing else loads it" \
    "live
/sys/devices/platform/soc/2100000.bus/${bank_base#0x}.efuse/imx-ocotp0" "$out"

  local unit result
  for unit in tarn-info-hostname.service tarn-info-textfile.service; do
    result=$(board_ssh systemctl show -P Result "$unit")
    out=$(board_ssh systemctl show -P ExecMainStatus "$unit")
    if [[ $want_units == success ]]; then
      check "$name: $unit ended with status 0" "success 0" "$result $out"
    else
      check "$name: $unit failed with status 1" "exit-code 1" "$result $out"
      check_contains "$name: journalctl -u $unit shows the tool's diagnostic" \
        "$refused" "$(board_ssh journalctl -b -u "$unit" --no-pager -o cat)"
    fi
  done
  # systemd logs FILE:LINE: for what it rejects in a unit file, and names the
  # unit for what it cannot set up at run time.
  out=$(board_ssh journalctl -b -o cat --no-pager |
    grep -E -e 'tarn-info-[a-z]+\.service:[0-9]+: ' -e 'tarn-info-[a-z]+\.service: .*(ignoring|not supported|Failed to set up)')
  check "$name: systemd logged no problem with the package's units" "" "$out"
  out=$(board_ssh systemctl --failed --plain --no-legend)
  if [[ $want_units == success ]]; then
    check_lacks "$name: systemctl --failed lists nothing of ours" "tarn-info" "$out"
  else
    check "$name: systemctl --failed lists both units and RAUC's" \
      "rauc.service tarn-info-hostname.service tarn-info-textfile.service" \
      "$(awk '{ print $1 }' <<<"$out" | sort | tr '\n' ' ' | sed 's/ $//')"
  fi
  show "systemctl --failed" "${out:-(nothing)}"

  # The host name, and when it was set.
  local hostname_json
  hostname_json=$(board_ssh hostnamectl --json=short)
  check "$name: uname -n and hostnamectl show the host name $want_hostname" \
    "$want_hostname $want_hostname" "$(board_ssh uname -n) $(jq -r .Hostname <<<"$hostname_json")"
  show hostnamectl "$(jq -c '{Hostname, StaticHostname, HostnameSource}' <<<"$hostname_json")"
  if [[ $want_units == success ]]; then
    local set_at pre_at
    set_at=$(board_ssh systemctl show -P ExecMainExitTimestampMonotonic tarn-info-hostname.service)
    pre_at=$(board_ssh systemctl show -P ActiveEnterTimestampMonotonic network-pre.target)
    result=$(board_ssh systemctl show -P Result tarn-info-hostname.service)
    if [[ $result == success ]] && ((set_at > 0 && pre_at >= set_at)); then
      pass "$name: the host name was set before network-pre.target"
    else
      fail "$name: the host name was set before network-pre.target" "set ($result) at $set_at us, network-pre.target at $pre_at us"
    fi
    show journal "$(board_ssh journalctl -b -o short-monotonic --no-pager |
      grep -e 'set-hostname' -e 'Reached target network-pre.target' -e 'Starting systemd-networkd.service')"
  fi

  # Ansible, from this machine over ssh, as a fleet gathers facts.
  out=$(HOME=$work/ansible ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_NOCOLOR=1 \
    ANSIBLE_HOST_KEY_CHECKING=False ANSIBLE_SSH_ARGS="-o UserKnownHostsFile=/dev/null -o LogLevel=ERROR" \
    timeout 600 ansible all -i "127.0.0.1:$ssh_port," -u root --private-key "$image/key" \
    -m setup -a filter=ansible_local 2>"$dir/ansible.err")
  out=$(sed '1s/^[^ ]* | SUCCESS => //' <<<"$out" | jq -S -c '.ansible_facts.ansible_local.tarn_info' 2>&1)
  check "$name: Ansible's ansible_local.tarn_info" "$want_fact" "$out"
  show ansible_local.tarn_info "$out"

  # The node exporter, scraped from this machine.
  local metrics
  metrics=$(curl -sS --max-time 60 "http://127.0.0.1:$metrics_port/metrics")
  check "$name: the exporter serves node_textfile_scrape_error 0" "node_textfile_scrape_error 0" \
    "$(grep '^node_textfile_scrape_error' <<<"$metrics")"
  check "$name: the exporter serves its own metrics" "node_boot_time_seconds" \
    "$(grep -o '^node_boot_time_seconds' <<<"$metrics")"
  check "$name: the exporter serves ${want_metric:-no tarn_info}" "$want_metric" \
    "$(grep '^tarn_info' <<<"$metrics")"
  if [[ -n $want_metric ]]; then
    local written started_at
    written=$(board_ssh systemctl show -P ExecMainExitTimestampMonotonic tarn-info-textfile.service)
    started_at=$(board_ssh systemctl show -P ExecMainStartTimestampMonotonic prometheus-node-exporter.service)
    result=$(board_ssh systemctl show -P Result tarn-info-textfile.service)
    if [[ $result == success ]] && ((written > 0 && started_at >= written)); then
      pass "$name: tarn_info.prom was written before the exporter started"
    else
      fail "$name: tarn_info.prom was written before the exporter started" "written ($result) at $written us, exporter started at $started_at us"
    fi
  else
    check "$name: no tarn_info.prom" "absent" \
      "$(board_ssh 'test -e /var/lib/prometheus/node-exporter/tarn_info.prom && echo present || echo absent')"
  fi

  # RAUC, whose service ran the handler at boot.
  out=$(board_ssh rauc status --output-format=json 2>"$dir/rauc.err")
  local status=$?
  if [[ $want_units == success ]]; then
    check "$name: rauc status shows the variant (\"\" when it is not the board's own)" "0 \"$want_variant\"" "$status $(jq -c .variant <<<"$out" 2>&1)"
  else
    if ((status != 0 && status != 255)) && [[ -z $out ]]; then
      pass "$name: rauc status fails and prints nothing"
    else
      fail "$name: rauc status fails and prints nothing" "status $status:" "$out"
    fi
    check_contains "$name: RAUC reports the handler's failure" \
      "Failed to read system-info variables: Child process exited with code 1" \
      "$(board_ssh journalctl -b -u rauc.service --no-pager -o cat)"
  fi
  show "rauc status" "$out"
  show "rauc status, stderr" "$(cat "$dir/rauc.err")"
}

passed=0
failed=0
for line in "${boots[@]}"; do
  IFS='|' read -r name bank ctrl own <<<"$line"
  phase "boot $name: bank $bank, HW_OCOTP_CTRL $ctrl"
  expect "$work/images/$bank.bin" "$own"
  start_boot "$name" "$bank" "$ctrl"
  if wait_ssh 600; then
    echo "ssh answers after $((SECONDS - started)) s"
    check_boot "$name" 2>&1 | tee "$dir/checks.log"
  else
    fail "$name: the board answers over ssh" "QEMU: $(cat "$dir/qemu.log")" \
      "the end of the console:" "$(tail -n 40 "$dir/serial.log" | tr -d '\r')" | tee "$dir/checks.log"
  fi
  kill "$qemu" 2>/dev/null || true
  wait "$qemu" 2>/dev/null || true
  passed=$((passed + $(grep -c '^ok - ' "$dir/checks.log" || true)))
  bad=$(grep -c '^FAIL - ' "$dir/checks.log" || true)
  failed=$((failed + bad))
  if ((bad > 0)); then
    echo "--- $name: the end of the console"
    tail -n 30 "$dir/serial.log" | tr -d '\r'
  fi
done
phase "done"
echo "booted board: $passed passed, $failed failed"
((failed == 0))
