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

# Buildroot's host tools, check-package's, and oe-core's host tools.
sh scripts/install-deps.sh build g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user \
  git make rsync bc cpio unzip wget file patch perl bzip2 xz-utils patchelf pkgconf \
  python3-magic flake8 \
  python3 gawk diffstat chrpath lz4 zstd rpcsvc-proto locales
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
# Buildroot asks git for its own version; its snapshot has no history, and
# git must not find the checkout's above it.
export GIT_CEILING_DIRECTORIES=$cache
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
        printf 'BR2_arm=y\nBR2_cortex_a9=y\nBR2_ARM_ENABLE_VFP=y\nBR2_ARM_EABIHF=y\nBR2_ARM_FPU_VFPV3D16=y\nBR2_ARM_INSTRUCTIONS_THUMB2=y\n'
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

# --- Yocto -----------------------------------------------------------------
# bitbake refuses root: it runs as this user, in a folder it owns.
bbuser=tarn-bitbake
yocto_setup() {
  id -u "$bbuser" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$bbuser"
  ybase=$cache/yocto
  mkdir -p "$ybase"
  chown "$bbuser:" "$ybase"
  if ! runuser -u "$bbuser" -- test -w "$ybase" -a -r "$cache/bitbake-2.8/bin/bitbake"; then
    # The checkout is in a folder the user cannot enter: work elsewhere.
    ybase=$(mktemp -d "${TMPDIR:-/tmp}/tarn-yocto.XXXXXX")
    trap 'rm -rf "$ybase"' EXIT
    printf 'recipes: %s cannot reach build/recipes, so bitbake works in %s\n' "$bbuser" "$ybase"
    cp -a "$cache"/bitbake-2.* "$cache"/openembedded-core-* "$ybase/"
    chmod 755 "$ybase"
    chown "$bbuser:" "$ybase"
  fi
  # The layer: the recipe, and for do_patch (quilt-native and patch-native
  # are downloads) a test-only bbappend that drops its dependencies; the
  # recipe has no patches.
  local layer=$ybase/meta-tarn
  rm -rf "$layer" "$ybase/tarn-info.git"
  mkdir -p "$layer/conf" "$layer/recipes-support/tarn-info"
  cat >"$layer/conf/layer.conf" <<'LAYER'
BBPATH .= ":${LAYERDIR}"
BBFILES += "${LAYERDIR}/recipes-*/*/*.bb ${LAYERDIR}/recipes-*/*/*.bbappend"
BBFILE_COLLECTIONS += "tarn"
BBFILE_PATTERN_tarn = "^${LAYERDIR}/"
BBFILE_PRIORITY_tarn = "6"
LAYERSERIES_COMPAT_tarn = "scarthgap wrynose"
LAYER
  cp "packaging/yocto/tarn-info_$version.bb" "$layer/recipes-support/tarn-info/"
  printf 'do_patch[depends] = ""\n' >"$layer/recipes-support/tarn-info/tarn-info_%%.bbappend"
  # git refuses repositories of another owner.
  cp -a "$repo" "$ybase/tarn-info.git"
  chown -R "$bbuser:" "$ybase/meta-tarn" "$ybase/tarn-info.git"
}

