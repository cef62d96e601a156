# shellcheck shell=bash
# shellcheck disable=SC2154 # root, cache, work, src, version, repo, srcrev: set by .ci/recipes.sh and common.sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The Yocto recipe in oe-core scarthgap and wrynose with their own bitbake,
# offline, as an unprivileged user: parse, the skip message with the
# variables unset, the variables of bitbake -e (checked by
# .ci/recipes/bitbake_env.py), do_unpack and do_populate_lic. Sourced by
# .ci/recipes.sh after .ci/recipes/common.sh.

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
    kit_tmpdir ybase # replaces the one under the cache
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
  # Every switch on: the documented bbappend, in a layer of this release's
  # own (the releases' jobs share meta-tarn), and the initramfs-tools hook.
  local on=$ybase/meta-tarn-on-$release
  runuser -u "$bbuser" -- rm -rf "$on"
  runuser -u "$bbuser" -- mkdir -p "$on/conf" "$on/recipes-support/tarn-info"
  sed 's/tarn/tarnon/g; s/BBFILE_PRIORITY_tarnon = "6"/BBFILE_PRIORITY_tarnon = "7"/' \
    "$ybase/meta-tarn/conf/layer.conf" | runuser -u "$bbuser" -- tee "$on/conf/layer.conf" >/dev/null
  runuser -u "$bbuser" -- tee "$on/recipes-support/tarn-info/tarn-info_%.bbappend" >/dev/null \
    <"$root/packaging/yocto/examples/tarn-info_%.bbappend"
  printf 'BBLAYERS = "%s %s %s"\n' "$oe/meta" "$ybase/meta-tarn" "$on" |
    runuser -u "$bbuser" -- tee "$build/conf/bblayers.conf" >/dev/null
  printf 'PACKAGECONFIG:append:pn-tarn-info = " initramfs-tools"\n' |
    runuser -u "$bbuser" -- tee "$build/conf/switches.conf" >/dev/null
  bb INIT_MANAGER=systemd -- -R conf/switches.conf -e tarn-info >"$out/env-switched.txt"
  printf 'BBLAYERS = "%s %s"\n' "$oe/meta" "$ybase/meta-tarn" |
    runuser -u "$bbuser" -- tee "$build/conf/bblayers.conf" >/dev/null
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

# bb_stop_servers: a clean-up. bitbake's server leaves its client's process
# group for a session of its own and outlives the client while it parses
# (its lock file may still be empty then); its command line names the build
# folder, below $ybase, and its workers share its process group.
# A server caught mid-parse may take its time over TERM: KILL after 10 s.
bb_stop_servers() {
  [[ -n ${ybase:-} ]] || return 0
  local proc args group groups=() signal tries
  for proc in /proc/[0-9]*; do
    args=$(tr '\0' ' ' 2>/dev/null <"$proc/cmdline") || continue
    [[ $args == *bitbake-server*" $ybase/"* ]] || continue
    group=$(ps -o pgid= -p "${proc#/proc/}" | tr -d ' ') || continue
    [[ -z $group ]] || groups+=("$group")
  done
  ((${#groups[@]})) || return 0
  for signal in TERM KILL; do
    for group in "${groups[@]}"; do kill -s "$signal" -- "-$group" 2>/dev/null || :; done
    for ((tries = 0; tries < 100; tries++)); do
      bb_groups_alive "${groups[@]}" || return 0
      sleep 0.1
    done
  done
}

# bb_groups_alive GROUP...: some process of one of the groups still runs.
bb_groups_alive() {
  local group
  for group; do
    if kill -0 -- "-$group" 2>/dev/null; then return 0; fi
  done
  return 1
}

# bb_check RELEASE: what bitbake -e expanded, against the tree's install.
bb_check() {
  local out=$work/bb-$1
  local oe=$cache/openembedded-core-$1
  sh packaging/product_licences.sh "$root" >"$out/product-licences.txt"
  python3 .ci/recipes/bitbake_env.py "$out" "$work" "$out/product-licences.txt" \
    "$oe/meta/files/common-licenses" "$version" "$ybase/tarn-info.git" "$root/docs/install.md"
}
