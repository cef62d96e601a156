#!/bin/sh
# SPDX-FileCopyrightText: 2027 The tarn-info developers
# SPDX-License-Identifier: MIT
# Boards without a value never share the empty one. A label a series lacks
# reads as "" in a query, so a count by a field over all boards puts every
# blank or read-locked bank into one group: 0.1.0's bench once showed it as
# 3,000 extra TarnInfoSharedSerial alerts at 100,000 boards, one for each
# board without a serial number. The rules keep such boards out three
# times: the counts select field!="", drop an empty value after counting
# (unless on (field) vector(1)), and the boards' selection asks for
# field!="" again. The unit tests (tarn-info.rules.test.yml, with blank and
# serial-locked boards) are run by promtool on copies of the rules with
# each guard removed (any one alone keeps the alerts exact) and with all
# three removed (the plain count, which must fail them).
# Usage: sh empty_value_test.sh SOURCE_DIR
set -eu
repo=$1
# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin rules-empty-value
dir=$repo/integrations/prometheus
work=
kit_tmpdir work
cp "$dir/tarn-info.rules.test.yml" "$dir/accepted-duplicates.test.rules.yml" "$work/"

# The three guards, as sed expressions over every field's line.
counts_select='s/^\( *expr: count by (\([a-z_]*\)) (tarn_info\){\2!=""}/\1/'
counts_drop='s/^\( *expr: count by (\([a-z_]*\)) (tarn_info[^)]*) > 1\) unless on (\2) vector(1)$/\1/'
boards_select='s/^\( *expr: max by (instance, \([a-z_]*\)) (tarn_info\){\2!=""}\( and on (\2) last_over_time(tarn_info:shared_value:count\)/\1\3/'
fields=$(grep -c '^ *- record: tarn_info:shared_value:count$' "$dir/tarn-info.rules.yml")
check_run "the rules count shared values of several fields ($fields)" test "$fields" -gt 1

# mutated NAME LINES SED...: the rules with SED applied, as NAME, beside the
# unit tests; checks that LINES lines per field changed.
mutated() {
  name=$1 lines=$2
  shift 2
  sed "$@" "$dir/tarn-info.rules.yml" >"$work/$name.yml"
  check "$name: the copy differs in $lines lines per field" $((fields * lines * 2)) \
    "$(diff "$dir/tarn-info.rules.yml" "$work/$name.yml" | grep -c '^[<>]')"
  sed "s|^  - tarn-info.rules.yml$|  - $name.yml|" "$dir/tarn-info.rules.test.yml" >"$work/$name.test.yml"
}

phase "one guard removed: the alerts stay exact"
for guard in counts_select counts_drop boards_select; do
  case $guard in
    counts_select) expression=$counts_select ;;
    counts_drop) expression=$counts_drop ;;
    *) expression=$boards_select ;;
  esac
  mutated "without-$guard" 1 -e "$expression"
  # shellcheck disable=SC2016 # expanded by the inner shell
  check_run "without $guard: promtool test rules passes" \
    sh -c 'cd "$1" && promtool test rules "$2"' sh "$work" "without-$guard.test.yml"
done

phase "all three removed, as a plain count: the tests fail"
# The counts' two guards are on one line.
mutated plain-count 2 -e "$counts_select" -e "$counts_drop" -e "$boards_select"
status=0
out=$(cd "$work" && promtool test rules plain-count.test.yml 2>&1) || status=$?
check "a plain count: promtool test rules fails" 1 "$status"
check_contains "a plain count: boards without a serial number share the empty one" \
  'alertname="TarnInfoSharedSerial", field="serial_num", instance="blank1:9100"' "$out"

finish
