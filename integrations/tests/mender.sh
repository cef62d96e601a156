#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# ctest: LABELS root NEEDS mender openssl python3 jq
# Debian's Mender client runs the identity and inventory scripts itself. It
# only looks in /usr/share/mender/{identity,inventory} and /etc/mender, so
# each run gets a private mount namespace with temporary folders mounted over
# those; nothing on the machine changes.
#
# Identity: `mender bootstrap` against a server address on 127.0.0.1 that
# nothing answers; its debug log shows the identity data it would send.
# Inventory: the client never logs inventory values, and sends them only to a
# server that has accepted the device, so `mender daemon` talks to a stand-in
# server on 127.0.0.1 that records the first inventory upload.
#
# On banks whose cpu_id is not the board's own (all-locked, a chip whose unique
# id lies elsewhere) the identity script refuses, and the client logs its
# line and does not authorize; the inventory of the real boards and of a
# blank bank holds only the board's own values.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
kit_begin mender
read_expected
make_banks

identity=$STAGE/usr/share/tarn-info/mender-device-identity
inventory=$STAGE/usr/share/mender/inventory/mender-inventory-tarn-info
mkdir -p "$WORK/etc" "$WORK/data"
echo "artifact_name=tarn-info-test" >"$WORK/etc/artifact_info"
echo "device_type=tarn-info-test" >"$WORK/data/device_type"

# prepare IDENTITY_SCRIPT: the client gets only that identity script and the
# tarn-info inventory script.
prepare() {
  rm -rf "$WORK/identity" "$WORK/inventory"
  mkdir -p "$WORK/identity" "$WORK/inventory"
  install -m 0755 "$1" "$WORK/identity/mender-device-identity"
  install -m 0755 "$inventory" "$WORK/inventory/"
}

# The client, with the test's folders mounted over its fixed ones; arguments
# after it go to mender.
# shellcheck disable=SC2016 # expanded by the inner shell
client=(unshare --mount --propagation private bash -c '
  set -e
  work=$1
  shift
  mount --bind "$work/identity" /usr/share/mender/identity
  mount --bind "$work/inventory" /usr/share/mender/inventory
  mount --bind "$work/etc" /etc/mender
  exec mender --config "$work/mender.conf" --fallback-config "$work/none.conf" \
    --data "$work/data" --log-level debug --no-syslog "$@"' client "$WORK")

configure() {
  printf '{"ServerURL": "https://127.0.0.1:%s", %s "InventoryPollIntervalSeconds": 5,
  "UpdatePollIntervalSeconds": 5, "RetryPollIntervalSeconds": 1, "DBus": {"Enabled": false}}\n' \
    "$1" "${2:+\"ServerCertificate\": \"$2\",}" >"$WORK/mender.conf"
}

# In the client's log a message is quoted: double quotes get a backslash.
logged() { local text=$1; printf '%s' "${text//\"/\\\"}"; }

# Identity, nothing listening on the server's port.
port=$(free_port)
configure "$port"
prepare "$identity"
ROOTFS_BASE=$SAMPLE_ROOT timeout 60 "${client[@]}" bootstrap >"$WORK/identity.log" 2>&1 || true
log=$(cat "$WORK/identity.log")
check_contains "identity, sample: the client's authorization data holds the chip id" \
  "$(logged "Authorization data: {{\"cpu_id\":\"$cpu_id\"}")" "$log"
check_contains "identity, sample: it tried the server on 127.0.0.1:$port" \
  "$(logged "Failed to authorize with \"https://127.0.0.1:$port\"")" "$log"
grep -o 'Authorization data: {{[^}]*}' "$WORK/identity.log" | sed 's/^/    /' || true

ROOTFS_BASE=$MISSING_ROOT timeout 60 "${client[@]}" bootstrap >"$WORK/identity.log" 2>&1 || true
log=$(cat "$WORK/identity.log")
check_contains "identity, missing file: the client refuses to authorize" \
  "failed to obtain identity data: wait for helper failed: exit status 1" "$log"
check_contains "identity, missing file: the client logs the tool's diagnostic" \
  "$(logged "Output (stderr) from command \"/usr/share/mender/identity/mender-device-identity\": $missing_diagnostic")" "$log"
check_lacks "identity, missing file: no identity data sent" "Authorization data:" "$log"
grep -o 'level=error msg="Failed to authorize[^"]*"[^"]*"[^"]*' "$WORK/identity.log" | sed 's/^/    /' || true

