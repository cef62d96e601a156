#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Rebuilds one architecture's packages of a release from its tarball alone,
# as the release built them (packaging/build-debs.sh: dpkg-buildpackage in a
# clean Debian 12 root), checks that the root held the package versions the
# provenance names for that architecture (compiler, binutils, CMake, Ninja,
# dpkg, the libraries linked in), and compares the packages with the
# released ones byte for byte. Exit status 1 when they differ; when the
# archive has moved on since the release (a version the provenance names is
# gone), it says which, since the same bytes cannot then be expected.
# Usage: rebuild.sh RELEASE_DIR ARCH
#   RELEASE_DIR: a release folder (the tarball, the packages and
#   tarn-info-VERSION.provenance.json, checked first against its signature
#   when tarn-info-VERSION.intoto.jsonl and the key are there)
# TARN_DEBIAN_ROOT as build-debs.sh takes it. Needs root, mmdebstrap, jq.
# shellcheck source=packaging/release/common.sh
. "$(dirname -- "$0")/common.sh"

[ "$#" -eq 2 ] || die "usage: rebuild.sh RELEASE_DIR ARCH"
rel=$1 arch=$2
statement=$(find "$rel" -maxdepth 1 -name 'tarn-info-*.provenance.json' | head -n1)
[ -f "$statement" ] || die "$rel holds no provenance statement"
version=$(jq -r .predicate.buildDefinition.externalParameters.version "$statement")
if [ -f "$rel/tarn-info-$version.intoto.jsonl" ] && [ -f "$rel/tarn-info-archive-keyring.asc" ]; then
  sh "$(dirname "$0")/provenance_verify.sh" "$rel/tarn-info-$version.intoto.jsonl" \
    "$rel/tarn-info-archive-keyring.asc" | cmp -s - "$statement" ||
    die "$statement is not what the signed envelope holds"
fi
case $arch in amd64 | arm64 | armhf) ;; *) die "unknown architecture $arch" ;; esac
tarball=$rel/tarn-info-$version.tar.gz
[ -f "$tarball" ] || die "$rel lacks the tarball"
# The tarball's digest as the provenance records it.
want=$(jq -r --arg n "${tarball##*/}" '.subject[] | select(.name == $n) | .digest.sha256' "$statement")
[ "$(sha256sum <"$tarball" | cut -d' ' -f1)" = "$want" ] || die "$tarball is not the one the provenance names"

# name=version of every package the provenance names for ARCH.
named() {
  jq -r --arg a "$arch" '.predicate.buildDefinition.resolvedDependencies[]
    | select(.annotations.target == $a) | .uri | capture("^pkg:deb/debian/(?<n>[^@]+)@(?<v>[^?]+)")
    | "\(.n)=\(.v | gsub("%2B"; "+") | gsub("%7E"; "~") | gsub("%3A"; ":"))"' "$1" | sort -u
}
named "$statement" >"${TMPDIR:-/tmp}/.tarn-rebuild-named.$$"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-rebuild.XXXXXX")
mv "${TMPDIR:-/tmp}/.tarn-rebuild-named.$$" "$tmp/named"
trap 'rm -rf -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
[ -s "$tmp/named" ] || die "$statement names no package for $arch"

sh "$(dirname "$0")/../build-debs.sh" --tarball "$tarball" "$tmp/out" "$arch" >"$tmp/build.log" 2>&1 || {
  tail -n 20 "$tmp/build.log" >&2
  die "the rebuild failed"
}
# The versions the rebuild's root held, in the provenance's own form.
jq -n --slurpfile r "$tmp/out/records/$arch.json" '{predicate: {buildDefinition: {resolvedDependencies:
  [$r[0] | .architecture as $a | (.tools[], .linked[])
    | {uri: ("pkg:deb/debian/" + .package + "@" + (.version | @uri) + "?arch=" + .architecture),
       annotations: {target: $a}}]}}}' >"$tmp/rebuilt.json"
named "$tmp/rebuilt.json" >"$tmp/held"
if ! cmp -s "$tmp/named" "$tmp/held"; then
  printf 'rebuild.sh: the root held other versions than the provenance names (the archive moved on?):\n' >&2
  diff "$tmp/named" "$tmp/held" | sed -n 's/^[<>] /  /p' >&2
  exit 1
fi
status=0
for built in "$tmp/out"/*.deb; do
  released=$rel/${built##*/}
  if cmp -s -- "$built" "$released"; then
    printf 'rebuild.sh: %s rebuilt from the provenance: the same bytes\n' "${built##*/}"
  else
    printf 'rebuild.sh: %s rebuilt differs from the release%s\n' "${built##*/}" \
      "$([ -f "$released" ] || printf ' (which has no such file)')" >&2
    status=1
  fi
done
exit "$status"
