#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The fleet integrations, installed with `cmake --install` into a temporary
# tree (integrations/tests/run.sh) and each run by its real consumer from Debian's packages: Ansible, the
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
  rauc swupdate busybox shellcheck dash bash dbus systemd man-db util-linux curl jq python3 openssl cpio \
  mmdebstrap systemd-container
if [ "$(id -u)" -ne 0 ]; then
  echo "fleet: run as root: the tests need private mount and UTS namespaces" >&2
  exit 1
fi

shellcheck -x .ci/fleet.sh integrations/tests/*.sh

# The tests are registered in ctest (label root): this step installs their
# consumers and runs them all, so a new test file cannot be left out here.
sh scripts/install-deps.sh test
cmake --preset dev >/dev/null
cmake --build --preset dev
# FLEET_TESTS=NAME... runs only those of integrations/tests.
select=()
if [[ -n ${FLEET_TESTS:-} ]]; then
  select=(-R "^fleet_(${FLEET_TESTS// /|})\$")
fi
ctest --preset dev -L '^root$' -LE '^long$' "${select[@]}"
