#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The init wrapper as it boots: the program as the first process of
# a PID and mount namespace, chrooted into a root in a folder that has a
# sysfs of its own (the sample's fuses on an i.MX6Q) and an init that prints
# what it got. The wrapper must mount /proc and /run, bind the board's ID
# over /etc/machine-id, and run /sbin/init with the kernel's arguments; with
# /sbin/init missing, the next of the kernel's choices, with a line saying
# so; the init finds the mark that the boot path ran in /run. Then the
# program under the names the units run: machine-id-check, which speaks
# only without that mark, and wait-for-fuses.
#
# Usage: wrapper_pid1_test.sh SOURCE_TREE PROGRAM
set -eu
tree=$1 program=$2
. "$tree/testing/kit.sh"
kit_begin wrapper-pid1
work=
kit_tmpdir work

# An init that prints its arguments and the machine ID it finds, then ends
# the namespace by ending.
cat >"$work/init.c" <<'C'
#include <stdio.h>
int main(int argc, char** argv) {
  char id[64] = "";
  FILE* f = fopen("/etc/machine-id", "r");
  if (f != NULL && fgets(id, sizeof id, f) == NULL) id[0] = '\0';
  printf("init %s:", argv[0]);
  for (int i = 1; i < argc; ++i) printf(" %s", argv[i]);
  printf("\nmachine-id %s", id);
  f = fopen("/run/tarn-info.machine-id-setup", "r");
  printf("mark %s\n", f != NULL ? "yes" : "no");
  return 0;
}
C
cc -static -O2 -o "$work/fake-init" "$work/init.c"

# make_root DIR INIT: a root with the wrapper and the fake init at INIT.
make_root() {
  root=$1
  mkdir -p "$root/usr/lib/tarn-info" "$root/etc" "$root/proc" "$root/run" "$root/dev" \
    "$root/sys/kernel" "$root/sys/devices/soc0" "$root/sys/bus/nvmem/devices/imx-ocotp0" \
    "$root/$(dirname "$2")"
  cp "$program" "$root/usr/lib/tarn-info/init"
  # A test build may be linked dynamically: its libraries come along.
  for library in $(ldd "$program" 2>/dev/null | grep -o '/[^ ]*'); do
    mkdir -p "$root/$(dirname "$library")"
    cp -L "$library" "$root/$library"
  done
  cp "$work/fake-init" "$root/$2"
  : >"$root/etc/machine-id"
  # A regular file, so that the wrapper leaves the host's devtmpfs alone
  # and its lines come on standard error.
  : >"$root/dev/null"
  printf 'i.MX6Q\n' >"$root/sys/devices/soc0/soc_id"
  cp "$tree/examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0/nvmem" \
    "$root/sys/bus/nvmem/devices/imx-ocotp0/nvmem"
}

# boot ROOT: the wrapper as PID 1 with the arguments a kernel passes on.
boot() {
  unshare --pid --fork --mount --propagation private \
    chroot "$1" /usr/lib/tarn-info/init quiet splash 2>"$work/err"
}

want_id=$(python3 "$tree/testing/machine_id.py" - 2a1f09c45d3b7e16)

make_root "$work/one" /sbin/init
out=$(boot "$work/one") || :
check "PID 1: /sbin/init runs with the arguments, finds the derived ID and the mark" \
  "init /sbin/init: quiet splash|machine-id $want_id|mark yes" "$(printf '%s' "$out" | tr '\n' '|')"
check "PID 1: one line, the ID bound" \
  "machine-id-setup: machine ID derived from cpu_id with the project's key, bound over /etc/machine-id" \
  "$(cat "$work/err")"
check "PID 1: the root's own etc/machine-id is untouched" "" "$(cat "$work/one/etc/machine-id")"

make_root "$work/two" /bin/sh
out=$(boot "$work/two") || :
check "PID 1 without /sbin/init: the kernel's order reaches /bin/sh" "init /bin/sh: quiet splash" \
  "$(printf '%s\n' "$out" | head -n 1)"
check "PID 1 without /sbin/init: a line for each init it could not run" \
  "tarn-info-init: cannot run /sbin/init: No such file or directory (os error 2); running /etc/init instead" \
  "$(grep -m 1 '^tarn-info-init: ' "$work/err")"
# The units' names for the program, run in the root (no PID 1, no /proc).
# run_as ROOT NAME [VAR=VALUE...]: its status and its lines.
run_as() {
  root=$1 name=$2
  shift 2
  ln -sf init "$root/usr/lib/tarn-info/$name"
  rc=0
  env "$@" chroot "$root" "/usr/lib/tarn-info/$name" >"$work/out" 2>&1 || rc=$?
  printf '%s|%s' "$rc" "$(cat "$work/out")"
}
make_root "$work/three" /sbin/init
check "machine-id-check: no machine-id-setup ran, one line, the ID untouched" \
  "0|machine-id-check: the machine ID was not derived from the board's cpu_id: no tarn-info machine-id-setup ran this boot (/run/tarn-info.machine-id-setup is missing); give the initramfs tarn-info's hook (update-initramfs -u) or boot with init=/usr/lib/tarn-info/init|" \
  "$(run_as "$work/three" machine-id-check)|$(cat "$work/three/etc/machine-id")"
: >"$work/three/run/tarn-info.machine-id-setup"
check "machine-id-check: silent after machine-id-setup ran" "0|" "$(run_as "$work/three" machine-id-check)"
check "wait-for-fuses: the fuse file is there, no wait, no line" "0|" "$(run_as "$work/three" wait-for-fuses)"
rm "$work/three/sys/bus/nvmem/devices/imx-ocotp0/nvmem"
check "wait-for-fuses: no fuse file and no OCOTP node, no wait, no line" "0|" \
  "$(run_as "$work/three" wait-for-fuses TARN_FUSE_WAIT=60)"
node=$work/three/sys/firmware/devicetree/base/soc/efuse@21bc000
mkdir -p "$node"
printf 'fsl,imx6q-ocotp\0syscon\0' >"$node/compatible"
check "wait-for-fuses: an OCOTP node and no driver, waits its bound and says so" \
  "1|wait-for-fuses: no fuse file /sys/bus/nvmem/devices/imx-ocotp0/nvmem within 50 ms (TARN_FUSE_WAIT): the fuse driver (nvmem-imx-ocotp) is not loaded or not bound to the OCOTP device; the units that read the fuses run anyway" \
  "$(run_as "$work/three" wait-for-fuses TARN_FUSE_WAIT=0.05)"
finish
