#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The Buildroot package and the Yocto recipe in the real build systems,
# offline, from the snapshots in ../shared/build-systems:
# - Buildroot: check-package; builds of tarn-info with Debian's cross
#   compilers as a custom external toolchain, for aarch64 from a local git
#   site with the release tag (the archive's hash added as a maintainer adds
#   it, then checked on a fresh download) and without systemd, for armhf with
#   TARN_INFO_OVERRIDE_SRCDIR and systemd as init, and one without the
#   integrations; each binary run under qemu-user on the sample, and the
#   files each build installed compared with what the tree installs with the
#   same options.
# - oe-core scarthgap and wrynose with their bitbake, as an unprivileged
#   user: parse, the skip message with the variables unset, the variables of
#   bitbake -e, do_unpack and do_populate_lic.
# The builds and the parses are independent, so they run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
snapshots=$root/../shared/build-systems
if [[ ! -f $snapshots/SHA256SUMS ]]; then
  printf 'recipes: no %s, so the recipes are not tried in Buildroot and bitbake\n' "$snapshots"
  exit 0
fi

sh scripts/install-deps.sh build g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user \
  git make rsync bc cpio unzip wget file patch perl bzip2 xz-utils patchelf pkgconf \
  python3-magic flake8 \
  python3 gawk diffstat chrpath lz4 zstd locales cpio
# oe-core's host check wants an en_US.UTF-8 locale.
if ! locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
  sed -i 's/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  locale-gen >/dev/null
fi
# Buildroot and bitbake want the system's tools, not those of a user's
# Python or tool manager earlier in PATH.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
export LC_ALL=C.UTF-8

cache=$root/build/recipes
mkdir -p "$cache"
started=$SECONDS
phase() { printf -- '--- %s (at %d s)\n' "$1" "$((SECONDS - started))"; }

# --- the snapshots, checked, unpacked once into the cache -------------------
phase "snapshots"
(cd "$snapshots" && sha256sum --quiet -c SHA256SUMS)
while read -r sum file; do
  name=${file%.tar.xz}
  if [[ ! -f $cache/$name/.unpacked-$sum ]]; then
    rm -rf "${cache:?}/$name"
    mkdir -p "$cache/$name"
    tar -xJf "$snapshots/$file" -C "$cache/$name" --strip-components=1
    touch "$cache/$name/.unpacked-$sum"
  fi
done <"$snapshots/SHA256SUMS"

work=$cache/run
rm -rf "$work"
mkdir -p "$work"

# The sources as a release carries them: the working tree without history
# or build folders.
phase "sources and the local git site"
src=$work/src
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [[ -e $f ]] && printf '%s\0' "$f"
done | tar --null -cf - -T - | tar -xf - -C "$src"
version=$(sh packaging/project_version.sh "$root")
# The project's repository as both build systems fetch it: branch main, the
# release tag. The commit's date is that of the tree's last commit, so the
# archive Buildroot makes of it is the same on every run of one commit.
repo=$work/tarn-info.git
(
  cd "$src"
  export GIT_AUTHOR_NAME=CI GIT_AUTHOR_EMAIL=ci@example.org GIT_COMMITTER_NAME=CI GIT_COMMITTER_EMAIL=ci@example.org
  GIT_AUTHOR_DATE=$(git -C "$root" log -1 --format=%cI 2>/dev/null || printf '2026-01-01T00:00:00Z')
  export GIT_AUTHOR_DATE GIT_COMMITTER_DATE=$GIT_AUTHOR_DATE
  git init -q -b main .
  git add -A
  git commit -q -m "tarn-info $version"
  git tag "$version"
  git clone -q --bare . "$repo"
  rm -rf .git
)
srcrev=$(git -C "$repo" rev-parse "$version^{commit}")

