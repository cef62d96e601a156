# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# QEMU's emulated i.MX boards for the board test (.ci/board.sh) and the
# booted board (.ci/booted-board.sh): each machine's set-up, written once,
# and a board's life (start, wait for ssh, ssh, stop). Sourced after
# testing/kit.sh and kit_begin; qemu_init registers the clean-up that stops
# every QEMU this library started, so call it before the first boot.

# qemu_machine NAME: sets what a machine needs: machine_dtb (the kernel's
# device tree), machine_node (its OCOTP node, where QEMU emulates nothing),
# machine_ethernet, machine_console, machine_ram, machine_bank_base and
# machine_bank_size (the top MiB of RAM, which mem= keeps from the kernel,
# where fuse register blocks are preloaded), machine_serial (QEMU's serial
# arguments, with @ for where the console goes: sabrelite's is the second
# UART).
# shellcheck disable=SC2034 # for the sourcing script
qemu_machine() {
  machine_name=$1
  case $1 in
    sabrelite)
      machine_dtb=imx6q-sabrelite machine_console=ttymxc1 machine_ram=1024M
      machine_node=/soc/bus@2100000/efuse@21bc000 machine_ethernet=/soc/bus@2100000/ethernet@2188000
      machine_bank_base=0x4ff00000 machine_bank_size=0x4000 machine_serial="-serial null -serial @"
      ;;
    mcimx6ul-evk)
      machine_dtb=imx6ul-14x14-evk machine_console=ttymxc0 machine_ram=512M
      machine_node=/soc/bus@2100000/efuse@21bc000 machine_ethernet=/soc/bus@2100000/ethernet@2188000
      machine_bank_base=0x9ff00000 machine_bank_size=0x4000 machine_serial="-serial @"
      ;;
    mcimx7d-sabre)
      machine_dtb=imx7d-sdb machine_console=ttymxc0 machine_ram=1024M
      machine_node=/soc/bus@30000000/efuse@30350000 machine_ethernet=/soc/bus@30800000/ethernet@30bf0000
      machine_bank_base=0xbff00000 machine_bank_size=0x10000 machine_serial="-serial @"
      ;;
    *) die "no such machine: $1" ;;
  esac
  machine_mem=$((${machine_ram%M} - 1))M
}

qemu_pids=
# Set by the sourcing script before qemu_ssh.
qemu_ssh_key='' qemu_ssh_port=''

# qemu_serial TARGET: prints machine_serial's words with the console at TARGET.
qemu_serial() {
  local word
  for word in $machine_serial; do
    [[ $word == @ ]] && word=$1
    printf '%s\n' "$word"
  done
}

# qemu_init: a folder for the process ids, and the clean-up that stops them.
qemu_init() {
  kit_tmpdir qemu_pids
  kit_cleanup qemu_stop_all
}

# qemu_start DIR LIMIT ARG...: runs qemu-system-arm ARG... under timeout LIMIT
# in the background, its output in DIR/qemu.log; sets qemu_pid. The command
# is kept in DIR/qemu-command, to repeat the boot by hand. Works in a
# subshell too: the process id is kept in a file.
qemu_start() {
  local dir=$1 limit=$2
  shift 2
  mkdir -p "$dir"
  printf '%q ' qemu-system-arm "$@" >"$dir/qemu-command"
  timeout "$limit" qemu-system-arm "$@" </dev/null >"$dir/qemu.log" 2>&1 &
  qemu_pid=$!
  printf '%s\n' "$qemu_pid" >"$qemu_pids/$qemu_pid"
}

# qemu_stop PID: stops the QEMU, waits for it if it is a
# child of this shell.
qemu_stop() {
  local pid=$1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$qemu_pids/$pid"
}

# qemu_wait PID: waits for the QEMU to end; its exit status.
qemu_wait() {
  local pid=$1 status=0
  wait "$pid" || status=$?
  rm -f "$qemu_pids/$pid"
  return "$status"
}

qemu_stop_all() {
  local file
  for file in "$qemu_pids"/*; do
    [[ -e $file ]] || continue
    kill "$(cat "$file")" 2>/dev/null || true
    rm -f "$file"
  done
}

# qemu_ssh COMMAND...: runs COMMAND on the board as root, through the port
# qemu_ssh_port forwarded on 127.0.0.1, with the key qemu_ssh_key.
qemu_ssh() {
  timeout 300 ssh -i "$qemu_ssh_key" -p "$qemu_ssh_port" -o BatchMode=yes -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -o ConnectTimeout=20 root@127.0.0.1 "$@"
}

# qemu_wait_ssh SECONDS: until the board answers over ssh while its QEMU
# runs; status 1 when it ended or the time is up.
qemu_wait_ssh() {
  local deadline=$((SECONDS + $1))
  until qemu_ssh true 2>/dev/null; do
    kill -0 "$qemu_pid" 2>/dev/null || return 1
    ((SECONDS < deadline)) || return 1
    sleep 3
  done
}

# qemu_free_port: a port on 127.0.0.1 that nothing listens on at the moment.
qemu_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
