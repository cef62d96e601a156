#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Makes a release of the committed tree in OUTDIR:
#   tarn-info-VERSION.tar.gz          the sources, the same bytes wherever and
#                                     whenever they are packed; builds alone
#   tarn-info-VERSION.tar.gz.asc      its detached signature
#   tarn-info_VERSION_ARCH.deb        amd64, arm64, armhf, built from that tarball
#   tarn-info-archive-keyring_VERSION_all.deb   the keys that sign the repository
#   licenses/ARCH/                    the licence notices of each static binary
#   tarn-info-VERSION.cdx.json        CycloneDX 1.6 SBOM, validated against the schema
#   tarn-info-VERSION.provenance.json SLSA v1 provenance (in-toto statement)
#   tarn-info-VERSION.intoto.jsonl    the same, signed (a DSSE envelope)
#   apt/                              apt repository (bookworm, main), signed
#   tarn-info-archive-keyring.asc     the public keys of the keyring package
#   SHA256SUMS, SHA256SUMS.asc        checksums of every file but the
#                                     signatures, and their signature
# The key is TARN_SIGNING_KEY (a fingerprint, say) in the caller's GnuPG
# home. --unsigned makes no signature at all, for signing elsewhere with
# packaging/release/sign.sh (the keys of the keyring package then come from
# TARN_ARCHIVE_KEYRING, an armoured file of public keys; it is also how a
# signed release ships a new key beside the current one).
# --previous PREV names the published repository the release follows (its
# dists/ and pool/): its packages stay in the new one and its Date goes only
# forward (packaging/release/apt_repo.sh). The repository's Date is the
# commit's time, or TARN_RELEASE_DATE (seconds since 1970) when later;
# release.sh refuses a repository that would expire within 30 days unless
# TARN_RELEASE_DATE is set (which a rebuild from the provenance sets).
# Everything is made in a folder beside OUTDIR and renamed to OUTDIR at the
# end, so a failed run leaves no OUTDIR. The locale, the umask and the
# maintainer's git settings do not change a byte: the release runs in the C
# locale with umask 022, and the tarball must hold the commit's blobs.
# Usage: scripts/release.sh [--unsigned] [--previous PREV] OUTDIR
set -eu
export LC_ALL=C
unset LANGUAGE
umask 022

me=release.sh
die() {
  printf '%s: %s\n' "$me" "$*" >&2
  exit 1
}

unsigned=no
previous=
usage="usage: scripts/release.sh [--unsigned] [--previous PREV] OUTDIR"
while [ "$#" -gt 1 ]; do
  case $1 in
    --unsigned) unsigned=yes && shift ;;
    --previous) previous=$2 && shift 2 ;;
    *) die "unknown option $1 ($usage)" ;;
  esac
done
[ "$#" -eq 1 ] || die "$usage"
case $1 in -*) die "$usage" ;; esac
if [ -n "$previous" ]; then
  [ -f "$previous/dists/bookworm/Release" ] || die "$previous is no published repository (no dists/bookworm/Release)"
  previous=$(cd "$previous" && pwd)
fi
keyring_keys=${TARN_ARCHIVE_KEYRING:-}
if [ -n "$keyring_keys" ]; then
  [ -f "$keyring_keys" ] || die "TARN_ARCHIVE_KEYRING: $keyring_keys does not exist"
  keyring_keys=$(cd "$(dirname "$keyring_keys")" && pwd)/$(basename "$keyring_keys")
fi
release_date=${TARN_RELEASE_DATE:-}
case $release_date in *[!0-9]*) die "TARN_RELEASE_DATE is not a number of seconds: $release_date" ;; esac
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
  dpkg-dev file jq python3-jsonschema gnupg mmdebstrap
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
# No line-end conversion of the maintainer's settings (core.autocrlf,
# core.eol) goes into the archive; and whatever else might (an attributes
# file of theirs) makes a tree that is not the commit's, which is refused.
git -C "$root" -c core.autocrlf=false -c core.eol=lf archive --format=tar HEAD | tar -xf - -C "$work/src/$name"
git -C "$root" ls-tree -r --format='%(objectmode) %(objectname)	%(path)' HEAD | grep -v '^120000 ' |
  cut -d' ' -f2- >"$work/blobs"
cut -f2- "$work/blobs" | sed "s|^|$work/src/$name/|" | git hash-object --no-filters --stdin-paths >"$work/hashes" ||
  die "the archive of HEAD lacks files of the commit"
cut -f1 "$work/blobs" | cmp -s - "$work/hashes" ||
  die "the archive of HEAD differs from the commit's files (line ends or export attributes of your git settings?): $(cut -f1 "$work/blobs" | paste - "$work/hashes" "$work/blobs" | awk '$1 != $2 { print $4; exit }')"
printf 'version %s\ncommit %s\nepoch %s\n' "$version" "$commit" "$epoch" >"$work/src/$name/.tarn-release"
tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime="@$epoch" --mode=go-w,a+rX,u+w -C "$work/src" "$name" |
  gzip -9 -n >"$stage/$name.tar.gz"

