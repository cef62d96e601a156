#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The check kit's own test. Usage: kit_test.sh SHELL [ARG...], e.g.
# `dash testing/kit_test.sh dash` or `busybox sh testing/kit_test.sh busybox sh`:
# small scripts that source the kit run under SHELL, and their output, exit
# status and what they leave behind are compared with what the kit promises.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
kit=$here/kit.sh
[ "$#" -gt 0 ] || set -- sh
shell="$*"
# shellcheck source=testing/kit.sh
. "$kit"
kit_begin kit_test
work= && kit_tmpdir work
log=$work/log
# The children's temporary folders, the kit's own among them: all must be
# gone when they end.
mkdir "$work/tmp"

# child NAME: the script on standard input, after a header that sources the
# kit and names the log, becomes $work/NAME.sh.
child() {
  {
    printf 'set -eu\n. "%s"\nlog="%s"\n' "$kit" "$log"
    cat
  } >"$work/$1.sh"
}

# run_child NAME: runs it under the shell being tested; sets out, err, status.
run_child() {
  status=0
  : >"$log"
  # shellcheck disable=SC2086 # the shell and its arguments, e.g. "busybox sh"
  TMPDIR=$work/tmp $shell "$work/$1.sh" >"$work/$1.out" 2>"$work/$1.err" || status=$?
  out=$(cat "$work/$1.out")
  err=$(cat "$work/$1.err")
}

phase "what the checks print and count, under $shell"
child mixed <<'EOF'
kit_begin mixed
phase one
pass p1
fail f1 "a detail" "two
lines"
check c-eq x x
check c-ne x y
check_contains cc-yes b abc
check_contains cc-no z abc
check_lacks cl-yes z abc
check_lacks cl-no b abc
check_run r-yes true
check_run r-no sh -c 'echo said this; exit 3'
check_status s-yes 3 sh -c 'exit 3'
check_status s-no 4 sh -c 'exit 3'
check_shown sh-yes sh -c 'echo shown'
check_shown sh-no sh -c 'echo shown too; exit 2'
( check in-subshell x y )
kit_count
printf '%s %s\n' "$kit_passed" "$kit_failed"
printf 'a\nb\n' | while read -r l; do check "piped $l" a "$l"; done
kit_prefix="for x: "
pass prefixed
kit_prefix=
finish
EOF
expected_mixed="ok 1 - p1
not ok 2 - f1
#   a detail
#   two
#   lines
ok 3 - c-eq
not ok 4 - c-ne
#   expected:
#     x
#   got:
#     y
ok 5 - cc-yes
not ok 6 - cc-no
#   expected to find:
#     z
#   in:
#     abc
ok 7 - cl-yes
not ok 8 - cl-no
#   did not expect:
#     b
#   in:
#     abc
ok 9 - r-yes
not ok 10 - r-no
#   command: 'sh' '-c' 'echo said this; exit 3'
#   expected exit status 0, got 3
#   output (its last 40 lines at most):
#     said this
ok 11 - s-yes
not ok 12 - s-no
#   command: 'sh' '-c' 'exit 3'
#   expected exit status 4, got 3
shown
ok 13 - sh-yes
shown too
not ok 14 - sh-no
#   command: 'sh' '-c' 'echo shown too; exit 2'
#   expected exit status 0, got 2
not ok 15 - in-subshell
#   expected:
#     x
#   got:
#     y
7 8
ok 16 - piped a
not ok 17 - piped b
#   expected:
#     a
#   got:
#     b
ok 18 - for x: prefixed
1..18
# 9 passed, 9 failed"
run_child mixed
# The rest of this file judges with the kit's own checks, so first compare
# one script's whole output by hand: a kit whose checks always pass stops here.
first_line=${out%%"
"*}
rest=${out#*"
"}
case $first_line in
  "--- one (at "[0-9]*" s)") ;;
  *) die "the phase line is not '--- one (at N s)': $first_line" ;;
