# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Shared by the integration tests, which .ci/fleet.sh runs with:
#   STAGE         the tree `cmake --install` wrote, prefix /usr
#   WORK          an empty temporary folder for this test file
#   SAMPLE_ROOT   a root file system with a fuse file (examples/rootfs)
#   MISSING_ROOT  a root file system without one
#   BUILD         the build folder the stage was installed from
# and PATH starting with $STAGE/usr/bin, in a mount namespace of its own where
# /usr/lib and /usr/bin show the installed /usr/lib/tarn-info and
# /usr/bin/tarn-info, which the scripts source and run. Each check prints
# "ok N - NAME" or "not ok N - NAME" with what differed; a test file exits 1 if any
# check failed. The test files run under set -euo pipefail: a command whose
# failure a check looks at is run as `rc=0; out=$(...) || rc=$?`.

# The checks (pass, fail, check, check_contains, check_lacks, finish, ...)
# are the shared kit's; each test file calls kit_begin after sourcing this.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR/../.. source=testing/kit.sh
. "$repo/testing/kit.sh"

# The sample's values and the missing file's diagnostic line, from the
# installed tool itself: the integrations must pass them on unchanged.
# shellcheck disable=SC2034 # the test files use them
read_expected() {
  local values
  values=$(ROOTFS_BASE=$SAMPLE_ROOT tarn-info --plain cpu_id reg_id hw_variant serial_num mac_addr)
  { read -r cpu_id; read -r reg_id; read -r hw_variant; read -r serial_num; read -r mac_addr; } <<<"$values"
  sample_json=$(ROOTFS_BASE=$SAMPLE_ROOT tarn-info --json)
  if missing_diagnostic=$(ROOTFS_BASE=$MISSING_ROOT tarn-info 2>&1 >/dev/null); then
    echo "tarn-info succeeded without a fuse file" >&2
    exit 1
  fi
  [[ -n "$cpu_id" && -n "$mac_addr" && -n "$missing_diagnostic" ]] || {
    echo "tarn-info gave no usable sample values" >&2
    exit 1
  }
}

# missing_lines SCRIPT: what SCRIPT says on stderr without a fuse file below
# $MISSING_ROOT: the tool's line, then the script's own about the driver.
missing_lines() {
  printf '%s\n%s: no fuse file %s/sys/bus/nvmem/devices/imx-ocotp0/nvmem: the fuse driver (nvmem-imx-ocotp) is not loaded or not bound to the OCOTP device' \
    "$missing_diagnostic" "$1" "$MISSING_ROOT"
}

# with_tool STAND_IN CMD...: runs CMD in a mount namespace of its own where
# STAND_IN (an executable) is /usr/bin/tarn-info, which the scripts run. The
# real tool stays at $STAGE/usr/bin/tarn-info.
with_tool() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private sh -c 'mount --bind "$1" /usr/bin/tarn-info || exit; shift; exec "$@"' \
    with_tool "$@"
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

# The fuse banks of testing/fuse-banks.txt: their bytes, what each field
# decodes to and which fields are a board's own on a chip.
# shellcheck source=testing/fuse_banks.sh
. "$repo/testing/fuse_banks.sh"
fuse_banks_at "$repo"

# The cases the integrations are tried on: a bank of the table with what the
# kernel would put in soc_id ("-": no sys/devices at all, as in a copy of a
# root file system; "": an empty line) and why cpu_id is not the board's own
# there (a part of the line the scripts give):
#   NAME|BANK|SOC_ID|WHY NOT CPU_ID
# The fields that are the board's own are the table's own line for BANK and
# SOC_ID, but for three layouts of sysfs the table has no soc_id for, where
# no field is: "no-soc0" (sys/devices but no soc0, a live sysfs whose SoC
# driver is not loaded), "a-folder" (soc_id cannot be read) and a soc_id
# with a control character in it.
banks=(
  "digi-cc6|digi-cc6|i.MX6Q|"
  "colibri-imx6ull|toradex-colibri-imx6ull|i.MX6ULL|"
  "digi-cc8mmini|digi-cc8mmini|i.MX8MM|"
  "blank|unburnt|i.MX6UL|is blank (never burnt: every byte 0x00)"
  "erased|all-burnt|i.MX6Q|is blank (every byte 0xFF)"
  "all-locked|all-locked|-|is read-locked (its fuse word reads 0xBADABADA)"
  "one-word|sample-one-word-locked|i.MX6Q|is read-locked (its fuse word reads 0xBADABADA)"
  "imx7d|sample|i.MX7D|"
  "imx8mp|sample|i.MX8MP|is not the board's own: the i.MX8MP keeps other fuse words there"
  "no-chip-name|sample||is not known to be the board's own: $WORK/banks/no-chip-name/sys/devices/soc0/soc_id names no chip"
  "no-soc0|sample|no-soc0|is not known to be the board's own: the kernel names no chip: there is no $WORK/banks/no-soc0/sys/devices/soc0/soc_id (is the SoC driver loaded?)"
  "soc-id-unreadable|sample|a-folder|is not known to be the board's own: $WORK/banks/soc-id-unreadable/sys/devices/soc0/soc_id cannot be read"
  "two-chips|sample|i.MX6Q i.MX6DL|is not known to be the board's own: $WORK/banks/two-chips/sys/devices/soc0/soc_id names no single chip: \"i.MX6Q i.MX6DL\""
  "unknown-chip|sample|unknown|is not known to be the board's own: the kernel does not know the chip ($WORK/banks/unknown-chip/sys/devices/soc0/soc_id says \"unknown\")"
  "chip-with-cr|sample|i.MX6Q$(printf '\r')|is not the board's own: the i.MX6Q\\r keeps other fuse words there"
)
fields=(cpu_id reg_id hw_variant serial_num mac_addr)

