#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The install components as `cmake --install --component` makes them: `fleet`
# is exactly what the fleet's servers use (the alert rules, the inventory
# playbook), `board` is everything a board runs and none of that, and the two
# (with the static binary's notices, when there are any) together are the
# whole plain installation, so no file falls between them.
# Usage: components_test.sh SOURCE_DIR BUILD_DIR
set -u
root=$1
build=$2
# shellcheck source=testing/kit.sh
. "$root/testing/kit.sh"
kit_begin components_test
tmp= && kit_tmpdir tmp

# install NAME [--component C]: installs into $tmp/NAME with prefix /usr and
# lists the paths below it (files and links), sorted, in $tmp/NAME.list.
install_listed() {
  name=$1
  shift
  DESTDIR=$tmp/$name cmake --install "$build" --prefix /usr "$@" >"$tmp/$name.log" 2>&1 ||
    die "cmake --install $* failed: $(tail -n 5 "$tmp/$name.log")"
  (cd "$tmp/$name" 2>/dev/null && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/$name.list"
}
install_listed all
install_listed board --component board
install_listed fleet --component fleet
install_listed notices --component static-notices

# What belongs on a server, by installed path.
fleet_files='usr/share/tarn-info/ansible/tarn-info-inventory.yml
usr/share/tarn-info/prometheus/accepted-duplicates.rules.yml
usr/share/tarn-info/prometheus/alertmanager-routes.yml
usr/share/tarn-info/prometheus/tarn-info.rules.yml'
check "fleet holds the rules and the playbook, nothing else" "$fleet_files" "$(cat "$tmp/fleet.list")"

# What a board needs, a few from each kind of file: the tool, the boot path,
# the fact script the server must not get, a unit, the completions.
while read -r path; do
  check_run "board holds $path" grep -qx "$path" "$tmp/board.list"
done <<EOF
usr/bin/tarn-info
usr/lib/tarn-info/values.sh
usr/lib/tarn-info/machine-id-setup
etc/ansible/facts.d/tarn_info.fact
etc/default/tarn-info
usr/lib/systemd/system/tarn-info-hostname.service
usr/lib/udev/rules.d/60-tarn-info.rules
usr/share/bash-completion/completions/tarn-info
EOF
for path in $fleet_files; do
  check_lacks "board lacks $path" "$path" "$(cat "$tmp/board.list")"
done

LC_ALL=C sort -u "$tmp/board.list" "$tmp/fleet.list" "$tmp/notices.list" >"$tmp/union.list"
check "board, fleet and the notices are the whole installation" "$(cat "$tmp/all.list")" "$(cat "$tmp/union.list")"
check "board and fleet share no file" "" "$(LC_ALL=C comm -12 "$tmp/board.list" "$tmp/fleet.list")"
finish