# --- the tree's own installation, the reference for the file lists --------
# Installed three times from one native build: with every part (what a
# system with systemd gets), without the units, without the integrations.
native_install() {
  local build=$work/native
  cmake -S "$src" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$build"
  local variant options
  for variant in full no-units plain; do
    case $variant in
      full) options=(-DTARN_INTEGRATIONS=ON -DTARN_SYSTEMD_UNITS=ON) ;;
      no-units) options=(-DTARN_INTEGRATIONS=ON -DTARN_SYSTEMD_UNITS=OFF) ;;
      plain) options=(-DTARN_INTEGRATIONS=OFF) ;;
    esac
    cmake "${options[@]}" "$build" >/dev/null
    DESTDIR=$build/$variant cmake --install "$build" >/dev/null
    (cd "$build/$variant" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$work/installs-$variant.txt"
  done
}

# --- Buildroot ---------------------------------------------------------------
br=$cache/buildroot-2026.02.3
br_setup() {
  rm -rf "$br/package/tarn-info"
  cp -r packaging/buildroot/tarn-info "$br/package/"
  grep -q 'package/tarn-info/Config.in' "$br/package/Config.in" ||
    sed -i 's|^\tsource "package/tio/Config.in"|\tsource "package/tarn-info/Config.in"\n&|' "$br/package/Config.in"
  grep -q 'package/tarn-info/Config.in' "$br/package/Config.in"
  # Debian's cross compilers as Buildroot's external toolchains: the tools,
  # the compiler drivers through packaging/buildroot/testing/compiler-driver,
  # and a sysroot-shaped copy of /usr/TRIPLET. Its usr/TRIPLET/include and
  # lib lead back to usr, where the linker scripts and the C++ headers look.
  local triplet tool
  for triplet in aarch64-linux-gnu arm-linux-gnueabihf; do
    local tc=$work/toolchain-$triplet
    mkdir -p "$tc/bin" "$tc/sysroot/usr"
    for tool in /usr/bin/"$triplet"-*; do
      ln -s "$tool" "$tc/bin/"
    done
    for tool in gcc g++; do
      ln -sf "$root/packaging/buildroot/testing/compiler-driver" "$tc/bin/$triplet-$tool"
    done
    cp -a "/usr/$triplet/include" "$tc/sysroot/usr/include"
    cp -a "/usr/$triplet/lib" "$tc/sysroot/usr/lib"
    # Buildroot looks for the dynamic loader in the sysroot's lib/.
    mkdir "$tc/sysroot/lib"
    cp -a "/usr/$triplet/lib"/ld-linux*.so.* "$tc/sysroot/lib/"
    mkdir "$tc/sysroot/usr/$triplet"
    ln -s ../include ../lib "$tc/sysroot/usr/$triplet/"
  done
  # Stand-ins for the host packages Buildroot would build from downloads.
  for tool in pkgconf patchelf tar; do
    mkdir -p "$work/stand-ins/host-$tool"
    ln -s "$root/packaging/buildroot/testing/host-tool-configure" "$work/stand-ins/host-$tool/configure"
  done
}

