#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Makes a release of the committed tree in OUTDIR:
#   tarn-info-VERSION.tar.gz          the sources, the same bytes wherever and
#                                     whenever they are packed; builds alone
#   tarn-info_VERSION-1_ARCH.deb      amd64, arm64, armhf, built from that tarball
#   tarn-info-fleet_VERSION-1_all.deb the server package
#   tarn-info_VERSION-1.dsc, .debian.tar.xz, tarn-info_VERSION.orig.tar.gz
#                                     the source package (packaging/build-debs.sh)
#   tarn-info-VERSION.cdx.json        CycloneDX 1.6 SBOM, validated against the schema
#   apt/                              apt repository (bookworm, main), signed
#   tarn-info-archive-keyring.asc     the public key that signs it all
#   SHA256SUMS, SHA256SUMS.asc        checksums of every other file but apt's
#                                     signatures, and their signature
# The key is TARN_SIGNING_KEY (a fingerprint, say) in the caller's GnuPG
# home; --unsigned makes no signature at all (and an apt repository that apt
# accepts only as [trusted=yes]). Everything is made in a folder beside
# OUTDIR and renamed to OUTDIR at the end, so a failed run leaves no OUTDIR.
# Usage: scripts/release.sh [--unsigned] OUTDIR
set -eu

me=release.sh
die() {
  printf '%s: %s\n' "$me" "$*" >&2
  exit 1
}

unsigned=no
case ${1-} in
  --unsigned) unsigned=yes && shift ;;
  -*) die "unknown option $1 (usage: scripts/release.sh [--unsigned] OUTDIR)" ;;
esac
[ "$#" -eq 1 ] || die "usage: scripts/release.sh [--unsigned] OUTDIR"
out=$1
root=$(cd "$(dirname "$0")/.." && pwd)

# What is released is the commit, so the tree must be that commit.
command -v git >/dev/null 2>&1 || die "git is not installed (sh scripts/install-deps.sh git)"
git -C "$root" rev-parse --verify -q HEAD >/dev/null || die "$root is not a git checkout with a commit"
dirty=$(git -C "$root" status --porcelain --untracked-files=normal)
[ -z "$dirty" ] || die "the tree has uncommitted changes; commit or stash them first:
$dirty"

version=$(sh "$root/packaging/project_version.sh" "$root")
# Its CHANGELOG.md section, and nothing waiting under Unreleased.
grep -Eq "^## \\[?$(printf '%s' "$version" | sed 's/\./\\./g')\\]? - [0-9]{4}-[0-9]{2}-[0-9]{2}\$" "$root/CHANGELOG.md" ||
  die "CHANGELOG.md has no section '## [$version] - YYYY-MM-DD' for version $version"
pending=$(awk '/^## / { on = ($0 ~ /^## \[?Unreleased\]?$/); next } on && /^[-*] /' "$root/CHANGELOG.md")
[ -z "$pending" ] || die "CHANGELOG.md lists changes under Unreleased; move them into $version's section, or raise the version:
$pending"

if [ "$unsigned" = yes ]; then
  key=--unsigned
  printf '%s: --unsigned: no signature on SHA256SUMS or the apt repository\n' "$me" >&2
else
  key=${TARN_SIGNING_KEY:-}
  [ -n "$key" ] || die "TARN_SIGNING_KEY names no key (a fingerprint in your GnuPG home); or --unsigned"
  command -v gpg >/dev/null 2>&1 || die "gpg is not installed (sh scripts/install-deps.sh gnupg)"
  gpg --batch --list-secret-keys -- "$key" >/dev/null 2>&1 ||
    die "no secret key '$key' in ${GNUPGHOME:-$HOME/.gnupg} (TARN_SIGNING_KEY)"
fi

[ ! -e "$out" ] || die "$out exists; give a new folder"
parent=$(dirname "$out")
[ -d "$parent" ] || die "$parent does not exist"

sh "$root/scripts/install-deps.sh" build g++-aarch64-linux-gnu g++-arm-linux-gnueabihf gzip tar \
  dpkg-dev file jq python3-jsonschema reprepro gnupg mmdebstrap
