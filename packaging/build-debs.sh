#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds the Debian source package and the binary packages the way Debian
# does, with dpkg-buildpackage from debian/, in a clean Debian 12 root made
# with mmdebstrap (amd64 with arm64 and armhf added as multiarch
# architectures): the source package from the tarball, then each
# architecture's binaries from that source package alone, amd64 natively,
# arm64 and armhf with the cross compilers against the archive's
# libc6-dev:ARCH and libstdc++-12-dev:ARCH. Then asks apt in the root that
# each board package's Built-Using names the glibc and gcc-12 that the
# archive has now for its architecture.
#
# Writes to OUTDIR (which must not exist):
#   tarn-info_V.orig.tar.gz, tarn-info_V-1.debian.tar.xz, tarn-info_V-1.dsc
#   tarn-info_V-1_ARCH.deb (the board package), tarn-info-fleet_V-1_all.deb
#   tarn-info_V-1_ARCH.buildinfo, tarn-info_V-1_ARCH.changes, tarn-info_V-1_source.changes
#   records/ARCH.json   what built each binary (packaging/release/build_record.sh,
#                       run in the root), for the release's SBOM and provenance
#   notices/ARCH/       the static binary's licence notices of each build
# V is the version the tarball builds (its .tarn-release marker).
#
# Usage: build-debs.sh [--tarball TARBALL] OUTDIR [ARCH...]
#   --tarball   a release tarball of scripts/release.sh; without it, one is
#               made of this tree as it is (uncommitted changes included),
#               carrying the version the tree builds
#   ARCH        amd64, arm64, armhf (the default: all three)
# TARN_DEBIAN_ROOT: a tar file of the build root, made there when missing
# or older than 6 hours, else taken from there (one root for a CI run's
# builds); without it the root is made afresh. Either way the check asks
# apt what the archive has at the end of the build, so a root that lags
# the archive fails it.
# Needs root (chroot), mmdebstrap and Debian's archive; with --tarball no
# compiler, else cmake and g++ to learn the tree's version.
set -eu

me='build-debs.sh'
die() {
  printf '%s: %s\n' "$me" "$*" >&2
  exit 1
}
usage="usage: packaging/build-debs.sh [--tarball TARBALL] OUTDIR [ARCH...]"
tarball=
case ${1-} in
  --tarball)
    [ "$#" -ge 2 ] || die "$usage"
    tarball=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    shift 2
    ;;
  -*) die "$usage" ;;
esac
[ "$#" -ge 1 ] || die "$usage"
out=$1
shift
[ "$#" -gt 0 ] || set -- amd64 arm64 armhf
for arch in "$@"; do
  case $arch in amd64 | arm64 | armhf) ;; *) die "unknown architecture $arch (amd64, arm64, armhf)" ;; esac