# bb_job RELEASE BITBAKE
bb_job() {
  local release=$1 bitbake=$ybase/${2}
  [[ -d $bitbake ]] || bitbake=$cache/$2
  local oe=$ybase/openembedded-core-$release
  [[ -d $oe ]] || oe=$cache/openembedded-core-$release
  local build=$ybase/$release out=$work/bb-$release
  local recipe=$ybase/meta-tarn/recipes-support/tarn-info/tarn-info_$version.bb
  mkdir -p "$out"
  runuser -u "$bbuser" -- mkdir -p "$build/conf"
  runuser -u "$bbuser" -- rm -rf "$build/tmp"
  printf 'BBLAYERS = "%s %s"\n' "$oe/meta" "$ybase/meta-tarn" |
    runuser -u "$bbuser" -- tee "$build/conf/bblayers.conf" >/dev/null
  runuser -u "$bbuser" -- tee "$build/conf/local.conf" >/dev/null <<LOCAL
MACHINE = "qemuarm64"
DISTRO = "nodistro"
BB_NO_NETWORK = "1"
CONF_VERSION = "2"
DL_DIR = "\${TOPDIR}/downloads"
SSTATE_DIR = "\${TOPDIR}/sstate-cache"
TMPDIR = "\${TOPDIR}/tmp"
# sysvinit unless the environment asks for systemd.
INIT_MANAGER ?= "sysvinit"
# Its loader is a download.
INHERIT:remove = "uninative"
include conf/tarn-source.conf
LOCAL
  # bb [VAR=VALUE...] -- ARGS: bitbake as the user, with a clean environment.
  bb() {
    local vars=()
    while [[ $1 != -- ]]; do
      vars+=("$1")
      shift
    done
    shift
    (cd "$build" && runuser -u "$bbuser" -- env -i HOME="$build" PATH="$bitbake/bin:$oe/scripts:/usr/bin:/bin" \
      LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 BBPATH="$build" BB_ENV_PASSTHROUGH_ADDITIONS=INIT_MANAGER "${vars[@]}" \
      bitbake "$@")
  }
  printf 'TARN_INFO_GIT = "git://%s;protocol=file"\nTARN_INFO_SRCREV = "%s"\n' "$ybase/tarn-info.git" "$srcrev" |
    runuser -u "$bbuser" -- tee "$build/conf/tarn-source.conf" >/dev/null
  bb -- -p
  bb -- -e tarn-info >"$out/env-sysvinit.txt"
  bb INIT_MANAGER=systemd -- -e -b "$recipe" >"$out/env-systemd.txt"
  # From scratch, so that do_populate_lic checks the licence files' sums
  # rather than taking its result from the shared state cache.
  bb -- -c cleansstate tarn-info
  bb -- -c unpack tarn-info
  bb -- -c populate_lic tarn-info
  local s licences
  s=$(sed -n 's/^S="\(.*\)"$/\1/p' "$out/env-sysvinit.txt")
  # do_unpack put the release's tree, nothing more or less, where S is.
  diff -r -q -x .git "$src" "$s" >"$out/unpack.diff" || {
    printf 'bb: S=%s is not the tree\n' "$s"
    cat "$out/unpack.diff"
    return 1
  }
  licences=$(sed -n 's/^LICENSE_DIRECTORY="\(.*\)"$/\1/p' "$out/env-sysvinit.txt")
  (cd "$licences" && find . -path '*/tarn-info/*' -type f | LC_ALL=C sort) >"$out/licences.txt"
  printf 'unpacked into %s\n' "${s#"$build"/}" >"$out/result"
  printf 'populate_lic deployed %s\n' "$(tr '\n' ' ' <"$out/licences.txt")" >>"$out/result"
  # Without the two variables the recipe is skipped, and says why.
  : | runuser -u "$bbuser" -- tee "$build/conf/tarn-source.conf" >/dev/null
  # (-b: this recipe alone, rather than parsing all of them once more.)
  if bb -- -n -b "$recipe" -c fetch >"$out/skip.txt" 2>&1; then
    printf 'bb: bitbake took tarn-info without TARN_INFO_GIT and TARN_INFO_SRCREV\n'
    return 1
  fi
  grep 'skipped' "$out/skip.txt" >>"$out/result" || {
    printf 'bb: bitbake said nothing of skipping tarn-info\n'
    return 1
  }
}

