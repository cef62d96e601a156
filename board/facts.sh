#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Run on the booted board through one ssh call: prints what the checks of
# .ci/booted-board.sh look at, each fact behind a line "@@ NAME", so that a
# boot costs one ssh round trip instead of dozens under emulation.
fact() {
  printf '@@ %s\n' "$1"
  shift
  # One line end after the output, whether or not it ended with one, so no
  # fact swallows the next header.
  fact_output=$("$@" 2>&1)
  printf '%s\n' "$fact_output"
}
show() { systemctl show -P "$2" "$1"; }
fact state timeout 300 systemctl is-system-running --wait
fact analyze-time systemd-analyze time
fact jobs systemctl list-jobs --no-legend
fact targets systemctl is-active multi-user.target emergency.target rescue.target
fact driver sh -c 'cat /sys/module/nvmem_imx_ocotp/initstate; readlink -f /sys/bus/nvmem/devices/imx-ocotp0
  grep -rl nvmem.imx.ocotp /etc/modules /etc/modules-load.d /usr/lib/modules-load.d 2>/dev/null'
fact fuse-device systemctl show -P ActiveState,JobRunningTimeoutUSec 'sys-subsystem-nvmem-devices-imx\x2docotp0.device'
fact fuse-device-unit systemctl list-units --no-legend 'sys-subsystem-nvmem-*'
for unit in tarn-info-hostname tarn-info-textfile tarn-info-hwrevision; do
  fact "$unit.result" sh -c "systemctl show -P Result,ExecMainStatus,LoadState $unit.service | tr '\n' ' '"
  fact "$unit.journal" journalctl -b -u "$unit.service" --no-pager -o cat
  fact "$unit.wait" systemctl show -P ExecStartPre "$unit.service"
  fact "$unit.security" sh -c "systemd-analyze security --no-pager $unit.service | tail -n 1"
done
fact machine-id-check.result sh -c "systemctl show -P Result,ExecMainStatus,LoadState tarn-info-machine-id-check.service | tr '\n' ' '"
# Its own lines, not systemd's about it.
fact machine-id-check.journal journalctl -b _SYSTEMD_UNIT=tarn-info-machine-id-check.service --no-pager -o cat
# systemd logs FILE:LINE: for what it rejects in a unit file, and names the
# unit for what it cannot set up at run time.
fact unit-problems sh -c "journalctl -b -o cat --no-pager |
  grep -E -e 'tarn-info-[a-z]+\.service:[0-9]+: ' -e 'tarn-info-[a-z]+\.service: .*(ignoring|not supported|Failed to set up)'"
fact failed systemctl --failed --plain --no-legend
fact hostname uname -n
# When things happened, in microseconds since boot: NAME UNIT PROPERTY.
while read -r name unit property; do
  fact "at.$name" show "$unit" "$property"
done <<'UNITS'
fuse-device sys-subsystem-nvmem-devices-imx\x2docotp0.device ActiveEnterTimestampMonotonic
local-fs local-fs.target ActiveEnterTimestampMonotonic
hostname-start tarn-info-hostname.service ExecMainStartTimestampMonotonic
hostname-end tarn-info-hostname.service ExecMainExitTimestampMonotonic
network-pre network-pre.target ActiveEnterTimestampMonotonic
sysinit sysinit.target ActiveEnterTimestampMonotonic
textfile-start tarn-info-textfile.service ExecMainStartTimestampMonotonic
textfile-end tarn-info-textfile.service ExecMainExitTimestampMonotonic
exporter-start prometheus-node-exporter.service ExecMainStartTimestampMonotonic
hwrevision-start tarn-info-hwrevision.service ExecMainStartTimestampMonotonic
hwrevision-end tarn-info-hwrevision.service ExecMainExitTimestampMonotonic
swupdate-start swupdate.service ExecMainStartTimestampMonotonic
UNITS
fact boot-journal sh -c "journalctl -b -o short-monotonic --no-pager |
  grep -e set-hostname -e 'Reached target network-pre.target' -e 'Reached target sysinit.target' \
    -e 'Starting systemd-networkd.service' -e machine-id-setup -e 'machine ID'"
fact machine-id cat /etc/machine-id
fact machine-id-mount findmnt -n -o SOURCE,FSTYPE /etc/machine-id
# The journal takes "machine-id-setup:" of a kernel log line for its sender.
fact machine-id-lines sh -c "journalctl -b -o short --no-pager |
  sed -n -e 's/^.* \(machine-id-setup: .*\)\$/\1/p' -e 's/^.* systemd\[1\]: \(Initializing machine ID.*\)\$/\1/p'"
fact data sh -c "findmnt -rn -o FSTYPE,OPTIONS /data | cut -d, -f1; readlink /etc/tarn-info; stat -c '%u %a %F' /etc/tarn-info/machine-id.key"
fact init-lines sh -c "journalctl -b -o cat --no-pager | grep -e /sbin/init"
fact root-options findmnt -n -o OPTIONS /
fact etc-mounts sh -c "findmnt -rn -o TARGET | grep -e '^/etc' || true"
# shellcheck disable=SC2016 # for the inner shell
fact hwrevision sh -c 'printf "%s|" "$(cat /run/tarn-info/hwrevision 2>/dev/null || echo no revision)"
  if [ -e /etc/hwrevision ]; then echo /etc/hwrevision; else echo no /etc/hwrevision; fi'
fact swupdate-daemon sh -c "journalctl -b -u swupdate.service -o cat --no-pager | grep 'Running on'"
fact rauc sh -c 'rauc status --output-format=json 2>/dev/null; echo " status $?"'
# RAUC logs through GLib straight to the journal's socket. When it exits
# before journald reads those datagrams, journald can no longer tell their
# unit, so -u rauc.service would miss them (seen on a loaded 2-core host):
# take RAUC's lines by their text from the whole boot instead.
fact rauc-journal sh -c "journalctl -b -o cat --no-pager | grep -i -e rauc -e system-info || true"
fact prom sh -c 'ls -l /var/lib/prometheus/node-exporter/tarn_info.prom | sed "s/.* -> /-> /"
  cat /var/lib/prometheus/node-exporter/tarn_info.prom'
# SWUpdate's check of the images that .ci/booted-board.sh put in
# /run/tarn-test, with the arguments the package's snippet gives the
# service.
SWUPDATE_ARGS=
# shellcheck source=/dev/null # on the board
[ -e /usr/lib/swupdate/conf.d/90-tarn-info-hwrevision ] && . /usr/lib/swupdate/conf.d/90-tarn-info-hwrevision
for image in /run/tarn-test/*.swu; do
  [ -e "$image" ] || continue
  name=${image##*/}
  # shellcheck disable=SC2086 # words
  fact "swupdate.${name%.swu}" sh -c "timeout 120 swupdate $SWUPDATE_ARGS -c -l 5 -i $image -k /etc/swupdate/cert.pem; echo status \$?"
done
