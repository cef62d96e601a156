# shellcheck shell=bash
# shellcheck disable=SC2154 # root, cache, work, src, version, repo, srcrev: set by .ci/recipes.sh and common.sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The Buildroot package in Buildroot 2026.02, offline: check-package; builds
# of tarn-info with Debian's cross compilers as a custom external toolchain,
# for aarch64 from the local git site with the release tag (the archive's
# hash added as a maintainer adds it, then checked on a fresh download) and
# without systemd, for armhf with TARN_INFO_OVERRIDE_SRCDIR and systemd as
# init, and one without the integrations; each binary run under qemu-user on
# the sample, and the files each build installed compared with what the tree
# installs with the same options. Sourced by .ci/recipes.sh after
# .ci/recipes/common.sh.

br=$cache/buildroot-2026.02.3
# shellcheck source=testing/arch.sh
. testing/arch.sh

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
  local arch triplet tool
  for arch in aarch64 armhf; do
    arch_set "$arch"
    triplet=$arch_triplet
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
  for tool in pkgconf patchelf tar fakeroot; do
    mkdir -p "$work/stand-ins/host-$tool"
    ln -s "$root/packaging/buildroot/testing/host-tool-configure" "$work/stand-ins/host-$tool/configure"
  done
  # BusyBox, whose source is a download: Debian's static armhf binary.
  local busybox=$work/stand-ins/busybox
  mkdir -p "$busybox"
  ln -s "$root/packaging/buildroot/testing/busybox.mk-stand-in" "$busybox/Makefile"
  cp "$(recipes_busybox_armhf)" "$busybox/busybox"
  qemu-arm "$busybox/busybox" --list-full >"$busybox/applets"
}

# The switches of the documented fragment, as defconfig lines (its comments
# left out, but for the "is not set" lines).
br_fragment() {
  grep -E '^(BR2_|# BR2_.* is not set$)' packaging/buildroot/examples/tarn-info.fragment |
    grep -v '^# BR2_PACKAGE_TARN_INFO_SITE='
}

