#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The Buildroot package and the Yocto recipe in the real build systems,
# offline, from the snapshots in ../shared/build-systems: Buildroot 2026.02
# (.ci/recipes/buildroot.sh) and oe-core scarthgap and wrynose with their
# bitbake (.ci/recipes/bitbake.sh), with what both need in
# .ci/recipes/common.sh. The builds and the parses are independent, so they
# run side by side. Runs as root: it installs packages, adds the user bitbake
# runs as and works in that user's name.
# Usage: recipes.sh [buildroot] [bitbake]   (default both)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin recipes
[[ $(id -u) == 0 ]] || die "runs as root: it installs packages and adds the user bitbake runs as"
snapshots=$root/../shared/build-systems
if [[ ! -f $snapshots/SHA256SUMS ]]; then
  # CI always has the snapshots beside the checkout: there a missing folder is
  # a broken set-up, not a reason to pass without trying the recipes.
  [[ ${CI:-} != true ]] || die "no $snapshots: the recipes cannot be tried in Buildroot and bitbake"
  printf 'recipes: no %s, so the recipes are not tried in Buildroot and bitbake\n' "$snapshots"
  exit 0
fi
systems=${*:-buildroot bitbake}
for system in $systems; do
  [[ $system == buildroot || $system == bitbake ]] || die "no build system '$system': buildroot or bitbake"
done
# shellcheck source=.ci/recipes/common.sh
. .ci/recipes/common.sh
recipes_host
# shellcheck source=.ci/recipes/buildroot.sh
. .ci/recipes/buildroot.sh
# shellcheck source=.ci/recipes/bitbake.sh
. .ci/recipes/bitbake.sh

phase "snapshots"
recipes_unpack "$snapshots"
phase "sources and the local git site"
recipes_sources

jobs=(native)
if [[ " $systems " == *" buildroot "* ]]; then
  phase "Buildroot's check-package"
  br_setup
  br_check_package
  # The package's switches off (its fleet option on), as the documented
  # fragment sets them with BusyBox init, and so but the host name with
  # systemd; and without the integrations.
  jobs+=(br-aarch64-git-none br-armhf-override-systemd-on-but-hostname br-armhf-override-busybox-on
    br-aarch64-override-plain)
fi
phase "builds and parses, side by side"
if [[ " $systems " == *" bitbake "* ]]; then
  yocto_setup
  jobs+=(bb-scarthgap bb-wrynose)
fi
# On any exit: the jobs first, then the bitbake servers they started, then
# (registered earlier, so run later) the folders.
kit_cleanup bb_stop_servers
kit_cleanup stop_jobs
start_job native native_install
for name in "${jobs[@]}"; do
  case $name in
    br-*)
      IFS=- read -r _ arch source init switches <<<"$name"
      start_job "$name" br_job "$arch" "$source" "$init" "${switches:-off}"
      ;;
    bb-scarthgap) start_job "$name" bb_job scarthgap bitbake-2.8 ;;
    bb-wrynose) start_job "$name" bb_job wrynose bitbake-2.18 ;;
  esac
done
for name in "${jobs[@]}"; do
  wait_job "$name"
done
[[ -e $work/native.done ]] || die "the tree's own build and installs failed, so nothing can be compared"

phase "checks"
check_run "the tree's own installs are what its options say" native_installs_differ
check_job br-aarch64-git-none br_check br-aarch64-git-none no-units
check_job br-armhf-override-systemd-on-but-hostname br_check br-armhf-override-systemd-on-but-hostname systemd-on-board
check_job br-armhf-override-busybox-on br_check br-armhf-override-busybox-on busybox-on-board
check_job br-aarch64-override-plain br_check br-aarch64-override-plain plain
br_lists=()
for name in "${jobs[@]}"; do
  [[ $name != br-* || ! -e $work/$name.done ]] || br_lists+=("$work/$name/files.txt")
done
if ((${#br_lists[@]})); then
  check_run "install.md's Buildroot table names every file the package installed, and nothing else" \
    python3 .ci/recipes/install_tables.py buildroot docs/install.md /var/lib/prometheus/node-exporter \
    "$(sed -n 's/^BR2_PACKAGE_TARN_INFO_TEXTFILE_DIR="\(.*\)"$/\1/p' packaging/buildroot/examples/tarn-info.fragment)" \
    -- "${br_lists[@]}"
fi
check_job bb-scarthgap bb_check scarthgap
check_job bb-wrynose bb_check wrynose
phase "done"
finish