esac
[ "$rest" = "$expected_mixed" ] || die "the checks printed, instead of what was expected:
$rest"
[ "$status" -eq 1 ] || die "a script with failed checks exited $status, not 1"
pass "each check's line, its details, subshell and pipeline checks counted, the closing line, exit status 1"

child all_pass <<'EOF'
kit_begin all_pass
check a x x
check_run b true
finish
EOF
run_child all_pass
check "only passing checks: exit status 0" 0 "$status"
check "only passing checks: the closing lines" "ok 1 - a
ok 2 - b
1..2
# 2 passed, 0 failed" "$out"

child no_check <<'EOF'
kit_begin no_check
finish
EOF
run_child no_check
check "no check ran: exit status 1" 1 "$status"
check "no check ran: told and counted as a failure" "not ok 1 - at least one check ran
1..1
# 0 passed, 1 failed" "$out"

phase "a TAP consumer reads the results: Perl's prove"
# prove runs each script under the shell being tested and judges it by the
# TAP it prints alone: its numbers, "not ok" lines and the plan.
prove_child() {
  status=0
  # shellcheck disable=SC2086
  (cd "$work" && TMPDIR=$work/tmp prove --exec "$shell" "$1.sh" >"$work/$1.prove" 2>&1) || status=$?
  out=$(cat "$work/$1.prove")
}
prove_child all_pass
check "prove: a script whose checks pass passes" 0 "$status"
check_contains "prove: it counted both checks" "Tests=2" "$out"
prove_child mixed
check "prove: a script with failed checks fails" 1 "$status"
check_contains "prove: it names the failed checks by number" "Failed tests:  2, 4, 6, 8, 10, 12, 14-15, 17" "$out"
check_contains "prove: and reads the plan" "Failed 9/18 subtests" "$out"
prove_child no_check
check "prove: a script in which no check ran fails" 1 "$status"