# br_job ARCH git|override none|systemd|busybox|plain [off|on|on-but-hostname
# [TARGET [EXTRA]]]: one Buildroot configuration in its own output folder,
# the package's switches off (the default), set as the documented fragment
# sets them, or so but the host name and with the switches the fragment
# leaves off on; the lines of the file EXTRA last; then
# `make TARGET` (default tarn-info).
br_job() {
  local arch=$1 source=$2 init=$3 switches=${4:-off} target=${5:-tarn-info} extra=${6:-/dev/null}
  local name=br-$arch-$source-$init
  [[ $switches == off ]] || name=$name-$switches
  local out=$work/$name
  mkdir -p "$out"
  {
    case $arch in
      aarch64) printf 'BR2_aarch64=y\n' ;;
      # Debian's armhf: ARMv7-A, Thumb-2, VFPv3-D16, hard float.
      armhf) printf 'BR2_arm=y\nBR2_cortex_a9=y\nBR2_ARM_ENABLE_VFP=y\nBR2_ARM_EABIHF=y\nBR2_ARM_FPU_VFPV3D16=y\nBR2_ARM_INSTRUCTIONS_THUMB2=y\n' ;;
    esac
    arch_set "$arch"
    triplet=$arch_triplet
    printf 'BR2_TOOLCHAIN_EXTERNAL=y\nBR2_TOOLCHAIN_EXTERNAL_CUSTOM=y\nBR2_TOOLCHAIN_EXTERNAL_PREINSTALLED=y\n'
    printf 'BR2_TOOLCHAIN_EXTERNAL_PATH="%s"\n' "$work/toolchain-$triplet"
    printf 'BR2_TOOLCHAIN_EXTERNAL_CUSTOM_PREFIX="%s"\n' "$triplet"
    printf 'BR2_TOOLCHAIN_EXTERNAL_GCC_12=y\nBR2_TOOLCHAIN_EXTERNAL_HEADERS_6_1=y\n'
    printf 'BR2_TOOLCHAIN_EXTERNAL_CUSTOM_GLIBC=y\nBR2_TOOLCHAIN_EXTERNAL_CXX=y\nBR2_TOOLCHAIN_EXTERNAL_OPENMP=y\n# BR2_TOOLCHAIN_EXTERNAL_INET_RPC is not set\n'
    [[ $init == busybox ]] || printf '# BR2_PACKAGE_BUSYBOX is not set\n'
    [[ $target != tarn-info ]] || printf '# BR2_TARGET_ROOTFS_TAR is not set\n'
    printf 'BR2_BACKUP_SITE=""\nBR2_DL_DIR="%s"\n' "$out/dl"
    printf 'BR2_PACKAGE_OVERRIDE_FILE="%s"\n' "$out/local.mk"
    printf 'BR2_PACKAGE_TARN_INFO=y\n'
    case $init in
      none) printf 'BR2_INIT_NONE=y\nBR2_SYSTEM_BIN_SH_BASH=y\nBR2_PACKAGE_TARN_INFO_INTEGRATIONS=y\nBR2_PACKAGE_TARN_INFO_FLEET=y\n' ;;
      systemd) printf 'BR2_INIT_SYSTEMD=y\nBR2_SYSTEM_BIN_SH_BASH=y\nBR2_PACKAGE_TARN_INFO_INTEGRATIONS=y\n' ;;
      # BusyBox init, Buildroot's default, with BusyBox's sh.
      busybox) printf 'BR2_INIT_BUSYBOX=y\nBR2_PACKAGE_BUSYBOX=y\nBR2_SYSTEM_BIN_SH_BUSYBOX=y\nBR2_PACKAGE_TARN_INFO_INTEGRATIONS=y\n' ;;
      plain) printf 'BR2_INIT_NONE=y\nBR2_SYSTEM_BIN_SH_NONE=y\n' ;;
    esac
    case $switches in
      on) br_fragment ;;
      # The other switches on too: a site key path, the initramfs-tools hook.
      on-but-hostname)
        br_fragment | sed 's/^BR2_PACKAGE_TARN_INFO_HOSTNAME=y$/# BR2_PACKAGE_TARN_INFO_HOSTNAME is not set/
          s|^BR2_PACKAGE_TARN_INFO_SITE_KEY=.*|BR2_PACKAGE_TARN_INFO_SITE_KEY="/data/tarn-info/machine-id.key"|
          s/^BR2_PACKAGE_TARN_INFO_MACHINE_ID_INIT=y$/BR2_PACKAGE_TARN_INFO_MACHINE_ID_INITRAMFS_TOOLS=y/'
        ;;
    esac
    cat "$extra"
    case $source in
      git) printf 'BR2_PACKAGE_TARN_INFO_SITE="file://%s"\n' "$repo" ;;
      # The site is still needed, and never fetched from.
      override) printf 'BR2_PACKAGE_TARN_INFO_SITE="file://%s"\n' "$out/no-such-repository" ;;
    esac
  } | tac | awk 'match($0, /BR2_[A-Z0-9_]+/) { if (seen[substr($0, RSTART, RLENGTH)]++) next } { print }' |
    tac >"$out/tarn.defconfig" # a symbol set twice: the last line counts, as in Kconfig
  {
    printf 'HOST_PKGCONF_OVERRIDE_SRCDIR = %s\n' "$work/stand-ins/host-pkgconf"
    printf 'HOST_PATCHELF_OVERRIDE_SRCDIR = %s\n' "$work/stand-ins/host-patchelf"
    printf 'HOST_TAR_OVERRIDE_SRCDIR = %s\n' "$work/stand-ins/host-tar"
    printf 'HOST_FAKEROOT_OVERRIDE_SRCDIR = %s\n' "$work/stand-ins/host-fakeroot"
    # Debian's fakeroot needs none of the libraries Buildroot builds for
    # its own (host-acl, and through it the autotools, all downloads);
    # override keeps fakeroot.mk's later assignment from taking effect.
    printf 'override HOST_FAKEROOT_DEPENDENCIES =\n'
    printf 'BUSYBOX_OVERRIDE_SRCDIR = %s\n' "$work/stand-ins/busybox"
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
  "${make[@]}" "$target"
  sed -n 's/^tarn-info,\.\///p' "$out"/build/tarn-info-*/.files-list.txt | LC_ALL=C sort >"$out/files.txt"
}