for name in digi-cc6 all-locked imx8mp; do
  bank "$name"
  ROOTFS_BASE=$root timeout 60 "${client[@]}" bootstrap >"$WORK/identity.log" 2>&1 || true
  log=$(cat "$WORK/identity.log")
  if is_own cpu_id; then
    check_contains "identity, $name: the client's authorization data holds the chip id" \
      "$(logged "Authorization data: {{\"cpu_id\":\"${value[cpu_id]}\"}")" "$log"
    grep -o 'Authorization data: {{[^}]*}' "$WORK/identity.log" | sed 's/^/    /' || true
  else
    check_contains "identity, $name: the client logs the script's reason" \
      "$(logged "Output (stderr) from command \"/usr/share/mender/identity/mender-device-identity\": mender-device-identity: cpu_id ${value[cpu_id]} $why, so it cannot identify this board")" "$log"
    check_contains "identity, $name: the client refuses to authorize" \
      "failed to obtain identity data: wait for helper failed: exit status 1" "$log"
    check_lacks "identity, $name: no identity data sent" "Authorization data:" "$log"
    grep -e 'Output (stderr)' -e 'level=error msg="Failed to authorize' "$WORK/identity.log" | sed 's/^/    /' || true
  fi
done

# An i.MX8M Plus with the kernel's ID of the chip: the client sends chip_uid.
make_imx8mp_root "$WORK/imx8mp-kernel"
ROOTFS_BASE=$WORK/imx8mp-kernel timeout 60 "${client[@]}" bootstrap >"$WORK/identity.log" 2>&1 || true
check_contains "identity, i.MX8MP with the kernel's serial_number: the authorization data holds chip_uid" \
  "$(logged "Authorization data: {{\"chip_uid\":\"$imx8mp_uid\"}")" "$(cat "$WORK/identity.log")"
grep -o 'Authorization data: {{[^}]*}' "$WORK/identity.log" | sed 's/^/    /' || true

# Inventory, as the client uploads it to the stand-in server.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null
printf '#!/bin/sh\necho test_id=1\n' >"$WORK/fixed-identity"

# inventory_run IDENTITY_SCRIPT ROOT: the uploaded attributes as {name: value}.
inventory_run() {
  rm -f "$WORK/port" "$WORK/upload.json"
  python3 "$(dirname "$0")/mender-server.py" "$WORK/port" "$WORK/cert.pem" "$WORK/key.pem" \
    "$WORK/upload.json" 60 2>"$WORK/server.log" &
  local server=$!
  if ! wait_for 10 test -s "$WORK/port"; then
    fail "stand-in server did not start" "$(cat "$WORK/server.log")"
    return
  fi
  configure "$(cat "$WORK/port")" "$WORK/cert.pem"
  prepare "$1"
  # timeout itself is the background process, and passes the kill on.
  ROOTFS_BASE=$2 timeout 90 "${client[@]}" daemon >"$WORK/inventory.log" 2>&1 &
  local daemon=$!
  wait "$server" || true
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" || true
  if [[ -s "$WORK/upload.json" ]]; then
    jq -S -c 'map({(.name): .value}) | add' "$WORK/upload.json"
  fi
}

upload=$(inventory_run "$identity" "$SAMPLE_ROOT")
check "inventory, sample: the tarn_ attributes the client uploads" \
  "$(jq -S -c -n --arg a "$cpu_id" --arg b "$reg_id" --arg c "$hw_variant" --arg d "$serial_num" --arg e "$mac_addr" \
    '{tarn_cpu_id: $a, tarn_reg_id: $b, tarn_hw_variant: $c, tarn_serial_num: $d, tarn_mac_addr: $e}')" \
  "$(jq -S -c 'with_entries(select(.key | startswith("tarn_")))' <<<"${upload:-null}")"
echo "    $upload"

for name in digi-cc8mmini blank; do
  bank "$name"
  upload=$(inventory_run "$WORK/fixed-identity" "$root")
  check "inventory, $name: the client uploads only the board's own values" \
    "$(own_lines 'tarn_%s=%s\n' | jq -R -S -c -n '[inputs | split("=") | {(.[0]): .[1]}] | add // {}')" \
    "$(jq -S -c 'with_entries(select(.key | startswith("tarn_")))' <<<"${upload:-null}")"
  echo "    $upload"
done

upload=$(inventory_run "$WORK/fixed-identity" "$MISSING_ROOT")
check "inventory, missing file: the client still uploads, with no tarn_ attribute" \
  '["artifact_name","device_type","mender_client_version"]' "$(jq -c 'keys' <<<"${upload:-null}")"
echo "    $upload"
log=$(cat "$WORK/inventory.log")
check_contains "inventory, missing file: the client warns that the script failed" \
  "Inventory tool /usr/share/mender/inventory/mender-inventory-tarn-info wait failed: exit status 1" "$log"
check_contains "inventory, missing file: the client logs the tool's diagnostic" \
  "$(logged "Output (stderr) from command \"/usr/share/mender/inventory/mender-inventory-tarn-info\": $missing_diagnostic")" "$log"

finish
