# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Shared by the integration tests, which .ci/fleet.sh runs with:
#   STAGE         the tree `cmake --install` wrote, prefix /usr
#   WORK          an empty temporary folder for this test file
#   SAMPLE_ROOT   a root file system with a fuse file (examples/rootfs)
#   MISSING_ROOT  a root file system without one
#   BOARDS        the real boards' fuse images (nvmem/testing/boards)
#   BUILD         the build folder the stage was installed from
# and PATH starting with $STAGE/usr/bin, in a mount namespace of its own where
# /usr/lib shows the installed /usr/lib/tarn-info, which the scripts source. Each check prints "ok - NAME" or
# "FAIL - NAME" with what differed; a test file exits 1 if any check failed.

failures=0

pass() { echo "ok - $1"; }

fail() {
  echo "FAIL - $1"
  shift
  local line
  for line in "$@"; do
    printf '    %s\n' "$line"
  done
  failures=$((failures + 1))
}

# check NAME EXPECTED ACTUAL: the two texts are equal.
check() {
  if [[ "$2" == "$3" ]]; then
    pass "$1"
  else
    fail "$1" "expected:" "$2" "got:" "$3"
  fi
}

# check_contains NAME NEEDLE HAYSTACK
check_contains() {
  if [[ "$3" == *"$2"* ]]; then
    pass "$1"
  else
    fail "$1" "expected to find:" "$2" "in:" "$3"
  fi
}

# check_lacks NAME NEEDLE HAYSTACK
check_lacks() {
  if [[ "$3" != *"$2"* ]]; then
    pass "$1"
  else
    fail "$1" "did not expect:" "$2" "in:" "$3"
  fi
}

finish() {
  ((failures == 0))
}

# The sample's values and the missing file's diagnostic line, from the
# installed tool itself: the integrations must pass them on unchanged.
# shellcheck disable=SC2034 # the test files use them
read_expected() {
  local values
  values=$(ROOTFS_BASE=$SAMPLE_ROOT tarn-info --plain cpu_id reg_id hw_variant serial_num mac_addr)
  { read -r cpu_id; read -r reg_id; read -r hw_variant; read -r serial_num; read -r mac_addr; } <<<"$values"
  sample_json=$(ROOTFS_BASE=$SAMPLE_ROOT tarn-info --json)
  missing_diagnostic=$(ROOTFS_BASE=$MISSING_ROOT tarn-info 2>&1 >/dev/null) && {
    echo "tarn-info succeeded without a fuse file" >&2
    exit 1
  }
  [[ -n "$cpu_id" && -n "$mac_addr" && -n "$missing_diagnostic" ]] || {
    echo "tarn-info gave no usable sample values" >&2
    exit 1
  }
}

# A port on 127.0.0.1 that nothing listens on at the moment.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# wait_for SECONDS COMMAND...: retries COMMAND every 0.1 s until it succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The banks the integrations are tried on, with what the kernel would put in
# soc_id ("-": no soc_id file, "": an empty line), the fields whose values are the board's own
# there, and why cpu_id is not (a part of the line the scripts give):
#   NAME|IMAGE|SOC_ID|OWN FIELDS|WHY NOT CPU_ID
# IMAGE is a real board's image in $BOARDS, the sample, or one made here:
# zeros (never burnt), ones (all 0xFF), locked (every word 0xBADABADA), and
# one-word (the sample with one word of cpu_id and one of mac_addr locked).
banks=(
  "digi-cc6|digi-cc6.bin|i.MX6Q|cpu_id reg_id mac_addr|"
  "colibri-imx6ull|toradex-colibri-imx6ull.bin|i.MX6ULL|cpu_id|"
  "digi-cc8mmini|digi-cc8mmini.bin|i.MX8MM|cpu_id|"
  "blank|zeros|i.MX6UL||is blank (never burnt: every byte 0x00)"
  "erased|ones|i.MX6Q||is blank (every byte 0xFF)"
  "locked|locked|-||is read-locked (its fuse word reads 0xBADABADA)"
  "one-word|one-word|i.MX6Q|reg_id hw_variant serial_num|is read-locked (its fuse word reads 0xBADABADA)"
  "imx7d|sample|i.MX7D|cpu_id|"
  "imx8mp|sample|i.MX8MP||is not the board's own: the i.MX8MP keeps other fuse words there"
  "no-chip-name|sample|||is not known to be the board's own: soc_id names no chip"
)
fields=(cpu_id reg_id hw_variant serial_num mac_addr)

# make_banks: a root file system for each bank under $WORK/banks/NAME.
make_banks() {
  local bank name image soc own why root
  for bank in "${banks[@]}"; do
    IFS='|' read -r name image soc own why <<<"$bank"
    root=$WORK/banks/$name
    mkdir -p "$root/sys/bus/nvmem/devices/imx-ocotp0"
    local nvmem=$root/sys/bus/nvmem/devices/imx-ocotp0/nvmem
    case $image in
      zeros) head -c 256 /dev/zero >"$nvmem" ;;
      ones) head -c 256 /dev/zero | tr '\0' '\377' >"$nvmem" ;;
      locked) for _ in $(seq 64); do printf '\xda\xba\xda\xba'; done >"$nvmem" ;;
      one-word)
        cp "$SAMPLE_ROOT/sys/bus/nvmem/devices/imx-ocotp0/nvmem" "$nvmem"
        # Words 2 (half of cpu_id) and 0x23 (the last two bytes of mac_addr).
        printf '\xda\xba\xda\xba' | dd of="$nvmem" bs=1 seek=8 conv=notrunc status=none
        printf '\xda\xba\xda\xba' | dd of="$nvmem" bs=1 seek=$((0x8c)) conv=notrunc status=none
        ;;
      sample) cp "$SAMPLE_ROOT/sys/bus/nvmem/devices/imx-ocotp0/nvmem" "$nvmem" ;;
      *) cp "$BOARDS/$image" "$nvmem" ;;
    esac
    if [[ $soc != - ]]; then
      mkdir -p "$root/sys/devices/soc0"
      printf '%s\n' "$soc" >"$root/sys/devices/soc0/soc_id"
    fi
  done
}

# bank NAME: sets root, own (the board's own fields), why (cpu_id's reason)
# and value[FIELD] (what the installed tool prints) for bank NAME.
declare -A value
# shellcheck disable=SC2034 # the test files use them
bank() {
  local entry name image soc
  for entry in "${banks[@]}"; do
    IFS='|' read -r name image soc own why <<<"$entry"
    [[ $name == "$1" ]] || continue
    root=$WORK/banks/$name
    local field
    for field in "${fields[@]}"; do
      value[$field]=$(ROOTFS_BASE=$root tarn-info --plain "$field")
    done
    return 0
  done
  echo "no bank $1" >&2
  exit 1
}

# is_own FIELD: FIELD is one of the current bank's own.
is_own() { [[ " $own " == *" $1 "* ]]; }

# board_id: what names the board (its host name, RAUC's serial): serial_num
# when it is the board's own, else cpu_id, else nothing (status 1).
# shellcheck disable=SC2034 # the test files use it
board_id() {
  if is_own serial_num; then
    id=${value[serial_num]}
  elif is_own cpu_id; then
    id=${value[cpu_id]}
  else
    id=
    return 1
  fi
}

# own_lines FORMAT: FORMAT (printf, name and value) for each own field, in order.
own_lines() {
  local field
  for field in "${fields[@]}"; do
    # shellcheck disable=SC2059 # the format is the caller's
    if is_own "$field"; then printf "$1" "$field" "${value[$field]}"; fi
  done
}
