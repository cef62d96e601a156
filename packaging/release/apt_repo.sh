#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Makes an apt repository of tarn-info packages with reprepro: suite and
# codename bookworm, component main, amd64, arm64 and armhf. Only dists/ and
# pool/ go into DIR; reprepro's database stays in a temporary folder. The
# Release file's Date is SOURCE_DATE_EPOCH (reprepro writes the time of the
# run, which no hash covers), so the same packages give the same files; it
# is then signed (InRelease and Release.gpg) with the key KEY of the
# caller's GnuPG home, or left unsigned with --unsigned.
# Usage: apt_repo.sh DIR KEY|--unsigned PACKAGE.deb...
# Needs reprepro, gpg; SOURCE_DATE_EPOCH set.
set -eu

if [ "$#" -lt 3 ]; then
  printf 'usage: %s DIR KEY|--unsigned PACKAGE.deb...\n' "$0" >&2
  exit 2
fi
dir=$1 key=$2
shift 2
: "${SOURCE_DATE_EPOCH:?apt_repo.sh: SOURCE_DATE_EPOCH is not set}"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-apt.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
mkdir -p "$tmp/conf" "$dir"
cat >"$tmp/conf/distributions" <<'CONF'
Origin: tarn-info
Label: tarn-info
Suite: bookworm
Codename: bookworm
Architectures: amd64 arm64 armhf
Components: main
Description: tarn-info releases for Debian 12
CONF
for deb in "$@"; do
  reprepro --silent --basedir "$tmp" --outdir "$dir" includedeb bookworm "$deb" >&2
done

release=$dir/dists/bookworm/Release
date=$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%a, %d %b %Y %H:%M:%S UTC')
sed "s/^Date: .*/Date: $date/" "$release" >"$tmp/Release"
cat "$tmp/Release" >"$release"
if [ "$key" != --unsigned ]; then
  gpg --batch --yes --quiet --local-user "$key" --armor --detach-sign --output "$release.gpg" "$release"
  gpg --batch --yes --quiet --local-user "$key" --clearsign --output "$dir/dists/bookworm/InRelease" "$release"
fi