# Any npm will do for fetching the schema; Debian's where there is none.
command -v npm >/dev/null 2>&1 || sh "$root/scripts/install-deps.sh" npm

work=$(mktemp -d "$parent/.tarn-release.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
trap 'exit 1' INT TERM HUP
stage=$work/out
mkdir -p "$stage"

epoch=$(git -C "$root" log -1 --format=%ct)
commit=$(git -C "$root" rev-parse HEAD)
export SOURCE_DATE_EPOCH="$epoch"
name=tarn-info-$version

printf '%s: %s from commit %s\n' "$me" "$name" "$commit" >&2
# The tarball: the commit's files and the marker that makes a build of them
# the release, in name order, owned by 0:0, dated by the commit, with
# modes that do not depend on the umask, compressed without name or time.
mkdir -p "$work/src/$name"
git -C "$root" archive --format=tar HEAD | tar -xf - -C "$work/src/$name"
printf 'version %s\ncommit %s\nepoch %s\n' "$version" "$commit" "$epoch" >"$work/src/$name/.tarn-release"
tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime="@$epoch" --mode=go-w,a+rX,u+w -C "$work/src" "$name" |
  gzip -9 -n >"$stage/$name.tar.gz"

# The packages, from the tarball alone: the source package and the board
# and server packages, built with dpkg-buildpackage in a clean Debian 12 root.
printf '%s: Debian packages\n' "$me" >&2
sh "$root/packaging/build-debs.sh" --tarball "$stage/$name.tar.gz" "$work/debs" >"$work/debs.log" 2>&1 || {
  tail -n 30 "$work/debs.log" >&2
  die "the release build failed (its log's end is above)"
}
cp "$work/debs"/*.deb "$work/debs"/*.dsc "$work/debs"/*.debian.tar.xz "$work/debs"/*.orig.tar.gz "$stage/"
for deb in "$stage"/*.deb; do
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] ||
    die "$(basename "$deb") is version $(dpkg-deb -f "$deb" Version), not the release $version-1"
done

printf '%s: SBOM\n' "$me" >&2
homepage=$(dpkg-deb -f "$stage/tarn-info_${version}-1_amd64.deb" Homepage)
bugs=$(dpkg-deb -f "$stage/tarn-info_${version}-1_amd64.deb" Bugs)
sh "$root/packaging/release/sbom.sh" "$version" "$epoch" "$homepage" "$bugs" "$stage/$name.tar.gz" \
  "$stage"/tarn-info_*.deb >"$stage/$name.cdx.json"
sh "$root/packaging/release/sbom_validate.sh" "$stage/$name.cdx.json" >&2 ||
  die "the SBOM is not valid CycloneDX 1.6"

printf '%s: apt repository\n' "$me" >&2
sh "$root/packaging/release/apt_repo.sh" "$stage/apt" "$key" "$stage"/tarn-info_*.deb "$stage"/tarn-info-fleet_*.deb
if [ "$unsigned" = no ]; then
  gpg --batch --armor --export -- "$key" >"$stage/tarn-info-archive-keyring.asc"
fi

# Every file but the signatures, which gpg and apt check with the key: so
# two runs give the same SHA256SUMS, though not the same signatures.
(cd "$stage" && find . -type f ! -name InRelease ! -name Release.gpg | sed 's|^\./||' | LC_ALL=C sort |
  while IFS= read -r file; do sha256sum -- "$file"; done >"$work/SHA256SUMS")
mv -- "$work/SHA256SUMS" "$stage/SHA256SUMS"
if [ "$unsigned" = no ]; then
  gpg --batch --yes --quiet --local-user "$key" --armor --detach-sign \
    --output "$stage/SHA256SUMS.asc" "$stage/SHA256SUMS"
fi

mv -- "$stage" "$out"
printf '%s: release %s in %s%s\n' "$me" "$version" "$out" \
  "$([ "$unsigned" = yes ] && printf ' (UNSIGNED)')" >&2
(cd "$out" && LC_ALL=C find . -maxdepth 1 ! -name . | sed 's|^\./||' | LC_ALL=C sort) >&2
