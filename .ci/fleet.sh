#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The fleet integrations, installed with `cmake --install` into a temporary
# tree and each run by its real consumer from Debian's packages: Ansible, the
# Mender client, the node exporter and promtool, RAUC, SWUpdate,
# systemd-analyze, and busybox sh, dash and bash. Needs root: each test runs
# in a private mount namespace where /usr/lib also shows the installed
# /usr/lib/tarn-info (a read-only overlay), which the installed scripts
# source; the Mender, SWUpdate and host name tests add mounts and UTS
# namespaces of their own, so the machine itself is left unchanged.
# Services started here listen on 127.0.0.1 only and stop by themselves.
set -euo pipefail
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh build ansible-core mender-client prometheus-node-exporter prometheus \
  rauc swupdate busybox shellcheck dash bash dbus systemd man-db util-linux curl jq python3 openssl cpio
if [ "$(id -u)" -ne 0 ]; then
  echo "fleet: run as root: the tests need private mount and UTS namespaces" >&2
  exit 1
fi

shellcheck -x .ci/fleet.sh integrations/tests/*.sh

# The tests' build if there is one, else the shipped one.
if [ -f build/dev/CMakeCache.txt ]; then
  build=build/dev
else
  cmake --preset release >/dev/null
  build=build/release
fi
cmake --build "$build"

work=$(mktemp -d /tmp/tarn-info-fleet.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Some cases run the scripts as nobody.
chmod 755 "$work"
DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null
mkdir "$work/missing"
export STAGE=$work/stage SAMPLE_ROOT=$PWD/examples/rootfs MISSING_ROOT=$work/missing
export BUILD=$PWD/$build
export PATH=$STAGE/usr/bin:$PATH

passed=0
failed=0
# FLEET_TESTS=NAME... runs only those of integrations/tests.
for test in ${FLEET_TESTS:-scripts library ansible mender prometheus rauc swupdate systemd}; do
  echo "--- $test"
  mkdir "$work/$test"
  set +e
  # shellcheck disable=SC2016 # expanded by the inner shell
  WORK=$work/$test unshare --mount --propagation private bash -c '
    mount -t overlay tarn-info -o "lowerdir=$STAGE/usr/lib:/usr/lib" /usr/lib || exit
    mount -t overlay tarn-info -o "lowerdir=$STAGE/usr/bin:/usr/bin" /usr/bin || exit
    exec bash "$1"' fleet "integrations/tests/$test.sh" 2>&1 | tee "$work/$test.out"
  status=${PIPESTATUS[0]}
  set -e
  ok=$(grep -c '^ok [0-9]* - ' "$work/$test.out" || true)
  bad=$(grep -c '^not ok [0-9]* - ' "$work/$test.out" || true)
  if ((status != 0 && bad == 0)); then
    echo "not ok - $test.sh stopped with status $status"
    bad=1
  fi
  passed=$((passed + ok))
  failed=$((failed + bad))
done
echo "fleet: $passed passed, $failed failed"
((failed == 0))