# make_banks: a root file system for each case under $WORK/banks/NAME.
make_banks() {
  local entry name bank soc why root
  for entry in "${banks[@]}"; do
    IFS='|' read -r name bank soc why <<<"$entry"
    root=$WORK/banks/$name
    mkdir -p "$root/sys/bus/nvmem/devices/imx-ocotp0"
    fuse_bank_make "$bank" "$root/sys/bus/nvmem/devices/imx-ocotp0/nvmem" || die "case $name: no bank $bank"
    case $soc in
      -) ;;
      no-soc0) mkdir -p "$root/sys/devices/platform" ;;
      a-folder) mkdir -p "$root/sys/devices/soc0/soc_id" ;;
      *)
        mkdir -p "$root/sys/devices/soc0"
        printf '%s\n' "$soc" >"$root/sys/devices/soc0/soc_id"
        ;;
    esac
  done
}

# make_imx8mp_root DIR: a copy of an i.MX8M Plus board's files below DIR as
# kernel 6.12 writes them for the bank imx8mp (as .ci/imx8mp-board.sh shows
# on the emulated board): the fuse file, soc_id, serial_number and the MAC
# cells. Sets imx8mp_uid and imx8mp_mac to what the integrations publish.
# shellcheck disable=SC2034 # the test files use them
make_imx8mp_root() {
  local cells=$1/sys/bus/nvmem/devices/imx-ocotp0/cells
  mkdir -p "$cells" "$1/sys/devices/soc0"
  fuse_bank_make imx8mp "$1/sys/bus/nvmem/devices/imx-ocotp0/nvmem"
  printf 'i.MX8MP\n' >"$1/sys/devices/soc0/soc_id"
  imx8mp_uid=0123456789ABCDEF imx8mp_mac=02:22:33:44:55:66
  printf '%s\n' "$imx8mp_uid" >"$1/sys/devices/soc0/serial_number"
  printf '\002\042\063\104\125\146' >"$cells/mac-address@90,0"
  printf '\000\000\000\000\000\000' >"$cells/mac-address@96,0"
}

# bank_values BANK: sets value[FIELD] to what the table says BANK's FIELD
# decodes to.
declare -A value
bank_values() {
  local list field
  list=$(fuse_bank_values "$1") || die "no bank $1"
  for field in "${fields[@]}"; do
    value[$field]=${list%%$'\n'*}
    list=${list#*$'\n'}
  done
}

# bank NAME: sets root, own (the board's own fields), why (cpu_id's reason)
# and value[FIELD] for case NAME.
# shellcheck disable=SC2034 # the test files use them
bank() {
  local entry name fuse_bank soc
  for entry in "${banks[@]}"; do
    IFS='|' read -r name fuse_bank soc why <<<"$entry"
    [[ $name == "$1" ]] || continue
    root=$WORK/banks/$name
    bank_values "$fuse_bank"
    case $soc in
      no-soc0 | a-folder | *[[:cntrl:]]*) own= ;;
      *) own=$(fuse_bank_own "$fuse_bank" "$soc") || die "case $name: the table has no own line for $fuse_bank with soc_id '$soc'" ;;
    esac
    return 0
  done
  die "no case $1"
}

# is_own FIELD: FIELD is one of the current bank's own.
is_own() { [[ " $own " == *" $1 "* ]]; }

# chip_wide: the current bank's reason is the chip's, said once for all fields.
chip_wide() { [[ $why == "is not known to be the board's own: "* ]]; }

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

# status_of VAR CMD...: runs CMD and sets VAR to its exit status, under set -e.
status_of() {
  local __name=$1
  shift
  local __status=0
  "$@" || __status=$?
  printf -v "$__name" '%s' "$__status"
}

# own_lines FORMAT: FORMAT (printf, name and value) for each own field, in order.
own_lines() {
  local field
  for field in "${fields[@]}"; do
    # shellcheck disable=SC2059 # the format is the caller's
    if is_own "$field"; then printf "$1" "$field" "${value[$field]}"; fi
  done
}

# read_success REST: the metric of whether the read succeeded, as the
# textfile writes it, REST following its name (" 1", '{reason="..."} 0').
read_success() {
  printf '%s\n%s\n%s' \
    "# HELP tarn_info_read_success 1 if tarn-info read the board's identity this run, 0 if not (reason says why)." \
    "# TYPE tarn_info_read_success gauge" "tarn_info_read_success$1"
}

# with_settings FILE CMD...: runs CMD in a mount namespace of its own where
# FILE is the installed settings file, /etc/default/tarn-info (on a tmpfs
# over /etc/default, so the machine's is never touched).
with_settings() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private sh -c '
    mount -t tmpfs tarn-settings /etc/default && cp "$1" /etc/default/tarn-info || exit
    shift
    exec "$@"' with_settings "$@"
}
