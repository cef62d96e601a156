#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The package's life on a running Debian with systemd, as root: install OLD
# (no unit enabled), enable two units and start one, upgrade to NEW (each
# unit stays as it was set, the running one is restarted, the disabled one
# not started), remove (the running unit stopped, the enablement kept),
# purge (no link or record of the units left). The unit started for the
# test runs /bin/true instead of its script, through a runtime drop-in, so
# the test neither needs fuses nor renames the machine.
# It purges an installed tarn-info first: run it on a test machine.
# Usage: lifecycle_test.sh OLD.deb NEW.deb   Prints "N passed, N failed".
# It takes the check kit from beside it, where it is copied onto a test
# machine with it, else from the tree.
set -u

if [ "$#" -ne 2 ]; then
  printf 'usage: %s OLD.deb NEW.deb\n' "$0" >&2
  exit 2
fi
old=$1 new=$2
here=$(dirname "$0")
kit=$here/kit.sh
[ -f "$kit" ] || kit=$here/../testing/kit.sh
# shellcheck source=testing/kit.sh
. "$kit"
kit_begin lifecycle_test

running=tarn-info-hostname.service
enabled=tarn-info-textfile.service
untouched=tarn-info-hwrevision.service
dropin=/run/systemd/system/$running.d
cleanup() {
  rm -rf -- "$dropin"
  systemctl daemon-reload 2>/dev/null || true
}
kit_cleanup cleanup

[ "$(id -u)" -eq 0 ] || { printf 'lifecycle_test.sh: run it as root\n' >&2; exit 2; }
[ -d /run/systemd/system ] || { printf 'lifecycle_test.sh: systemd is not running here\n' >&2; exit 2; }
for deb in "$old" "$new"; do
  [ -f "$deb" ] || { printf 'lifecycle_test.sh: no file %s\n' "$deb" >&2; exit 2; }
done
old_version=$(dpkg-deb -f "$old" Version)
new_version=$(dpkg-deb -f "$new" Version)
dpkg --compare-versions "$new_version" gt "$old_version" ||
  fail "NEW ($new_version) is not a higher version than OLD ($old_version)"

state() { systemctl is-enabled "$1" 2>/dev/null || true; }
invocation() { systemctl show -p InvocationID --value "$1"; }
links() {
  find /etc/systemd/system -name 'tarn-info-*' 2>/dev/null | sort | tr '\n' ' '
}

if dpkg-query -W -f='${Status}' tarn-info 2>/dev/null | grep -q 'installed'; then
  printf 'lifecycle_test.sh: purging the installed tarn-info first\n'
  dpkg --purge tarn-info >/dev/null
fi

printf -- '--- install %s\n' "$old_version"
dpkg -i "$old" >/dev/null 2>&1 || fail "dpkg -i $old"
for unit in $running $enabled $untouched; do
  check "fresh install: $unit not enabled" disabled "$(state "$unit")"
done
if dpkg -L tarn-info | grep -q '^/usr/lib/tmpfiles.d/tarn-info.conf$'; then
  check "install: /run/tarn-info made without a reboot" yes "$([ -d /run/tarn-info ] && printf yes)"
fi

mkdir -p "$dropin"
printf '[Service]\nExecStartPre=\nExecStart=\nExecStart=/bin/true\n' >"$dropin/test.conf"
systemctl daemon-reload
systemctl enable "$running" "$enabled" >/dev/null 2>&1
systemctl start "$running"
before=$(invocation "$running")
check "the started unit is active" active "$(systemctl is-active "$running")"

printf -- '--- upgrade to %s\n' "$new_version"
dpkg -i "$new" >/dev/null 2>&1 || fail "dpkg -i $new"
check "upgraded" "$new_version" "$(dpkg-query -W -f='${Version}' tarn-info)"
check "upgrade: $running still enabled" enabled "$(state "$running")"
check "upgrade: $enabled still enabled" enabled "$(state "$enabled")"
check "upgrade: $untouched still disabled" disabled "$(state "$untouched")"
check "upgrade: $running active again" active "$(systemctl is-active "$running")"
after=$(invocation "$running")
if [ -n "$after" ] && [ "$after" != "$before" ]; then
  pass "upgrade: $running restarted"
else
  fail "upgrade: $running not restarted (invocation $before, then $after)"
fi
check "upgrade: $untouched not started" inactive "$(systemctl is-active "$untouched")"
check "upgrade: systemd has the new unit files" no "$(systemctl show -p NeedDaemonReload --value "$enabled")"

printf -- '--- remove\n'
dpkg -r tarn-info >/dev/null 2>&1 || fail "dpkg -r"
check "remove: $running stopped" inactive "$(systemctl is-active "$running" 2>/dev/null)"
case $(links) in
  *"wants/$enabled "*) pass "remove: the enablement of $enabled is kept for a reinstall" ;;
  *) fail "remove: the enablement of $enabled is gone: $(links)" ;;
esac

printf -- '--- purge\n'
dpkg --purge tarn-info >/dev/null 2>&1 || fail "dpkg --purge"
check "purge: no link named after a unit below /etc/systemd/system" "" "$(links)"
check "purge: no record of the units' links" "" \
  "$(find /var/lib/systemd/deb-systemd-helper-enabled -name '*tarn-info*' 2>/dev/null)"
check "purge: no dangling link below /etc/systemd/system" "" \
  "$(find /etc/systemd/system -xtype l 2>/dev/null | grep tarn-info)"
finish
