#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Runs one integration test (integrations/tests/NAME.sh) as ctest does: the
# build installed with `cmake --install` into a temporary stage (prefix
# /usr), then the test in a private mount namespace where /usr/lib and
# /usr/bin also show the stage's (read-only overlays), with the variables
# lib.sh describes. Needs root for the namespace.
# Usage: run.sh TEST_FILE BUILD_DIR
set -eu
[ "$#" -eq 2 ] || {
  printf 'usage: %s TEST_FILE BUILD_DIR\n' "$0" >&2
  exit 2
}
test=$(cd "$(dirname "$1")" && pwd)/${1##*/}
name=${1##*/}
name=${name%.sh}
build=$(cd "$2" && pwd)
tree=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-info-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Some cases run the scripts as nobody.
chmod 755 "$work"
# One install at a time: it writes the configured files in the build folder
# first, and ctest runs these tests in parallel.
DESTDIR=$work/stage flock "$build/integrations" cmake --install "$build" --prefix /usr >/dev/null
mkdir "$work/missing" "$work/test"
STAGE=$work/stage SAMPLE_ROOT=$tree/examples/rootfs MISSING_ROOT=$work/missing BUILD=$build \
  WORK=$work/test PATH=$work/stage/usr/bin:$PATH
export STAGE SAMPLE_ROOT MISSING_ROOT BUILD WORK PATH
status=0
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private sh -c '
  mount -t overlay tarn-info -o "lowerdir=$STAGE/usr/lib:/usr/lib" /usr/lib || exit
  mount -t overlay tarn-info -o "lowerdir=$STAGE/usr/bin:/usr/bin" /usr/bin || exit
  exec bash "$1"' run "$test" || status=$?
exit "$status"
