#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# ctest: LABELS root NEEDS rauc dbus-daemon jq
# Debian's RAUC runs the installed system-info handler when its service
# starts. The service runs on a private D-Bus daemon (RAUC uses the system
# bus; DBUS_SYSTEM_BUS_ADDRESS points it at the private one), with a minimal
# system.conf and one slot on a temporary file.
#
# `rauc status --output-format=json` shows the variant. RAUC 1.8 keeps the
# serial without showing it anywhere, so what shows that it took the serial
# is that it did not log "Ignoring unknown variable" for it, as it does for a
# misspelt variable (checked below with a handler that misspells it).
#
# On the real boards and a blank bank the handler leaves out what is not the
# board's own, and RAUC still starts: the variant shows as set only where
# hw_variant is the board's own.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
kit_begin rauc
read_expected
make_banks

handler=$STAGE/usr/lib/tarn-info/rauc-system-info
truncate -s 1M "$WORK/rootfs-a.img"
mkdir -p "$WORK/mnt" "$WORK/data"

# rauc_run HANDLER ROOT: starts the service with HANDLER and ROOTFS_BASE=ROOT
# on a private bus, prints `rauc status --output-format=json`; the service's
# log goes to $WORK/service.log, the status's errors to $WORK/status.err.
rauc_run() {
  cat >"$WORK/system.conf" <<CONF
[system]
compatible=tarn-info-test
bootloader=noop
data-directory=$WORK/data

[handlers]
system-info=$1

[slot.rootfs.0]
device=$WORK/rootfs-a.img
type=raw
bootname=A
CONF
  # shellcheck disable=SC2016 # expanded by the inner shell
  ROOTFS_BASE=$2 WORK=$WORK timeout 60 dbus-run-session -- bash -c '
    export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
    rauc --conf="$WORK/system.conf" --mount="$WORK/mnt" service --override-boot-slot=A \
      >"$WORK/service.log" 2>&1 &
    service=$!
    owned() {
      dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:de.pengutronix.rauc | grep -q "boolean true"
    }
    for _ in $(seq 100); do
      owned && break
      kill -0 "$service" 2>/dev/null || break
      sleep 0.1
    done
    rauc --conf="$WORK/system.conf" status --output-format=json 2>"$WORK/status.err"
    status=$?
    kill "$service" 2>/dev/null
    wait "$service"
    exit "$status"' 2>/dev/null || return
}

rc=0
status=$(rauc_run "$handler" "$SAMPLE_ROOT") || rc=$?
check "sample: rauc status succeeds" 0 "$rc"
check "sample: rauc status shows the variant" "\"$hw_variant\"" "$(jq -c .variant <<<"${status:-null}")"
echo "    $status"
log=$(cat "$WORK/service.log")
check_contains "sample: the service ran the handler" "Getting Systeminfo: $handler" "$log"
check_lacks "sample: RAUC took every variable the handler gave (the serial too)" "Ignoring unknown variable" "$log"

for name in digi-cc6 colibri-imx6ull digi-cc8mmini blank; do
  bank "$name"
  rc=0
  status=$(rauc_run "$handler" "$root") || rc=$?
  check "$name: rauc status succeeds" 0 "$rc"
  want_variant=""
  if is_own hw_variant; then want_variant=${value[hw_variant]}; fi
  check "$name: rauc status shows the variant only when it is the board's own" \
    "\"$want_variant\"" "$(jq -c .variant <<<"${status:-null}")"
  echo "    $(jq -c '{compatible, variant, booted}' <<<"${status:-null}")"
  log=$(cat "$WORK/service.log")
  check_contains "$name: the service ran the handler" "Getting Systeminfo: $handler" "$log"
  check_lacks "$name: RAUC took every variable the handler gave" "Ignoring unknown variable" "$log"
  check_lacks "$name: RAUC does not show the handler's stderr" "rauc-system-info:" "$log"
  printf '    handler by hand: %s\n' "$(ROOTFS_BASE=$root "$handler" 2>&1 | tr '\n' ' ')"
done

# An i.MX8M Plus with the kernel's ID of the chip: the serial is chip_uid.
make_imx8mp_root "$WORK/imx8mp-kernel"
rc=0
status=$(rauc_run "$handler" "$WORK/imx8mp-kernel") || rc=$?
check "i.MX8MP with the kernel's serial_number: rauc status succeeds, RAUC took every variable" \
  "0|" "$rc|$(grep 'Ignoring unknown variable' "$WORK/service.log" || true)"
check "i.MX8MP with the kernel's serial_number: the handler gives chip_uid as the serial" \
  "RAUC_SYSTEM_SERIAL=$imx8mp_uid" "$(ROOTFS_BASE=$WORK/imx8mp-kernel "$handler" 2>/dev/null)"

sed 's/RAUC_SYSTEM_SERIAL=/RAUC_SYSTEM_SERIALNO=/' "$handler" >"$WORK/misspelt"
chmod 755 "$WORK/misspelt"
rauc_run "$WORK/misspelt" "$SAMPLE_ROOT" >/dev/null || true
check_contains "control: RAUC logs a variable it does not know" \
  "Ignoring unknown variable RAUC_SYSTEM_SERIALNO" "$(cat "$WORK/service.log")"

rc=0
status=$(rauc_run "$handler" "$MISSING_ROOT") || rc=$?
if ((rc != 0)) && [[ -z "$status" ]]; then
  pass "missing file: rauc status fails and prints nothing"
else
  fail "missing file: rauc status fails and prints nothing" "status $rc:" "$status"
fi
log=$(cat "$WORK/service.log")
check_contains "missing file: the service does not start" \
  "Failed to initialize context: Failed to read system-info variables: Child process exited with code 1" "$log"
sed 's/^/    /' "$WORK/service.log" "$WORK/status.err"

finish
