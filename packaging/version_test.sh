#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The version a build carries, by what the tree is: configures copies of
# this commit's tree in each state and compares the version CMake works out.
#   a commit after the release of its version     VERSION+gitDATE.TIME.ID
#   the same commit tagged VERSION or vVERSION     VERSION
#   a commit before its version's release          VERSION~gitDATE.TIME.ID
#   a release tarball's tree (.tarn-release)       VERSION
#   a tree with neither history nor marker         VERSION
#   a marker naming another version                refused
# Usage: version_test.sh   Needs git, cmake, ninja, g++.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/testing/kit.sh"
kit_begin version_test
work=
kit_tmpdir work

version=$(sh "$repo/packaging/project_version.sh" "$repo")
git clone --quiet "$repo" "$work/tree"
git -C "$work/tree" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
git_in() { git -C "$work/tree" -c user.name=Test -c user.email=test@tarn-info.example.org "$@"; }
stamp=$(TZ=UTC git_in log -1 --format=%cd.%h --abbrev=7 --date=format-local:%Y%m%d.%H%M%S)

# configured DIR: the version CMake reports for the tree in DIR.
configured() {
  rm -rf "$1/build/version"
  cmake -S "$1" -B "$1/build/version" -G Ninja -DBUILD_TESTING=OFF 2>&1 |
    sed -n 's/^-- tarn-info version: //p'
}

phase "git checkouts"
grep -q "^## \\[$version\\] - " "$work/tree/CHANGELOG.md" || die "CHANGELOG.md has no release $version to start from"
check "a commit after the release of $version" "$version+git$stamp" "$(configured "$work/tree")"
git_in tag "$version"
check "the commit tagged $version" "$version" "$(configured "$work/tree")"
git_in tag -d "$version" >/dev/null
git_in tag "v$version"
check "the commit tagged v$version" "$version" "$(configured "$work/tree")"
git_in tag -d "v$version" >/dev/null
sed -i "s/^## \\[$version\\] - /## [0.0.0] - /" "$work/tree/CHANGELOG.md"
git_in commit --quiet -am "$version not yet released"
stamp=$(TZ=UTC git_in log -1 --format=%cd.%h --abbrev=7 --date=format-local:%Y%m%d.%H%M%S)
check "a commit before the release of $version" "$version~git$stamp" "$(configured "$work/tree")"
check_run "the build before the release sorts before it" dpkg --compare-versions "$version~git$stamp" lt "$version"
check_run "the build after the release sorts after it" dpkg --compare-versions "$version+git$stamp" gt "$version"

phase "trees without history"
mkdir "$work/plain"
git -C "$repo" archive HEAD | tar -xf - -C "$work/plain"
check "a tree with neither history nor marker" "$version" "$(configured "$work/plain")"
printf 'version %s\ncommit 0\nepoch 1797724800\n' "$version" >"$work/plain/.tarn-release"
check "a release tarball's tree" "$version" "$(configured "$work/plain")"
check_contains "its time is the release's (the manual page's date)" '-DEPOCH=1797724800' \
  "$(cat "$work/plain/build/version/build.ninja")"
between=$version+git20270102.101500.abc1234
printf 'version %s\ncommit abc1234\nepoch 1797724800\n' "$between" >"$work/plain/.tarn-release"
check "a tarball of a build between releases" "$between" "$(configured "$work/plain")"
printf 'version 9.9.9\n' >"$work/plain/.tarn-release"
check_status "a marker of another version is refused" 1 \
  cmake -S "$work/plain" -B "$work/plain/build/refused" -G Ninja -DBUILD_TESTING=OFF
finish
