#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Runs a registered test when the machine has what it needs, else tells why
# not and exits 77, which ctest counts as skipped (SKIP_RETURN_CODE).
# Usage: needs.sh NAME [REQUIREMENT...] -- CMD...
#   root          runs as root
#   systemd       systemd is the running init
#   file:PATH     PATH exists (a build's product, say); PATH may hold a
#                 shell pattern, and one match is enough
#   env:VAR       the variable VAR names a file that exists
#   PROGRAM       PROGRAM is on PATH
# Under CI (CI=true) a missing need fails the test instead: a CI step
# installs what its tests need, so a skip there would hide a fault.
# The reason also goes, as "NAME: needs ...", to the file $TARN_SKIP_LOG
# when it is set, from which scripts/test.sh lists what it left out.
set -eu
name=$1
shift
missing=
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
  case $1 in
    root) [ "$(id -u)" -eq 0 ] || missing="$missing, root" ;;
    systemd) [ -d /run/systemd/system ] || missing="$missing, systemd running as init" ;;
    file:*)
      found=
      # shellcheck disable=SC2086 # the pattern is meant to expand
      for path in ${1#file:}; do
        [ ! -e "$path" ] || found=1
      done
      [ -n "$found" ] || missing="$missing, ${1#file:}"
      ;;
    env:*)
      eval "value=\${${1#env:}-}"
      [ -n "$value" ] && [ -e "$value" ] || missing="$missing, \$${1#env:} naming a file"
      ;;
    *) command -v "$1" >/dev/null 2>&1 || missing="$missing, $1" ;;
  esac
  shift
done
[ "$#" -gt 0 ] || {
  printf 'needs.sh: no -- before the command\n' >&2
  exit 2
}
shift
if [ -n "$missing" ]; then
  printf '%s: needs %s\n' "$name" "${missing#, }"
  if [ "${CI-}" = true ]; then
    printf '%s: CI=true, so a missing need fails the test\n' "$name"
    exit 1
  fi
  [ -z "${TARN_SKIP_LOG-}" ] || printf '%s: needs %s\n' "$name" "${missing#, }" >>"$TARN_SKIP_LOG"
  exit 77
fi
exec "$@"