# bb_check RELEASE: what bitbake -e expanded, against the tree's install.
# Files are given to packages as package.bbclass does: each to the first
# package in PACKAGES with a FILES entry that matches it or a folder above it.
bb_check() {
  local out=$work/bb-$1
  local oe=$cache/openembedded-core-$1
  sh packaging/product_licences.sh "$root" >"$out/product-licences.txt"
  python3 - "$out" "$work" "$out/product-licences.txt" "$oe/meta/files/common-licenses" "$version" "$ybase/tarn-info.git" <<'PY'
import fnmatch, os, re, sys
out, work, product_licences, common, version, repo = sys.argv[1:]
failures = []
def fail(message):
    failures.append(message)

def read_env(path):
    env = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        m = re.match(r'^(?:export )?([A-Za-z0-9_:\-${}.]+)="(.*)"$', line.rstrip("\n"))
        if m:
            env[m.group(1)] = m.group(2).replace('\\"', '"')
    return env

def words(value):
    return value.split()

def installs(name):
    return [l.strip() for l in open(os.path.join(work, "installs-%s.txt" % name)) if l.strip()]

units = sorted(os.path.basename(f) for f in installs("full") if f.startswith("usr/lib/systemd/system/"))
tree_licences = sorted(l.strip() for l in open(product_licences) if l.strip())

for init in ("sysvinit", "systemd"):
    env = read_env(os.path.join(out, "env-%s.txt" % init))
    where = "%s: " % init
    pn = "tarn-info"
    # LICENSE: the licences of what the tree installs, each one oe-core knows.
    ids = sorted(set(re.findall(r"[A-Za-z0-9.+\-]+", env.get("LICENSE", ""))))
    if ids != tree_licences:
        fail(where + "LICENSE = %r, the tree has %s" % (env.get("LICENSE"), tree_licences))
    for i in ids:
        if not os.path.exists(os.path.join(common, i)):
            fail(where + "oe-core has no common licence %s" % i)
    # SRC_URI: the configured repository, branch main, unpacked into ${BP}.
    src_uri = env.get("SRC_URI", "")
    if src_uri != "git://%s;protocol=file;branch=main;destsuffix=tarn-info-%s" % (repo, version):
        fail(where + "SRC_URI = %r" % src_uri)
    # Features: the systemd class removes the units where systemd is not a
    # distro feature, and keeps them where it is.
    features = words(env.get("DISTRO_FEATURES", ""))
    rminit = words(env.get("RMINITDIR", ""))
    if init == "systemd":
        if "systemd" not in features:
            fail(where + "systemd is not in DISTRO_FEATURES")
        image = installs("full")
    else:
        if "systemd" in features or "rm_systemd_unitdir" not in rminit:
            fail(where + "the units would not be removed: DISTRO_FEATURES %s, RMINITDIR %s" % (features, rminit))
        image = installs("no-units")
    unit_dir = env.get("systemd_system_unitdir", "")
    if "-DTARN_SYSTEMD_UNIT_DIR=%s" % unit_dir not in words(env.get("EXTRA_OECMAKE", "")):
        fail(where + "EXTRA_OECMAKE %r does not put the units in %s" % (env.get("EXTRA_OECMAKE"), unit_dir))
    image = ["/" + f if not f.startswith("usr/lib/systemd/system/") else unit_dir + "/" + os.path.basename(f)
             for f in image]
    # PACKAGES and FILES: where each installed file goes.
    packages = words(env.get("PACKAGES", ""))
    def package_of(path):
        for p in packages:
            for pattern in words(env.get("FILES:" + p, "")):
                if fnmatch.fnmatchcase(path, pattern) or path.startswith(pattern.rstrip("/") + "/"):
                    return p
        return None
    def wanted(path):
        if path == "/usr/bin/tarn-info":
            return pn
        if path.startswith(("/usr/share/man/", "/usr/share/doc/")):
            return pn + "-doc"
        for shell, folder in (("bash", "bash-completion"), ("zsh", "zsh"), ("fish", "fish")):
            if path.startswith("/usr/share/%s/" % folder):
                return "%s-%s-completion" % (pn, shell)
        return pn + "-integrations"
    split = {}
    for path in image:
        got = package_of(path)
        split.setdefault(got, []).append(path)
        if got != wanted(path):
            fail(where + "%s goes to %s, not %s" % (path, got, wanted(path)))
    # SYSTEMD_*: every unit the tree installs, in the integrations, not enabled.
    if env.get("SYSTEMD_PACKAGES", "").split() != [pn + "-integrations"]:
        fail(where + "SYSTEMD_PACKAGES = %r" % env.get("SYSTEMD_PACKAGES"))
    service = sorted(words(env.get("SYSTEMD_SERVICE:%s-integrations" % pn, "")))
    if service != units:
        fail(where + "SYSTEMD_SERVICE:%s-integrations names %s, the tree installs %s" % (pn, service, units))
    if env.get("SYSTEMD_AUTO_ENABLE") != "disable":
        fail(where + "SYSTEMD_AUTO_ENABLE = %r" % env.get("SYSTEMD_AUTO_ENABLE"))
    # RDEPENDS: the scripts need the binary and a /bin/sh; the binary
    # needs no shell; the completion needs bash-completion.
    base_utils = env.get("VIRTUAL-RUNTIME_base-utils", "")
    rdepends = words(env.get("RDEPENDS:%s-integrations" % pn, ""))
    if pn not in rdepends or not base_utils or base_utils not in rdepends:
        fail(where + "RDEPENDS:%s-integrations = %s, not %s and the /bin/sh of %s" % (pn, rdepends, pn, base_utils))
    if base_utils and base_utils in words(env.get("RDEPENDS:" + pn, "")):
        fail(where + "RDEPENDS:%s pulls in %s" % (pn, base_utils))
    if "bash-completion" not in words(env.get("RDEPENDS:%s-bash-completion" % pn, "")):
        fail(where + "RDEPENDS:%s-bash-completion lacks bash-completion" % pn)
    with open(os.path.join(out, "result"), "a") as result:
        print("%s: LICENSE=%s" % (init, env.get("LICENSE")), file=result)
        print("%s: SRC_URI=%s" % (init, src_uri), file=result)
        print("%s: PACKAGES=%s" % (init, " ".join(packages)), file=result)
        for p in packages:
            if split.get(p):
                print("%s: FILES:%s=%s -> %s" % (init, p, " ".join(words(env.get("FILES:" + p, ""))) if p != pn else "...", " ".join(split[p])), file=result)
        for v in ("SYSTEMD_PACKAGES", "SYSTEMD_SERVICE:%s-integrations" % pn, "SYSTEMD_AUTO_ENABLE",
                  "RDEPENDS:%s-integrations" % pn, "RDEPENDS:%s-bash-completion" % pn):
            print("%s: %s=%s" % (init, v, env.get(v, "")), file=result)
for f in failures:
    print("FAIL " + f)
sys.exit(1 if failures else 0)
PY
}

