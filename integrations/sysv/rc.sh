# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What the init scripts of BusyBox init and SysV init (/etc/init.d/S??tarn-info-*)
# share, sourced by each: the wait for the fuse file, which is the systemd
# units' too, and the start line in the form of the init scripts beside them
# ("Starting NAME: OK", or FAIL). The scripts themselves are those the units
# run.

# tarn_rc_wait_fuses: the boot program's wait for the fuse file, as the
# units run it (wait-for-fuses): none when the file is there or the device
# tree has no OCOTP node; else it loads the fuse driver where it is a module
# and polls the file, at most TARN_FUSE_WAIT seconds (5 by default, from the
# kernel command line), saying so in one line when the file does not come.
# Then the script runs anyway, so that the tool says what is missing.
tarn_rc_wait_fuses() {
	'@TARN_LIBEXEC_DIR@/wait-for-fuses' || :
}

# tarn_rc_start COMMAND...: runs COMMAND after the wait for the fuse file, in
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