# br_check NAME INSTALLS: the binary on the sample, the files installed.
br_check() {
  local name=$1 installs=$2
  local out=$work/$name
  local reference got qemu arch=${1#br-}
  arch_set "${arch%%-*}"
  qemu=$arch_qemu
  reference=$(ROOTFS_BASE=$root/examples/rootfs "$work/native/tarn-info/tarn-info" --json)
  got=$(ROOTFS_BASE=$root/examples/rootfs "$qemu" -L "$out/target" "$out/target/usr/bin/tarn-info" --json) || {
    printf 'the binary failed under %s: %s\n' "$qemu" "$got"
    return 1
  }
  if [[ $got != "$reference" ]]; then
    printf 'under %s the report is\n%s\nnot\n%s\n' "$qemu" "$got" "$reference"
    return 1
  fi
  printf '%s -L target target/usr/bin/tarn-info --json on the sample: %s\n' "$qemu" "$(printf '%s' "$got" | tr -d '\n ')"
  file -b "$out/target/usr/bin/tarn-info" | cut -d, -f1-2,4
  # What the package adds to the tree's install: systemd's preset of the
  # units switched on, BusyBox's empty /etc/machine-id.
  cp "$work/installs-$installs.txt" "$out/expected.txt"
  case $name in
    *-systemd-*) printf 'usr/lib/systemd/system-preset/50-tarn-info.preset\n' >>"$out/expected.txt" ;;
    *-busybox-*) printf 'etc/machine-id\n' >>"$out/expected.txt" ;;
  esac
  LC_ALL=C sort -o "$out/expected.txt" "$out/expected.txt"
  if ! diff -u "$out/expected.txt" "$out/files.txt"; then
    printf 'the package installed other files than the tree installs with %s\n' "$installs"
    return 1
  fi
  printf 'installed (as the tree installs with %s): %s\n' "$installs" "$(tr '\n' ' ' <"$out/files.txt")"
  # Buildroot takes a host cmake only if it is as new as the tree needs.
  local minimum
  minimum=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9]*\.[0-9]*\).*/\1/p' "$root/CMakeLists.txt")
  grep -x "BR2_HOST_CMAKE_AT_LEAST=\"$minimum\"" "$out/.config" || {
    printf 'Buildroot does not ask for cmake %s\n' "$minimum"
    return 1
  }
  # The preset enables what the switches turn on and disables the rest.
  if [[ $name == *-systemd-on-but-hostname ]]; then
    local preset
    preset=$(tr '\n' ' ' <"$out/target/usr/lib/systemd/system-preset/50-tarn-info.preset")
    [[ $preset == "disable tarn-info-hostname.service enable tarn-info-hwrevision.service enable tarn-info-textfile.service " ]] || {
      printf 'the preset is "%s"\n' "$preset"
      return 1
    }
    printf 'preset: %s\n' "$preset"
  fi
  # The settings the switches set, in the settings file.
  if [[ $name == *-on* ]]; then
    local want
    want=$(br_fragment | sed -n 's/^BR2_PACKAGE_TARN_INFO_\(BOARD_NAME\|OMIT_FIELDS\)="\(.*\)"$/TARN_\1=\2/p' |
      sed 's/^\(TARN_OMIT_FIELDS=\)\(.*\)/\1"\2"/')
    if [[ $(tail -n 2 "$out/target/etc/default/tarn-info") != "$want" ]]; then
      printf 'the settings file does not end with the fragment'"'"'s\n%s\n' "$want"
      return 1
    fi
    printf 'settings: %s\n' "$(tr '\n' ' ' <<<"$want")"
  fi
  if [[ $name == *-override-* && -e $out/dl/tarn-info ]]; then
    printf 'with TARN_INFO_OVERRIDE_SRCDIR, Buildroot still fetched %s\n' "$(ls "$out/dl/tarn-info")"
    return 1
  fi
}

# Buildroot's check-package on the package. It exits 0 on warnings too;
# the summary line counts them.
br_check_package() {
  # The init scripts the package installs, too, as those of an external
  # tree (-b): check-package takes any S??name for one.
  # shellcheck disable=SC2016 # the inner sh expands them
  check_run "Buildroot's check-package runs" sh -c 'cd "$1" && ./utils/check-package package/tarn-info/* >"$2" 2>&1 &&
    ./utils/check-package -b "$3"/integrations/sysv/S* >>"$2" 2>&1' \
    sh "$br" "$work/check-package.log" "$root"
  cat "$work/check-package.log"
  # shellcheck disable=SC2016 # the inner sh expands it
  check_run "Buildroot's check-package: 0 warnings generated, on the package and on its init scripts" \
    sh -c '[ "$(grep -cx "0 warnings generated" "$1")" = 2 ]' sh "$work/check-package.log"
}
