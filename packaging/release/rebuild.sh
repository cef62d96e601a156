#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Rebuilds one architecture's package of a release from its tarball alone,
# in a fresh Debian 12 root (mmdebstrap) holding exactly the package
# versions its provenance names for that architecture (compiler, binutils,
# CMake, Ninja, dpkg, the libraries linked in), and compares the result with
# the released package byte for byte. Exit status 1 when they differ.
# Usage: rebuild.sh RELEASE_DIR ARCH [MIRROR]
#   RELEASE_DIR: a release folder (the tarball, the packages and
#   tarn-info-VERSION.provenance.json, checked first against its signature
#   when tarn-info-VERSION.intoto.jsonl and the key are there)
# Needs mmdebstrap, jq, root (for the chroot).
set -eu
export LC_ALL=C
umask 022

die() {
  printf 'rebuild.sh: %s\n' "$*" >&2
  exit 1
}
[ "$#" -ge 2 ] || die "usage: rebuild.sh RELEASE_DIR ARCH [MIRROR]"
rel=$1 arch=$2 mirror=${3:-http://deb.debian.org/debian}
statement=$(find "$rel" -maxdepth 1 -name 'tarn-info-*.provenance.json' | head -n1)
[ -f "$statement" ] || die "$rel holds no provenance statement"
version=$(jq -r .predicate.buildDefinition.externalParameters.version "$statement")
if [ -f "$rel/tarn-info-$version.intoto.jsonl" ] && [ -f "$rel/tarn-info-archive-keyring.asc" ]; then
  sh "$(dirname "$0")/provenance_verify.sh" "$rel/tarn-info-$version.intoto.jsonl" \
    "$rel/tarn-info-archive-keyring.asc" | cmp -s - "$statement" ||
    die "$statement is not what the signed envelope holds"
fi
case $arch in
  amd64) preset=release ;;
  arm64 | armhf) preset=release-$arch ;;
  *) die "no release preset for $arch" ;;
esac
tarball=$rel/tarn-info-$version.tar.gz
deb=$rel/tarn-info_${version}_$arch.deb
if [ ! -f "$tarball" ] || [ ! -f "$deb" ]; then die "$rel lacks the tarball or the $arch package"; fi
# The tarball's digest as the provenance records it.
want=$(jq -r --arg n "${tarball##*/}" '.subject[] | select(.name == $n) | .digest.sha256' "$statement")
[ "$(sha256sum <"$tarball" | cut -d' ' -f1)" = "$want" ] || die "$tarball is not the one the provenance names"

# name=version of every package the provenance names for ARCH; the cross
# toolchain packages are the build machine's (amd64).
packages=$(jq -r --arg a "$arch" '.predicate.buildDefinition.resolvedDependencies[]
  | select(.annotations.target == $a) | .uri | capture("^pkg:deb/debian/(?<n>[^@]+)@(?<v>[^?]+)")
  | "\(.n)=\(.v | @text | gsub("%2B"; "+") | gsub("%7E"; "~") | gsub("%3A"; ":"))"' "$statement" | sort -u)
[ -n "$packages" ] || die "$statement names no package for $arch"
# A version the archive no longer has (the build machine lagged behind it)
# cannot be installed: the rebuild stops, unless the package is named in
# TARN_REBUILD_ANY_VERSION (space-separated), whose archive version is then
# taken instead, and said.
wanted=
for package in $packages; do
  if apt-cache madison "${package%%=*}" | awk -F' *[|] *' -v v="${package#*=}" '$2 == v { found = 1 } END { exit !found }'; then
    wanted="$wanted $package"
    continue
  fi
  case " ${TARN_REBUILD_ANY_VERSION:-} " in
    *" ${package%%=*} "*)
      printf 'rebuild.sh: the archive has no %s; taking its %s instead\n' "$package" "${package%%=*}" >&2
      wanted="$wanted ${package%%=*}"
      ;;
    *) die "the archive has no $package any more (TARN_REBUILD_ANY_VERSION=${package%%=*} takes its own)" ;;
  esac
done
packages=$wanted

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-rebuild.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
# g++ and gzip: the unversioned driver links (c++) and the manual page's
# compressor, which change no byte of the output.
# The point release's archive first: with the security archive beside it the
# root starts from its newer C library, which the named older one cannot
# replace; the security archive only when a version named is there alone.
# shellcheck disable=SC2086 # the list is meant to split into words
include=$(printf '%s\n' g++ gzip $packages | paste -sd,)
mmdebstrap --quiet --variant=apt --include="$include" bookworm "$tmp/root" "deb $mirror bookworm main" 2>"$tmp/log" || {
  rm -rf "$tmp/root"
  mmdebstrap --quiet --variant=apt --include="$include" bookworm "$tmp/root" "deb $mirror bookworm main" \
    "deb $mirror-security bookworm-security main" 2>>"$tmp/log"
} || {
  tail -n 5 "$tmp/log" >&2
  die "cannot make a root with the provenance's packages"
}
mkdir -p "$tmp/root/build"
gzip -dc "$tarball" | tar -xf - -C "$tmp/root/build"
chroot "$tmp/root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C sh -euc '
  cd /build/tarn-info-'"$version"'
  cmake --preset '"$preset"' >/build/log 2>&1 && cmake --build --preset '"$preset"' >>/build/log 2>&1 &&
    cd build/'"$preset"' && umask 022 && cpack >>/build/log 2>&1' || {
  tail -n 20 "$tmp/root/build/log" >&2
  die "the build in the fresh root failed"
}
set -- "$tmp/root/build/tarn-info-$version/build/$preset"/tarn-info_*.deb
if cmp -s -- "$1" "$deb"; then
  printf 'rebuild.sh: %s rebuilt in a fresh root from the provenance: the same bytes\n' "${deb##*/}"
else
  printf 'rebuild.sh: %s rebuilt in a fresh root differs from the release\n' "${deb##*/}" >&2
  exit 1
fi
