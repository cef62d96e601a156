#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds the package tarn-info-archive-keyring_VERSION_all.deb in OUTDIR: the
# OpenPGP keys (KEYS.asc, armoured) that sign the apt repository, as
# /usr/share/keyrings/tarn-info-archive-keyring.asc, the file that the
# sources.list entry's signed-by names. Installed from the repository, it
# brings a key extended or rotated later to every machine that upgrades, as
# Debian's own archive keyring does: before a key expires or is replaced, a
# release ships the extended key, or the old and the new one together.
# The same inputs and SOURCE_DATE_EPOCH give the same bytes, under any umask.
# Usage: keyring_package.sh VERSION KEYS.asc MAINTAINER OUTDIR
# Needs dpkg-deb, gpg, gzip.
# shellcheck source=packaging/release/common.sh
. "$(dirname -- "$0")/common.sh"

[ "$#" -eq 4 ] || die "usage: keyring_package.sh VERSION KEYS.asc MAINTAINER OUTDIR"
version=$1 keys=$2 maintainer=$3 out=$4
: "${SOURCE_DATE_EPOCH:?keyring_package.sh: SOURCE_DATE_EPOCH is not set}"
name=tarn-info-archive-keyring
# Only public keys, and at least one: a secret key never goes into a package.
listing=$(gpg --batch --with-colons --show-keys -- "$keys" 2>/dev/null) || die "$keys holds no OpenPGP key"
printf '%s\n' "$listing" | grep -q '^pub:' || die "$keys holds no public key"
! printf '%s\n' "$listing" | grep -q '^sec:' || die "$keys holds a secret key"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-keyring.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
root=$tmp/root
mkdir -p "$root/DEBIAN" "$root/usr/share/keyrings" "$root/usr/share/doc/$name"
cp -- "$keys" "$root/usr/share/keyrings/$name.asc"
fingerprints=$(printf '%s\n' "$listing" | awk -F: '/^pub:/ { want = 1; next } want && /^fpr:/ { print "  " $10; want = 0 }')
cat >"$root/usr/share/doc/$name/copyright" <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: $name
Comment: The OpenPGP keys that sign tarn-info's apt repository:
$fingerprints

Files: *
Copyright: 2026 The tarn-info developers
License: MIT
 Permission is hereby granted, free of charge, to any person obtaining a copy
 of this software and associated documentation files (the "Software"), to deal
 in the Software without restriction, including without limitation the rights
 to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
 copies of the Software, and to permit persons to whom the Software is
 furnished to do so, subject to the following conditions:
 .
 The above copyright notice and this permission notice shall be included in
 all copies or substantial portions of the Software.
 .
 THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
 IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
 FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
 AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
 LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
 OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN
 THE SOFTWARE.
EOF
printf '%s (%s) unstable; urgency=medium\n\n  * The keys that sign the repository of tarn-info %s.\n\n -- %s  %s\n' \
  "$name" "$version" "$version" "$maintainer" "$(date -u -R -d "@$SOURCE_DATE_EPOCH")" |
  gzip -9 -n >"$root/usr/share/doc/$name/changelog.gz"
size=$(du -k -s "$root/usr" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: all
Multi-Arch: foreign
Maintainer: $maintainer
Installed-Size: $size
Section: misc
Priority: optional
Description: OpenPGP keys of the tarn-info apt repository
 The keys that sign tarn-info's apt repository, in the file that its
 sources.list entry names (signed-by=/usr/share/keyrings/$name.asc).
 Upgrading this package brings an extended or a new key before the old one
 expires or is retired.
EOF
(cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$out"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${name}_${version}_all.deb" >/dev/null
