# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What the init scripts of BusyBox init and SysV init (/etc/init.d/S??tarn-info-*)
# share, sourced by each: the wait for the fuse device that the systemd units
# have from udev and fuse-device.conf, and the start line in the form of the
# init scripts beside them ("Starting NAME: OK", or FAIL). The scripts
# themselves are those the units run.

# The fuse device, as the units name it, and their bound on the wait (the
# JobRunningTimeoutSec of fuse-device.conf).
tarn_rc_fuses=/sys/bus/nvmem/devices/imx-ocotp0/nvmem
tarn_rc_fuse_wait=30

# tarn_rc_wait_fuses: loads the fuse driver where it is a module (mdev's
# coldplug or the kernel may have done it already; where no modprobe can,
# nothing is lost) and waits for its device, at most tarn_rc_fuse_wait
# seconds; then the script runs anyway, so that the tool says what is
# missing. No wait where the device is there.
tarn_rc_wait_fuses() {
	[ -e "$tarn_rc_fuses" ] && return 0
	modprobe -q nvmem-imx-ocotp 2>/dev/null
	tarn_rc_tries=$((tarn_rc_fuse_wait * 10))
	while ! [ -e "$tarn_rc_fuses" ] && [ "$tarn_rc_tries" -gt 0 ]; do
		sleep 0.1
		tarn_rc_tries=$((tarn_rc_tries - 1))
	done
}

# tarn_rc_start COMMAND...: runs COMMAND once the fuse device is there, in
# /run/tarn-info's presence (what the units' RuntimeDirectory= makes), with
# the start line around it; COMMAND's own lines go to stderr. Its status.
tarn_rc_start() {
	printf 'Starting %s: ' "$DAEMON"
	tarn_rc_wait_fuses
	mkdir -p /run/tarn-info
	"$@"
	tarn_rc_status=$?
	if [ "$tarn_rc_status" -eq 0 ]; then
		echo "OK"
	else
		echo "FAIL"
	fi
	return "$tarn_rc_status"
}

# tarn_rc_stop: the scripts run once a boot and leave nothing running.
tarn_rc_stop() {
	printf 'Stopping %s: OK\n' "$DAEMON"
}
