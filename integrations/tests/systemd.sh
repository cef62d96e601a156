#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# ctest: LABELS root NEEDS systemd-analyze busybox dash
# systemd-analyze verify accepts the installed units, also when installed
# under a prefix holding a space (one it cannot quote is refused when
# installing); systemd-analyze security scores each 2.0 or less; an
# installation under another prefix writes nothing outside it, and its
# scripts run the tool and read the settings file installed there; and the
# host name script, in a private UTS namespace, names
# the board after its serial number, or its cpu_id when the serial number is
# not the board's own, refuses a name when neither is or when it would be all
# digits, and leaves a name set by hand alone.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
kit_begin systemd
read_expected
make_banks
uname -n >"$WORK/outside"

# Every unit the tree installs, a new consumer's too.
mapfile -t units < <(cd "$STAGE/usr/lib/systemd/system" && ls tarn-info-*.service)
check "the units installed" "tarn-info-hostname.service tarn-info-hwrevision.service tarn-info-textfile.service" \
  "$(printf '%s\n' "${units[@]}" | grep -x -E 'tarn-info-(hostname|textfile|hwrevision)[.]service' | tr '\n' ' ' | sed 's/ $//')"

# verify checks the commands and the manual page the units name, so it runs on
# a copy of the installed tree with systemd's own targets added, and man
# looks in the installed tree. It exits 0 on unknown keys, so any output fails.
root=$WORK/root
cp -a "$STAGE" "$root"
cp -n /usr/lib/systemd/system/*.target "$root/usr/lib/systemd/system/"
for unit in "${units[@]}"; do
  rc=0
  out=$(MANPATH=$root/usr/share/man SYSTEMD_LOG_COLOR=0 \
    systemd-analyze verify --root="$root" "/usr/lib/systemd/system/$unit" 2>&1) || rc=$?
  check "systemd-analyze verify $unit" "0:" "$rc:$out"
done

# The hardening: systemd's own score of each unit's exposure, 2.0 or less
# (10 is a unit with no sandbox at all).
for unit in "${units[@]}"; do
  score=$(SYSTEMD_LOG_COLOR=0 systemd-analyze security --offline=true --root="$root" \
    "/usr/lib/systemd/system/$unit" 2>/dev/null | sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')
  if [[ -n $score ]] && awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }'; then
    pass "systemd-analyze security $unit: $score"
  else
    fail "systemd-analyze security $unit: ${score:-no score}, above 2.0"
  fi
done
# What each unit needs stays: the host name unit may set the name and has
# no host name of its own; the writers get /run/tarn-info.
hostname_unit=$root/usr/lib/systemd/system/tarn-info-hostname.service
check "the host name unit keeps CAP_SYS_ADMIN and sethostname, and no ProtectHostname=" \
  "CapabilityBoundingSet=CAP_SYS_ADMIN|SystemCallFilter=@system-service sethostname|" \
  "$(grep '^CapabilityBoundingSet=' "$hostname_unit")|$(grep '^SystemCallFilter=@' "$hostname_unit")|$(grep '^ProtectHostname=' "$hostname_unit" || true)"
for unit in tarn-info-textfile.service tarn-info-hwrevision.service; do
  check "$unit: a runtime folder /run/tarn-info that outlives the run" "RuntimeDirectory=tarn-info|RuntimeDirectoryPreserve=yes" \
    "$(grep '^RuntimeDirectory=' "$root/usr/lib/systemd/system/$unit")|$(grep '^RuntimeDirectoryPreserve=' "$root/usr/lib/systemd/system/$unit")"
done
sed 's/^Type=oneshot$/&\nTimeoutStartSecs=5/' "$root/usr/lib/systemd/system/${units[0]}" >"$WORK/typo.service"
cp "$WORK/typo.service" "$root/usr/lib/systemd/system/tarn-info-typo.service"
out=$(MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" \
  /usr/lib/systemd/system/tarn-info-typo.service 2>&1) || true
rm "$root/usr/lib/systemd/system/tarn-info-typo.service"
check_contains "control: verify reports a misspelt key" "Unknown key 'TimeoutStartSecs'" "$out"

# The units name the scripts in quotes: a prefix with a space works. One
# holding a character the units or scripts cannot quote is refused.
spaced=$WORK/spaced
DESTDIR=$spaced cmake --install "$BUILD" --prefix "/opt/tarn info" >/dev/null
# Where a packager would put them (-DTARN_SYSTEMD_UNIT_DIR=), for verify to
# find them.
mkdir -p "$spaced/usr/lib/systemd/system"
cp "$spaced/opt/tarn info/lib/systemd/system/"*.service /usr/lib/systemd/system/*.target \
  "$spaced/usr/lib/systemd/system/"
for unit in "${units[@]}"; do
  rc=0
  out=$(MANPATH=$root/usr/share/man SYSTEMD_LOG_COLOR=0 \
    systemd-analyze verify --root="$spaced" "/usr/lib/systemd/system/$unit" 2>&1) || rc=$?
  check "prefix \"/opt/tarn info\": systemd-analyze verify $unit" "0:" "$rc:$out"
done
rm -r "${spaced:?}/usr"
check "prefix \"/opt/tarn info\": nothing installed outside it" "" \
  "$(cd "$spaced" && find . -mindepth 1 \( -type f -o -type l \) ! -path './opt/tarn info/*')"
check "prefix \"/opt/tarn info\": the settings file and the Ansible fact below its etc" \
  "etc/ansible/facts.d/tarn_info.fact etc/default/tarn-info " \
  "$(cd "$spaced/opt/tarn info" && find etc -type f | LC_ALL=C sort | tr '\n' ' ')"
# Its scripts, run where they were installed to (a tmpfs over /opt shows the
# tree there) with no tarn-info on PATH, run its tool and read its settings
# file: TARN_OMIT_FIELDS there leaves mac_addr out.
printf 'TARN_OMIT_FIELDS=mac_addr\n' >"$spaced/opt/tarn info/etc/default/tarn-info"
rc=0
# shellcheck disable=SC2016 # expanded by the inner shell
out=$(ROOTFS_BASE=$SAMPLE_ROOT PATH=/usr/bin:/bin unshare --mount --propagation private sh -c '
  umount -l /usr/bin && mount -t tmpfs tarn-opt /opt && mkdir "/opt/tarn info" &&
    mount --bind "$1/opt/tarn info" "/opt/tarn info" || exit
  if command -v tarn-info; then exit 1; fi
  exec "/opt/tarn info/share/mender/inventory/mender-inventory-tarn-info"' sh "$spaced" 2>"$WORK/err") || rc=$?
check "prefix \"/opt/tarn info\": the inventory script runs its own tool and settings file" \
  "0|tarn_cpu_id=$cpu_id
tarn_reg_id=$reg_id
tarn_hw_variant=$hw_variant
tarn_serial_num=$serial_num|mender-inventory-tarn-info: left out: mac_addr $mac_addr is left out by TARN_OMIT_FIELDS in /opt/tarn info/etc/default/tarn-info" \
  "$rc|$out|$(cat "$WORK/err")"
check "prefix \"/opt/tarn info\": the scripts source the rule file there" \
  ". '/opt/tarn info/lib/tarn-info/values.sh'" "$(grep '^\. ' "$spaced/opt/tarn info/lib/tarn-info/set-hostname")"
rc=0
out=$(DESTDIR=$WORK/percent cmake --install "$BUILD" --prefix "/opt/100%" 2>&1 | tr -s ' \n' '  ') || rc=$?
if ((rc != 0)) && [[ $out == *'the install prefix "/opt/100%" holds a character that the scripts and systemd units cannot quote'* ]] &&
  [[ -z "$(find "$WORK/percent" -name '*.service' 2>/dev/null)" ]]; then
  pass "prefix \"/opt/100%\": the installation refuses it, no unit written"
else
  fail "prefix \"/opt/100%\": the installation refuses it, no unit written" "status $rc" "$out"
fi

script=$STAGE/usr/lib/tarn-info/set-hostname
config=$STAGE/etc/default/tarn-info
printf '# a comment\nTARN_HOSTNAME_PREFIX=ignored-\nTARN_HOSTNAME_PREFIX="board-"\n' >"$WORK/quoted"
printf "TARN_HOSTNAME_PREFIX='\$(touch %s)'\n" "$WORK/ran" >"$WORK/code"
printf 'TARN_HOSTNAME_PREFIX=Board_\n' >"$WORK/invalid"
printf 'TARN_HOSTNAME_PREFIX=\n' >"$WORK/empty"
printf 'TARN_HOSTNAME_PREFIX=%s\n' "$(printf 'x%.0s' $(seq 60))" >"$WORK/long"
printf 'TARN_HOSTNAME_PREFIX=board-\r\n' >"$WORK/crlf"
mkdir -p "$WORK/a-directory"
bank digi-cc6; cc6_cpu_id=${value[cpu_id]}; cc6=$root
bank colibri-imx6ull; colibri_cpu_id=${value[cpu_id]}; colibri=$root
bank digi-cc8mmini; cc8mm_cpu_id=${value[cpu_id]}; cc8mm=$root
bank one-word; one_word=$root
bank blank; blank=$root
bank all-locked; all_locked=$root

# Cases: shell, name before, fuse root, config file; status, name after.
cases=()
for shell in "busybox sh" dash bash; do
  cases+=(
    "$shell|localhost|$SAMPLE_ROOT|$config|0|imx-$serial_num"
    "$shell|(none)|$SAMPLE_ROOT|$WORK/quoted|0|board-$serial_num"
    "$shell|localhost|$SAMPLE_ROOT|$WORK/no-such-file|0|imx-$serial_num"
    "$shell|localhost.localdomain|$SAMPLE_ROOT|$WORK/empty|1|localhost.localdomain"
    "$shell|localhost|$SAMPLE_ROOT|$WORK/crlf|0|board-$serial_num"
    "$shell|localhost|$SAMPLE_ROOT|$WORK/a-directory|1|localhost"
    "$shell|localhost|$cc6|$config|0|imx-$cc6_cpu_id"
    "$shell|localhost|$colibri|$config|0|imx-$colibri_cpu_id"
    "$shell|localhost|$cc8mm|$config|0|imx-$cc8mm_cpu_id"
    "$shell|localhost|$one_word|$config|0|imx-$serial_num"
    "$shell|localhost|$blank|$config|1|localhost"
    "$shell|localhost|$all_locked|$config|1|localhost"
    "$shell|by-hand|$SAMPLE_ROOT|$config|0|by-hand"
    "$shell|by-hand|$MISSING_ROOT|$config|0|by-hand"
    "$shell|localhost|$MISSING_ROOT|$config|1|localhost"
    "$shell|localhost|$SAMPLE_ROOT|$WORK/invalid|1|localhost"
    "$shell|localhost|$SAMPLE_ROOT|$WORK/long|1|localhost"
    "$shell|localhost|$SAMPLE_ROOT|$WORK/code|1|localhost"
  )
done
for case in "${cases[@]}"; do
  IFS='|' read -r shell before root file want_status want_name <<<"$case"
  # shellcheck disable=SC2016,SC2086 # expanded by the inner shell; the shell's words
  result=$(ROOTFS_BASE=$root unshare --uts sh -c '
    printf %s "$1" >/proc/sys/kernel/hostname || exit
    shift
    "$@" >/dev/null 2>&1
    echo "$?|$(uname -n)"' sh "$before" $shell "$script" "$file" 2>&1)
  check "$shell set-hostname: from \"$before\", ${root##*/}, ${file##*/}" "$want_status|$want_name" "$result"
done
# The one line of a refusal.
refusals=(
  "$SAMPLE_ROOT|$WORK/empty|set-hostname: \"$serial_num\" is all digits, which resolvers take for an IPv4 address; check TARN_HOSTNAME_PREFIX in $WORK/empty"
  "$blank|$config|set-hostname: no host name: serial_num 0000000000 is blank (never burnt: every byte 0x00), and cpu_id 0000000000000000 is blank (never burnt: every byte 0x00)"
  "$all_locked|$config|set-hostname: no host name: serial_num 3134896858 is read-locked (its fuse word reads 0xBADABADA), and cpu_id badabadabadabada is read-locked (its fuse word reads 0xBADABADA)"
  "$SAMPLE_ROOT|$WORK/a-directory|set-hostname: cannot read $WORK/a-directory: it is a directory"
)
for case in "${refusals[@]}"; do
  IFS='|' read -r root file want <<<"$case"
  rc=0
  # shellcheck disable=SC2016 # expanded by the inner shell
  ROOTFS_BASE=$root unshare --uts sh -c 'hostname localhost; "$1" "$2"' sh "$script" "$file" \
    >"$WORK/out" 2>"$WORK/err" || rc=$?
  check "set-hostname refuses ${root##*/}, ${file##*/}: status 1, one line" "1|$want|" \
    "$rc|$(cat "$WORK/err")|$(cat "$WORK/out")"
done

# A distribution's own placeholder: DEFAULT_HOSTNAME in os-release, seen
# through a private mount of a stand-in over /etc/os-release.
printf 'NAME=Test\nDEFAULT_HOSTNAME="tarn-board"\n' >"$WORK/os-release"
for before in tarn-board by-hand; do
  # shellcheck disable=SC2016 # expanded by the inner shell
  result=$(ROOTFS_BASE=$SAMPLE_ROOT unshare --uts --mount --propagation private sh -c '
    mount --bind "$1" /etc/os-release && hostname "$2" || exit
    "$3" "$4" >/dev/null 2>&1
    echo "$?|$(uname -n)"' sh "$WORK/os-release" "$before" "$script" "$config" 2>&1)
  if [[ $before == by-hand ]]; then want="0|by-hand"; else want="0|imx-$serial_num"; fi
  check "set-hostname: from \"$before\" with DEFAULT_HOSTNAME=tarn-board in os-release" "$want" "$result"
done

# shellcheck disable=SC2016 # expanded by the inner shell
ROOTFS_BASE=$MISSING_ROOT unshare --uts sh -c 'hostname localhost; "$1" "$2"' sh "$script" "$config" \
  >"$WORK/out" 2>"$WORK/err" || true
check "missing file: only the tool's diagnostic and the driver's line, nothing on stdout" \
  "$(missing_lines set-hostname)|" "$(cat "$WORK/err")|$(cat "$WORK/out")"
if [[ -e "$WORK/ran" ]]; then
  fail "the configuration file is not run as code"
else
  pass "the configuration file is not run as code"
fi
check "the host name outside the namespaces is untouched" "$(cat "$WORK/outside")" "$(uname -n)"

finish
