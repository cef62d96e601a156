#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2016 # backquotes in the printed Markdown
# What the boot path's machine-ID step costs on armhf, next to
# `tarn-info --plain cpu_id`: the user-space instructions qemu-arm executes
# for each (one instruction per translation block, every block logged), for
#   - the whole step, machine-id-setup ROOT with a site key on a board made
#     in a mount namespace (a sysfs with the sample's fuses on an i.MX6Q, a
#     /run), bind mount included;
#   - derive-machine-id CPU_ID KEY_FILE alone.
# Goal: the whole step at most 3 times the tool's instructions, in one
# process. Prints a Markdown table and whether the goal is met.
#
# Usage: bash bench/boot.sh (as root, for the mount namespace)
# Exit status: 0 the goal met; 3 missed; 1 the bench could not run.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin bench-boot

sh scripts/install-deps.sh build qemu-user g++-arm-linux-gnueabihf util-linux >&2
build=build/release-armhf
cmake --preset release-armhf >/dev/null
cmake --build --preset release-armhf >"$build/bench-boot.log" 2>&1 || { cat "$build/bench-boot.log" >&2; exit 1; }
tool=$PWD/$build/tarn-info/tarn-info
program=$PWD/$build/boot/init
work=
kit_tmpdir work
ln -s "$program" "$work/machine-id-setup"
ln -s "$program" "$work/derive-machine-id"

# instructions LOG COMMAND...: how many instructions qemu-arm runs for
# COMMAND; its standard output and error go to LOG.out.
instructions() {
  local log=$1
  shift
  qemu-arm -singlestep -d exec,nochain -D "$log" "$@" >"$log.out" 2>&1 || true
  grep -c '^Trace ' "$log"
}

# The board: the sample's fuses on an i.MX6Q, a root with an empty
# etc/machine-id and a site key of 32 bytes.
root=$work/root
mkdir -p "$root/etc/tarn-info"
: >"$root/etc/machine-id"
head -c 32 /dev/urandom >"$root/etc/tarn-info/machine-id.key"
chmod 600 "$root/etc/tarn-info/machine-id.key"
nvmem=examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0/nvmem

tool_count=$(ROOTFS_BASE=examples/rootfs instructions "$work/tool" "$tool" --plain cpu_id)
cpu_id=$(cat "$work/tool.out")
derive_count=$(instructions "$work/derive" "$work/derive-machine-id" "$cpu_id" \
  "$root/etc/tarn-info/machine-id.key")
# The step in a mount namespace of its own, over a sysfs and a /run of its
# own, so that the host's are untouched.
# shellcheck disable=SC2016 # expanded by the inner shell
step_count=$(unshare --mount --propagation private sh -c '
  work=$1 nvmem=$2 root=$3
  mount -t tmpfs bench /sys && mount -t tmpfs bench /run || exit 1
  mkdir -p /sys/devices/soc0 /sys/bus/nvmem/devices/imx-ocotp0
  printf "i.MX6Q\n" >/sys/devices/soc0/soc_id
  cp "$nvmem" /sys/bus/nvmem/devices/imx-ocotp0/nvmem
  qemu-arm -singlestep -d exec,nochain -D "$work/step" "$work/machine-id-setup" "$root" \
    >"$work/step.out" 2>&1
  cat "$work/step.out" >&2
  cat "$root/etc/machine-id" >"$work/step.id"
  grep -c "^Trace " "$work/step"' sh "$work" "$PWD/$nvmem" "$root")
want_id=$("$work/derive-machine-id" "$cpu_id" "$root/etc/tarn-info/machine-id.key" 2>/dev/null ||
  qemu-arm "$work/derive-machine-id" "$cpu_id" "$root/etc/tarn-info/machine-id.key")
check "the step bound the ID derive-machine-id gives" "$want_id" "$(cat "$work/step.id")"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '\n| armhf, qemu-arm | instructions | of tarn-info --plain cpu_id |\n|---|---:|---:|\n'
printf '| `tarn-info --plain cpu_id` | %d | 1.00 |\n' "$tool_count"
printf '| `derive-machine-id CPU_ID KEY_FILE` | %d | %s |\n' "$derive_count" "$(ratio "$derive_count" "$tool_count")"
printf '| `machine-id-setup ROOT`, the whole step, one process | %d | %s |\n' "$step_count" \
  "$(ratio "$step_count" "$tool_count")"
if awk -v a="$step_count" -v b="$tool_count" 'BEGIN { exit !(a <= 3 * b) }'; then
  printf '\ngoal met: the step within 3 times the tool\n'
  finish
else
  printf '\ngoal missed: the step above 3 times the tool\n'
  finish
  exit 3
fi
