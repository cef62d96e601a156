# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What every release script starts with, sourced as
#   . "$(dirname -- "$0")/common.sh"
# Strict mode; the C locale, so that sorting, dates and messages are the same
# on every maintainer's machine (a tr_TR or de_DE locale must not change a
# byte of the release); umask 022, so that what a release writes is
# world-readable and identical under a maintainer's umask 077; and one way to
# fail: one line naming the script, exit status 1.
# shellcheck shell=sh
set -eu
export LC_ALL=C
umask 022

die() {
  printf '%s: %s\n' "${0##*/}" "$*" >&2
  exit 1
}