# br_check NAME QEMU INSTALLS: the binary on the sample, the files installed.
br_check() {
  local name=$1 qemu=$2 installs=$3
  local out=$work/$name
  local reference got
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
  if ! diff -u "$work/installs-$installs.txt" "$out/files.txt"; then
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
  if [[ $name == *-override-* && -e $out/dl/tarn-info ]]; then
    printf 'with TARN_INFO_OVERRIDE_SRCDIR, Buildroot still fetched %s\n' "$(ls "$out/dl/tarn-info")"
    return 1
  fi
}

# --- the run ---------------------------------------------------------------
phase "Buildroot's check-package"
br_setup
(cd "$br" && ./utils/check-package package/tarn-info/*) 2>&1 | tee "$work/check-package.log"
# It exits 0 on warnings too; the summary line counts them.
grep -qx '0 warnings generated' "$work/check-package.log"

phase "builds and parses, side by side"
yocto_setup
jobs=(native br-aarch64-git-none br-armhf-override-systemd br-aarch64-override-plain bb-scarthgap bb-wrynose)
declare -A pid
start_job() {
  local name=$1
  shift
  (
    set -e
    "$@"
    printf '%s\n' "$((SECONDS - started))" >"$work/$name.done"
  ) >"$work/$name.log" 2>&1 &
  pid[$name]=$!
}
start_job native native_install
start_job br-aarch64-git-none br_job aarch64 git none
start_job br-armhf-override-systemd br_job armhf override systemd
start_job br-aarch64-override-plain br_job aarch64 override plain
start_job bb-scarthgap bb_job scarthgap bitbake-2.8
start_job bb-wrynose bb_job wrynose bitbake-2.18

failed=()
for name in "${jobs[@]}"; do
  if ! wait "${pid[$name]}"; then
    failed+=("$name")
    printf -- '--- %s failed; the end of its log:\n' "$name"
    tail -n 40 "$work/$name.log"
  fi
done
if [[ ! -e $work/native.done ]]; then
  printf 'recipes: %s failed\n' "${failed[*]}" >&2
  exit 1
fi

phase "checks"
check() {
  local name=$1
  shift
  local status=0
  [[ -e $work/$name.done ]] || return 0
  "$@" >"$work/$name/check.log" 2>&1 || status=1
  printf '=== %s (done at %s s)\n' "$name" "$(cat "$work/$name.done")"
  sed 's/^/  /' "$work/$name/result" "$work/$name/check.log" 2>/dev/null || true
  if ((status)); then
    printf '  FAILED\n'
    failed+=("$name")
  fi
}
# The reference itself: the tree installs units, and the options leave
# out what they say.
units=$(grep -c '^usr/lib/systemd/system/.*\.service$' "$work/installs-full.txt" || true)
if ((units == 0)) || grep -q '^usr/lib/systemd/' "$work/installs-no-units.txt" ||
  grep -q '^usr/lib/tarn-info/' "$work/installs-plain.txt"; then
  printf 'recipes: the tree'"'"'s own installs are not what its options say\n' >&2
  exit 1
fi
check br-aarch64-git-none br_check br-aarch64-git-none qemu-aarch64 no-units
check br-armhf-override-systemd br_check br-armhf-override-systemd qemu-arm full
check br-aarch64-override-plain br_check br-aarch64-override-plain qemu-aarch64 plain
check bb-scarthgap bb_check scarthgap
check bb-wrynose bb_check wrynose
phase "done"
if ((${#failed[@]})); then
  printf 'recipes: %s failed\n' "${failed[*]}" >&2
  exit 1
fi
printf 'recipes: Buildroot 2026.02.3 and oe-core scarthgap and wrynose take the recipes\n'
