#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Run by debian/rules after the build: the static binary must hold the C
# library and C++ runtime of the archive's multiarch packages for its
# architecture, never the copies a Debian cross compiler brings with it
# (cross-toolchain-base's /usr/TRIPLET and gcc-N-cross's /usr/lib/gcc-cross),
# which are not rebuilt when the archive's glibc or gcc gets a fix. Checks
# the files the linker took (the link map) and the headers every object was
# compiled with (ninja's dependency log).
# Usage: debian_check_linked.sh BUILD_DIR MULTIARCH_TRIPLET
set -eu
[ "$#" -eq 2 ] || { printf 'usage: debian_check_linked.sh BUILD_DIR TRIPLET\n' >&2; exit 2; }
build=$1
triplet=$2
[ -s "$build/packaging/tarn-info.map" ] || { printf 'debian_check_linked.sh: no link map %s\n' "$build/packaging/tarn-info.map" >&2; exit 1; }

# The cross compiler's own copies.
foreign="^/usr/$triplet/|^/usr/lib/gcc-cross/"
# Every static binary's map: the tool's, and the boot path's.
linked=$(sed -n 's/^LOAD \(\/[^ ]*\)$/\1/p; s/^\(\/[^( ]*\.a\)(.*/\1/p' "$build"/packaging/*.map | sort -u)
[ -n "$linked" ] || { printf 'debian_check_linked.sh: the link maps name no linked file\n' >&2; exit 1; }
headers=$(ninja -C "$build" -t deps | sed -n 's/^ *\(\/.*\)$/\1/p' | sort -u)
[ -n "$headers" ] || { printf 'debian_check_linked.sh: ninja records no header of %s\n' "$build" >&2; exit 1; }

status=0
for path in $linked $headers; do
  if printf '%s\n' "$path" | grep -Eq "$foreign"; then
    printf 'debian_check_linked.sh: the build used the cross toolchain'\''s own %s\n' "$path" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && printf 'debian_check_linked.sh: %d linked files and %d headers, all from the archive'\''s packages for %s\n' \
  "$(printf '%s\n' "$linked" | wc -l)" "$(printf '%s\n' "$headers" | wc -l)" "$triplet"
exit "$status"
