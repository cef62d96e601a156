# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Shared by the integration tests, which .ci/fleet.sh runs with:
#   STAGE         the tree `cmake --install` wrote, prefix /usr
#   WORK          an empty temporary folder for this test file
#   SAMPLE_ROOT   a root file system with a fuse file (examples/rootfs)
#   MISSING_ROOT  a root file system without one
# and PATH starting with $STAGE/usr/bin. Each check prints "ok - NAME" or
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