# The packages, from the tarball alone: the source package and the board
# and server packages, built with dpkg-buildpackage in a clean Debian 12
# root (packaging/build-debs.sh), with the record of what built each
# binary and its licence notices.
printf '%s: Debian packages\n' "$me" >&2
sh "$root/packaging/build-debs.sh" --tarball "$stage/$name.tar.gz" "$work/debs" >"$work/debs.log" 2>&1 || {
  tail -n 30 "$work/debs.log" >&2
  die "the release build failed (its log's end is above)"
}
cp "$work/debs"/*.deb "$work/debs"/*.dsc "$work/debs"/*.debian.tar.xz "$work/debs"/*.orig.tar.gz "$stage/"
cp -R "$work/debs/records" "$work/records"
cp -R "$work/debs/notices" "$stage/licenses"
for deb in "$stage"/*.deb; do
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] ||
    die "$(basename "$deb") is version $(dpkg-deb -f "$deb" Version), not the release $version-1"
done

board_deb=$stage/tarn-info_${version}-1_amd64.deb
homepage=$(dpkg-deb -f "$board_deb" Homepage)
bugs=$(dpkg-deb -f "$board_deb" Bugs)
maintainer=$(dpkg-deb -f "$board_deb" Maintainer)

printf '%s: archive keyring package\n' "$me" >&2
if [ -n "$keyring_keys" ]; then
  cp -- "$keyring_keys" "$stage/tarn-info-archive-keyring.asc"
elif [ "$unsigned" = no ]; then
  gpg --batch --armor --export -- "$key" >"$stage/tarn-info-archive-keyring.asc"
fi
if [ -f "$stage/tarn-info-archive-keyring.asc" ]; then
  sh "$root/packaging/release/keyring_package.sh" "$version" "$stage/tarn-info-archive-keyring.asc" "$maintainer" "$stage"
else
  printf '%s: --unsigned without TARN_ARCHIVE_KEYRING: no archive keyring package\n' "$me" >&2
fi

printf '%s: SBOM\n' "$me" >&2
set -- "$stage"/*.deb
sh "$root/packaging/release/sbom.sh" "$version" "$epoch" "$homepage" "$bugs" "$stage/$name.tar.gz" \
  "$work/records" "$@" >"$stage/$name.cdx.json"
sh "$root/packaging/release/sbom_validate.sh" "$stage/$name.cdx.json" >&2 ||
  die "the SBOM is not valid CycloneDX 1.6"

printf '%s: apt repository\n' "$me" >&2
repo_epoch=$epoch
if [ -n "$release_date" ] && [ "$release_date" -gt "$repo_epoch" ]; then repo_epoch=$release_date; fi
SOURCE_DATE_EPOCH=$repo_epoch sh "$root/packaging/release/apt_repo.sh" ${previous:+--previous "$previous"} \
  "$stage/apt" --unsigned "$@"
repo_date=$(date -u -d "$(sed -n 's/^Date: //p' "$stage/apt/dists/bookworm/Release")" +%s)
until=$(date -u -d "$(sed -n 's/^Valid-Until: //p' "$stage/apt/dists/bookworm/Release")" +%s)
if [ -z "$release_date" ] && [ "$until" -lt $(($(date +%s) + 30 * 86400)) ]; then
  die "the repository, dated by the commit, would be valid only until $(date -u -d "@$until"); date it with TARN_RELEASE_DATE=$(date +%s)"
fi

printf '%s: provenance\n' "$me" >&2
sh "$root/packaging/release/provenance.sh" "$version" "$commit" "$epoch" "$repo_date" "$homepage" "$work/records" \
  "${previous:+$previous/dists/bookworm/Release}" "$stage" >"$work/provenance.json"
mv -- "$work/provenance.json" "$stage/$name.provenance.json"

# Every file but the signatures, which gpg and apt check with the key: so
# two runs give the same SHA256SUMS, though not the same signatures.
(cd "$stage" && find . -type f ! -name InRelease ! -name Release.gpg ! -name SHA256SUMS.asc ! -name '*.tar.gz.asc' ! -name '*.intoto.jsonl' |
  sed 's|^\./||' | LC_ALL=C sort |
  while IFS= read -r file; do sha256sum -- "$file"; done >"$work/SHA256SUMS")
mv -- "$work/SHA256SUMS" "$stage/SHA256SUMS"
if [ "$unsigned" = no ]; then
  sh "$root/packaging/release/sign.sh" release "$stage" "$key"
fi

mv -- "$stage" "$out"
printf '%s: release %s in %s%s\n' "$me" "$version" "$out" \
  "$([ "$unsigned" = yes ] && printf ' (UNSIGNED)')" >&2
(cd "$out" && LC_ALL=C find . -maxdepth 1 ! -name . | sed 's|^\./||' | LC_ALL=C sort) >&2