phase "clean-ups on every way a script ends"
# Each way of ending: the script's last lines, its exit status, and a text
# its standard error must hold ("" for none).
for way in "finish-passed|pass a; finish|0|" \
  "finish-failed|fail a; finish|1|" \
  "exit-3|exit 3|3|" \
  "die|die boom|1|ends: boom" \
  "set-e|false; pass never|1|" \
  "end-of-file|pass a|0|"; do
  name=${way%%|*}
  rest=${way#*|}
  ending=${rest%%|*}
  rest=${rest#*|}
  want_status=${rest%%|*}
  want_err=${rest#*|}
  child "ends-$name" <<EOF
kit_begin ends
kit_tmpdir dir
printf '%s\n' "\$dir" >"\$log.dir"
kit_cleanup sh -c 'printf "%s|%s\n" "\$1" "\$2" >>"\$3"' sh first "it's two words" "\$log"
kit_cleanup sh -c 'printf "%s\n" "\$1" >>"\$2"' sh second "\$log"
$ending
EOF
  run_child "ends-$name"
  check "$name: exit status" "$want_status" "$status"
  check "$name: clean-ups ran once, last registered first, words kept" "second
first|it's two words" "$(cat "$log")"
  check_run "$name: the temporary folder is gone" test ! -e "$(cat "$log.dir")"
  check_contains "$name: standard error" "$want_err" "$err"
done

child subshells <<'EOF'
kit_begin subshells
kit_cleanup sh -c 'printf "ran\n" >>"$1"' sh "$log"
( exit 0 )
v=$(printf x)
check "a subshell's end ran no clean-up ($v)" "" "$(cat "$log")"
finish
EOF
run_child subshells
check "subshells end without running the main script's clean-ups" "0|ran" "$status|$(cat "$log")"

phase "clean-ups on a signal, which then ends the script"
/usr/bin/env --default-signal=INT true || die "env cannot reset a signal's handling (coreutils 8.31 or later needed)"
child signalled <<'EOF'
kit_begin signalled
kit_tmpdir dir
sleep 300 &
kit_cleanup kill "$!"
kit_cleanup sh -c 'printf "ran\n" >>"$1"' sh "$log"
printf '%s %s\n' "$!" "$dir" >"$log.ready"
wait
pass "never reached"
EOF
for sig in INT:130 TERM:143 HUP:129; do
  name=${sig%%:*}
  rm -f "$log.ready"
  : >"$log"
  # A script's background job starts with SIGINT ignored, which a shell then
  # cannot trap: env gives the child the default handling back.
  # shellcheck disable=SC2086
  TMPDIR=$work/tmp /usr/bin/env --default-signal=INT $shell "$work/signalled.sh" >"$work/signalled.out" 2>&1 &
  pid=$!
  tries=0
  while [ ! -s "$log.ready" ] && [ "$tries" -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  read -r sleeper dir <"$log.ready" || die "the signalled script did not start"
  kill -s "$name" "$pid"
  status=0
  wait "$pid" || status=$?
  check "SIG$name: the script ends by the signal" "${sig#*:}" "$status"
  check "SIG$name: its clean-ups ran once" "ran" "$(cat "$log")"
  check_run "SIG$name: the temporary folder is gone" test ! -e "$dir"
  tries=0
  while kill -0 "$sleeper" 2>/dev/null && [ "$tries" -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  check_status "SIG$name: the process it started is stopped" 1 kill -0 "$sleeper"
done

phase "the caller's traps"
child trap_before <<'EOF'
trap 'printf "the caller'"'"'s trap ran\n"' EXIT
kit_begin trap_before
pass "never reached"
EOF
run_child trap_before
check "a trap set before kit_begin: kit_begin refuses, exit status 1" 1 "$status"
check_contains "a trap set before kit_begin: the reason" "a trap is already set" "$err"
check "a trap set before kit_begin: it still runs" "the caller's trap ran" "$out"
for sig in EXIT INT TERM HUP; do
  child "trap_after_$sig" <<EOF
kit_begin trap_after
pass a
# The new trap still cleans up, or each run would leave the kit's folder.
trap 'printf "replaced\n"; kit_run_cleanups' $sig
finish
EOF
  run_child "trap_after_$sig"
  check "$sig trap replaced after kit_begin: finish fails" 1 "$status"
  check_contains "$sig trap replaced after kit_begin: told" "not ok 2 - the kit's EXIT INT TERM HUP traps are in place" "$out"
done

# Signals ignored before the script starts (a background job's SIGINT) or
# by the caller stay ignored: neither is a trap lost.
child ignored <<'EOF'
trap '' HUP
kit_begin ignored
pass a
finish
EOF
status=0
# shellcheck disable=SC2086
TMPDIR=$work/tmp /usr/bin/env --ignore-signal=INT $shell "$work/ignored.sh" >"$work/ignored.out" 2>&1 || status=$?
check "SIGINT ignored from the start, SIGHUP by the caller: the script runs and passes" \
  "0|ok 1 - a
1..1
# 1 passed, 0 failed" "$status|$(cat "$work/ignored.out")"

phase "the names the kit sets"
child names <<'EOF'
before= after= dir=
names() { set | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)=.*/\1/p' | sort -u; }
before=$(names)
kit_begin names
phase p
kit_tmpdir dir
kit_cleanup true
check c x x
check_status s 0 true
after=$(names)
printf '%s\n' "$before" >"$log.before"
printf '%s\n' "$after" | while read -r n; do
  grep -qx "$n" "$log.before" || case $n in kit_*) ;; *) printf '%s\n' "$n" ;; esac
done >"$log.new"
check "variables other than kit_*" "" "$(cat "$log.new")"
finish
EOF
run_child names
check "the kit sets no variable outside kit_*" 0 "$status"
[ "$status" -eq 0 ] || printf '%s\n' "$out"

check "every script removed its temporary folders, the kit's own too" "" "$(ls -A "$work/tmp")"
finish