done
archs=$*
repo=$(cd "$(dirname "$0")/.." && pwd)
[ ! -e "$out" ] || die "$out exists; give a new folder"
[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap, chroot)"
sh "$repo/scripts/install-deps.sh" mmdebstrap >&2 || die "cannot install mmdebstrap"
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/build-debs.XXXXXX")
cleanup() {
  for mount in proc dev; do
    if mountpoint -q "$work/root/$mount" 2>/dev/null; then umount -l "$work/root/$mount"; fi
  done
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The tarball: given, or this tree's as scripts/release.sh packs one.
if [ -z "$tarball" ]; then
  printf '%s: the version this tree builds\n' "$me" >&2
  version=$(cmake -S "$repo" -B "$work/version" -G Ninja -DBUILD_TESTING=OFF -DTARN_INTEGRATIONS=OFF 2>&1 |
    sed -n 's/^-- tarn-info version: //p')
  [ -n "$version" ] || die "cmake did not say which version the tree builds"
  # A tree from a tarball keeps its commit and time.
  marked() { if [ -f "$repo/.tarn-release" ]; then sed -n "s/^$1 //p" "$repo/.tarn-release"; fi; }
  epoch=${SOURCE_DATE_EPOCH:-$(marked epoch)}
  [ -n "$epoch" ] || epoch=$(git -C "$repo" log -1 --format=%ct 2>/dev/null || printf 1704067200)
  commit=$(marked commit)
  [ -n "$commit" ] || commit=$(git -C "$repo" rev-parse HEAD 2>/dev/null || printf none)
  name=tarn-info-$version
  mkdir -p "$work/src/$name"
  if git -C "$repo" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$repo" && git ls-files --cached --others --exclude-standard |
      while IFS= read -r f; do if [ -e "$f" ]; then printf '%s\n' "$f"; fi; done |
      tar --verbatim-files-from -T - -cf -) | tar -xf - -C "$work/src/$name"
  else
    (cd "$repo" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$work/src/$name"
  fi
  printf 'version %s\ncommit %s\nepoch %s\n' "$version" "$commit" "$epoch" >"$work/src/$name/.tarn-release"
  tarball=$work/$name.tar.gz
  tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="@$epoch" --mode=go-w,a+rX,u+w -C "$work/src" "$name" | gzip -9 -n >"$tarball"
fi
[ -f "$tarball" ] || die "no tarball $tarball"
top=$(gzip -dc "$tarball" | tar -tf - | head -n 1 | cut -d/ -f1)
marker=$(gzip -dc "$tarball" | tar -xOf - "$top/.tarn-release" 2>/dev/null) ||
  die "$(basename "$tarball") has no $top/.tarn-release: not a tarball of scripts/release.sh"
version=$(printf '%s\n' "$marker" | sed -n 's/^version //p')
epoch=$(printf '%s\n' "$marker" | sed -n 's/^epoch //p')
[ "$top" = "tarn-info-$version" ] || die "the tarball's folder is $top, its marker names version $version"
debian_version=$version-1

# The root: amd64 with arm64 and armhf, the build dependencies of each, and
# apt's package lists kept for the Built-Using check.
root_tar=${TARN_DEBIAN_ROOT:-$work/root.tar}
if [ -s "$root_tar" ] && [ -z "$(find "$root_tar" -mmin -360)" ]; then
  rm -f -- "$root_tar"
fi
if [ ! -s "$root_tar" ]; then
  printf '%s: a Debian 12 build root (mmdebstrap)\n' "$me" >&2
  mkdir -p -- "$(dirname -- "$root_tar")"
  mmdebstrap --quiet --format=tar --variant=buildd --architectures=amd64,arm64,armhf --skip=cleanup/apt/lists \
    --include=debhelper,cmake,ninja-build,g++-aarch64-linux-gnu,g++-arm-linux-gnueabihf,jq \
    --include=libc6-dev:arm64,libstdc++-12-dev:arm64,libc6-dev:armhf,libstdc++-12-dev:armhf \
    bookworm "$root_tar.part" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main" >"$work/mmdebstrap.log" 2>&1 ||
    die "mmdebstrap failed: $(tail -n 20 "$work/mmdebstrap.log")"
  mv -- "$root_tar.part" "$root_tar"
fi
mkdir "$work/root"
tar -xf "$root_tar" -C "$work/root"
mount -t proc proc "$work/root/proc"
mount --bind /dev "$work/root/dev"
in_root() {
  chroot "$work/root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEB_BUILD_OPTIONS="parallel=$(nproc)" sh -euc "umask 022; $1"
}

# The source package: the tarball as the .orig.tar.gz, debian/changelog made
# from CHANGELOG.md with the package's revision.
printf '%s: source package tarn-info %s\n' "$me" "$debian_version" >&2
mkdir -p "$work/root/build"
cp -- "$tarball" "$work/root/build/tarn-info_$version.orig.tar.gz"
in_root "cd /build && tar -xzf tarn-info_$version.orig.tar.gz && cd tarn-info-$version &&
  cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=debian/changelog -DPACKAGE=tarn-info -DVERSION=$version \
    -DMAINTAINER=\"\$(sed -n 's/^Maintainer: //p' debian/control)\" -DEPOCH=$epoch \
    -P packaging/debian_changelog.cmake &&
  sed -i '1s/^tarn-info ($version) /tarn-info ($debian_version) /' debian/changelog &&
  dpkg-parsechangelog -S Version | grep -qx '$debian_version' &&
  dpkg-buildpackage --build=source --no-sign -d >../source.log 2>&1" ||
  die "the source package failed: $(tail -n 20 "$work/root/build/source.log" 2>/dev/null)"

# Each architecture from the source package alone, in a folder of its own.
for arch in $archs; do
  printf '%s: %s packages\n' "$me" "$arch" >&2
  if [ "$arch" = amd64 ]; then build=binary; else build=any; fi
  in_root "mkdir /build/$arch && cd /build/$arch &&
    dpkg-source --no-check -x ../tarn-info_$debian_version.dsc src >/dev/null && cd src &&
    dpkg-buildpackage --build=$build --host-arch=$arch --no-sign >../build.log 2>&1" ||
    die "the $arch build failed: $(tail -n 30 "$work/root/build/$arch/build.log" 2>/dev/null)"
  in_root "cd /build/$arch/src && sh packaging/release/build_record.sh $arch obj-\$(dpkg-architecture -a$arch -qDEB_HOST_GNU_TYPE 2>/dev/null) >../record.json" ||
    die "cannot record the $arch build's tools"
done

# Built-Using against what apt in the root says the archive has now.
in_root "apt-get update -qq" || die "apt-get update failed in the root"
status=0
for arch in $archs; do
  deb=$work/root/build/$arch/tarn-info_${debian_version}_$arch.deb
  field=$(dpkg-deb -f "$deb" Built-Using)
  for pair in glibc:libc6-dev gcc-12:libstdc++-12-dev; do
    source=${pair%%:*}
    binary=${pair#*:}
    archive=$(in_root "apt-cache policy $binary:$arch" | sed -n 's/^ *Candidate: //p')
    case ", $field," in
      *", $source (= $archive),"*)
        printf '%s: %s links %s %s, the archive'\''s %s:%s\n' "$me" "$arch" "$source" "$archive" "$binary" "$arch" >&2
        ;;
      *)
        printf '%s: %s: Built-Using is "%s", the archive has %s:%s %s\n' "$me" "$arch" "$field" \
          "$binary" "$arch" "$archive" >&2
        status=1
        ;;
    esac
  done
done
[ "$status" -eq 0 ] || die "a package does not link the archive's current C library or C++ runtime"

mkdir -p "$out/records" "$out/notices"
for arch in $archs; do
  cp -- "$work/root/build/$arch"/*.deb "$work/root/build/$arch"/*.buildinfo "$work/root/build/$arch"/*.changes "$out/"
  cp -- "$work/root/build/$arch/record.json" "$out/records/$arch.json"
  cp -R -- "$work/root/build/$arch/src/obj-"*/packaging/notices "$out/notices/$arch"
done
cp -- "$work/root/build/tarn-info_$version.orig.tar.gz" "$work/root/build/tarn-info_$debian_version.dsc" \
  "$work/root/build/tarn-info_$debian_version.debian.tar.xz" "$work/root/build/tarn-info_${debian_version}_source.changes" "$out/"
printf '%s: in %s:\n' "$me" "$out" >&2
(cd "$out" && ls -1) >&2
