#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Makes the apt repository of tarn-info's packages in DIR: suite and codename
# bookworm, component main, amd64, arm64 and armhf (and packages of
# architecture all in each), with every version in the index, so an
# operator can pin one or go back to it (apt-get install tarn-info=0.1.0).
#
# With --previous PREV (the published repository the release follows: its
# dists/ and pool/), every package of PREV's pool stays in the new pool and
# index, and the Release file's Date is at least one second after PREV's.
# apt ignores a signed Release older than the one it has, so without that a
# release made from an older-dated commit would never reach a client that
# saw the one before. Date is max(SOURCE_DATE_EPOCH, PREV's Date + 1 s);
# Valid-Until is Date + TARN_REPO_VALID_DAYS days (default 90), after which
# apt refuses the repository, so a replayed old one is noticed. The same
# packages, PREV and SOURCE_DATE_EPOCH give the same files, byte for byte.
# Without packages, with --previous, the repository is PREV's again with a
# new Date and Valid-Until: what the maintainer publishes to keep it valid
# between releases (SOURCE_DATE_EPOCH=$(date +%s)).
#
# The Release file is signed (InRelease, Release.gpg) with the key KEY of the
# caller's GnuPG home (sign.sh), or left unsigned with --unsigned, for
# signing elsewhere (sign.sh apt DIR KEY there).
# Usage: apt_repo.sh [--previous PREV] DIR KEY|--unsigned [PACKAGE.deb...]
# Needs dpkg-scanpackages (dpkg-dev), gzip, gpg; SOURCE_DATE_EPOCH set.
# shellcheck source=packaging/release/common.sh
. "$(dirname -- "$0")/common.sh"

previous=
if [ "${1-}" = --previous ]; then
  [ "$#" -ge 2 ] || die "--previous needs a folder"
  previous=$2
  shift 2
fi
[ "$#" -ge 2 ] || die "usage: apt_repo.sh [--previous PREV] DIR KEY|--unsigned [PACKAGE.deb...]"
dir=$1 key=$2
shift 2
[ "$#" -gt 0 ] || [ -n "$previous" ] || die "no package, and no previous repository to re-date"
: "${SOURCE_DATE_EPOCH:?apt_repo.sh: SOURCE_DATE_EPOCH is not set}"
valid_days=${TARN_REPO_VALID_DAYS:-90}
case $valid_days in '' | *[!0-9]*) die "TARN_REPO_VALID_DAYS is not a number of days: $valid_days" ;; esac
suite=bookworm
architectures="amd64 arm64 armhf"

# release_date FILE: the Date of a Release file, in seconds since 1970.
release_date() {
  line=$(sed -n 's/^Date: //p' "$1")
  [ -n "$line" ] || die "$1 has no Date"
  date -u -d "$line" +%s || die "$1: cannot read its Date '$line'"
}

epoch=$SOURCE_DATE_EPOCH
mkdir -p "$dir/pool/main"
if [ -n "$previous" ]; then
  [ -f "$previous/dists/$suite/Release" ] || die "$previous holds no dists/$suite/Release"
  previous_epoch=$(release_date "$previous/dists/$suite/Release")
  [ "$epoch" -gt "$previous_epoch" ] || epoch=$((previous_epoch + 1))
  (cd "$previous" && find pool -name '*.deb' -type f) | sort >"$dir/.previous"
  while IFS= read -r file; do
    mkdir -p "$dir/$(dirname "$file")"
    cp -- "$previous/$file" "$dir/$file"
  done <"$dir/.previous"
  rm -f "$dir/.previous"
fi
for deb in "$@"; do
  package=$(dpkg-deb -f "$deb" Package)
  version=$(dpkg-deb -f "$deb" Version)
  arch=$(dpkg-deb -f "$deb" Architecture)
  if [ -z "$package" ] || [ -z "$version" ] || [ -z "$arch" ]; then die "$deb is no Debian package"; fi
  # Debian's pool layout: pool/COMPONENT/INITIAL/SOURCE/NAME_VERSION_ARCH.deb.
  pool=pool/main/$(printf '%.1s' "$package")/$package
  file=$pool/${package}_$(printf '%s' "$version" | sed 's/^[0-9]*://')_$arch.deb
  if [ -e "$dir/$file" ]; then
    # A version is published once: the same bytes again, or a refusal.
    cmp -s -- "$deb" "$dir/$file" ||
      die "$file is already in the repository with other contents; raise the version"
    continue
  fi
  mkdir -p "$dir/$pool"
  cp -- "$deb" "$dir/$file"
done

dists=$dir/dists/$suite
rm -rf "$dists"
for arch in $architectures; do
  index=main/binary-$arch
  mkdir -p "$dists/$index"
  # Every version of every package, sorted by name and version.
  (cd "$dir" && dpkg-scanpackages --multiversion --arch "$arch" pool 2>/dev/null) >"$dists/$index/Packages"
  gzip -9 -n -c "$dists/$index/Packages" >"$dists/$index/Packages.gz"
done

rfc2822() { date -u -d "@$1" '+%a, %d %b %Y %H:%M:%S UTC'; }
{
  printf 'Origin: tarn-info\nLabel: tarn-info\nSuite: %s\nCodename: %s\n' "$suite" "$suite"
  printf 'Date: %s\nValid-Until: %s\n' "$(rfc2822 "$epoch")" "$(rfc2822 $((epoch + valid_days * 86400)))"
  printf 'Architectures: %s\nComponents: main\n' "$architectures"
  printf 'Description: tarn-info releases for Debian 12\nSHA256:\n'
  (cd "$dists" && find main -type f | sort | while IFS= read -r file; do
    printf ' %s %16s %s\n' "$(sha256sum <"$file" | cut -d' ' -f1)" "$(wc -c <"$file" | tr -d ' ')" "$file"
  done)
} >"$dists/Release"

if [ "$key" != --unsigned ]; then
  sh "$(dirname "$0")/sign.sh" apt "$dir" "$key"
fi
