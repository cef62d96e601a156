#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The package on a minimal image: a Debian 12 minbase root made with
# mmdebstrap whose dpkg leaves out the documentation (path-exclude of
# /usr/share/doc/* but the copyright files, and of the manual pages), as
# minimal images are configured, and as Buildroot's target-finalize leaves a
# root. The package is installed there with dpkg -i; then every `install`
# command that the integrations' guide shows is run in the root as written,
# and what it installed is run: the Mender identity script on the sample
# must print the sample's cpu_id.
# Usage: minimal_root_test.sh PACKAGE.deb   (the build host's architecture;
# needs root and Debian's archive, takes about 90 s)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin minimal_root_test

[ $# -eq 1 ] || die "usage: minimal_root_test.sh PACKAGE.deb"
deb=$1
[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap, chroot)"
sh "$repo/scripts/install-deps.sh" mmdebstrap >&2 || die "cannot install mmdebstrap"
kit_tmpdir work
# shellcheck disable=SC2154 # kit_tmpdir set it
root=$work/root

phase "a minbase root without /usr/share/doc"
kit_debian_root "$root" \
  --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-include=/usr/share/doc/*/copyright' \
  --dpkgopt='path-exclude=/usr/share/man/*'

phase "dpkg -i the package"
cp "$deb" "$root/tmp/tarn-info.deb"
check_run "dpkg -i $(basename "$deb")" chroot "$root" dpkg -i /tmp/tarn-info.deb
check_run "the root drops the documentation" test ! -e "$root/usr/share/doc/tarn-info/integrations.md"
check_run "and keeps the copyright file" test -f "$root/usr/share/doc/tarn-info/copyright"

phase "the guide's install steps, as written"
# Lines of the guide's sh blocks that install something.
awk '/^```sh$/ { on = 1; next } /^```/ { on = 0 } on && /^install /' "$repo/docs/integrations.md" >"$work/steps"
check_run "the guide shows an install step" test -s "$work/steps"
while IFS= read -r step; do
  check_run "$step" chroot "$root" sh -c "$step"
done <"$work/steps"

mkdir -p "$root/tmp/sample"
cp -R "$repo/examples/rootfs/." "$root/tmp/sample/"
check "the installed identity script on the sample" "cpu_id=2a1f09c45d3b7e16" \
  "$(chroot "$root" env ROOTFS_BASE=/tmp/sample /usr/share/mender/identity/mender-device-identity 2>&1)"
finish