# br_job ARCH git|override none|systemd|plain: one Buildroot configuration
# in its own output folder, then `make tarn-info`.
br_job() {
  local arch=$1 source=$2 init=$3
  local name=br-$arch-$source-$init
  local out=$work/$name
  mkdir -p "$out"
  {
    case $arch in
      aarch64)
        printf 'BR2_aarch64=y\n'
        triplet=aarch64-linux-gnu
        ;;
      armhf)
        # Debian's armhf: ARMv7-A, Thumb-2, VFPv3-D16, hard float.
        printf 'BR2_arm=y\nBR2_cortex_a9=y\nBR2_ARM_EABIHF=y\nBR2_ARM_FPU_VFPV3D16=y\nBR2_ARM_INSTRUCTIONS_THUMB2=y\n'
        triplet=arm-linux-gnueabihf
        ;;
    esac
    printf 'BR2_TOOLCHAIN_EXTERNAL=y\nBR2_TOOLCHAIN_EXTERNAL_CUSTOM=y\nBR2_TOOLCHAIN_EXTERNAL_PREINSTALLED=y\n'
    printf 'BR2_TOOLCHAIN_EXTERNAL_PATH="%s"\n' "$work/toolchain-$triplet"
    printf 'BR2_TOOLCHAIN_EXTERNAL_CUSTOM_PREFIX="%s"\n' "$triplet"
    printf 'BR2_TOOLCHAIN_EXTERNAL_GCC_12=y\nBR2_TOOLCHAIN_EXTERNAL_HEADERS_6_1=y\n'
    printf 'BR2_TOOLCHAIN_EXTERNAL_CUSTOM_GLIBC=y\nBR2_TOOLCHAIN_EXTERNAL_CXX=y\nBR2_TOOLCHAIN_EXTERNAL_OPENMP=y\n# BR2_TOOLCHAIN_EXTERNAL_INET_RPC is not set\n'
    printf '# BR2_PACKAGE_BUSYBOX is not set\n# BR2_TARGET_ROOTFS_TAR is not set\n'
    printf 'BR2_BACKUP_SITE=""\nBR2_DL_DIR="%s"\n' "$out/dl"
    printf 'BR2_PACKAGE_OVERRIDE_FILE="%s"\n' "$out/local.mk"
    printf 'BR2_PACKAGE_TARN_INFO=y\n'
    case $init in
      none) printf 'BR2_INIT_NONE=y\nBR2_SYSTEM_BIN_SH_BASH=y\nBR2_PACKAGE_TARN_INFO_INTEGRATIONS=y\n' ;;
      systemd) printf 'BR2_INIT_SYSTEMD=y\nBR2_SYSTEM_BIN_SH_BASH=y\nBR2_PACKAGE_TARN_INFO_INTEGRATIONS=y\n' ;;
      plain) printf 'BR2_INIT_NONE=y\nBR2_SYSTEM_BIN_SH_NONE=y\n' ;;
    esac
    case $source in
      git) printf 'BR2_PACKAGE_TARN_INFO_SITE="file://%s"\n' "$repo" ;;
      # The site is still needed, and never fetched from.
      override) printf 'BR2_PACKAGE_TARN_INFO_SITE="file://%s"\n' "$out/no-such-repository" ;;
    esac
  } >"$out/tarn.defconfig"
  {
    printf 'HOST_PKGCONF_OVERRIDE_SRCDIR = %s\n' "$work/stand-ins/host-pkgconf"
    printf 'HOST_PATCHELF_OVERRIDE_SRCDIR = %s\n' "$work/stand-ins/host-patchelf"
    printf 'HOST_TAR_OVERRIDE_SRCDIR = %s\n' "$work/stand-ins/host-tar"
    [[ $source != override ]] || printf 'TARN_INFO_OVERRIDE_SRCDIR = %s\n' "$src"
  } >"$out/local.mk"
  local make=(make -C "$br" O="$out")
  "${make[@]}" BR2_DEFCONFIG="$out/tarn.defconfig" defconfig
  # Every line of the configuration made it into .config: none was dropped
  # for an unmet dependency.
  local line
  while read -r line; do
    grep -qxF "$line" "$out/.config" || { printf 'br: %s is not in .config\n' "$line"; return 1; }
  done <"$out/tarn.defconfig"
  if [[ $source == git ]]; then
    # As a maintainer adds the archive's hash: fetch once without the
    # check, add the sum, then fetch anew and build with the check.
    local archive=tarn-info-$version-git4.tar.gz
    "${make[@]}" BR_NO_CHECK_HASH_FOR="$archive" tarn-info-source
    [[ -f $out/dl/tarn-info/$archive ]] || { printf 'br: no %s made\n' "$archive"; ls "$out/dl/tarn-info"; return 1; }
    sum=$(sha256sum "$out/dl/tarn-info/$archive" | cut -d' ' -f1)
    printf 'sha256  %s  %s\n' "$sum" "$archive" >>"$br/package/tarn-info/tarn-info.hash"
    rm -f "$out/dl/tarn-info/$archive"
    "${make[@]}" tarn-info-dirclean
    "${make[@]}" tarn-info-source 2>&1 | tee "$out/fetch.log"
    grep -F "$archive: OK (sha256: $sum)" "$out/fetch.log" >"$out/result"
  fi
  "${make[@]}" tarn-info
  sed -n 's/^tarn-info,\.\///p' "$out"/build/tarn-info-*/.files-list.txt | LC_ALL=C sort >"$out/files.txt"
}
