#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Runs the Debug build of the tool under valgrind's memcheck on each way a
# run can end: the four layouts, an unreadable, short or missing fuse file,
# a device error, standard output or error refusing, and usage errors. Every
# run must be free of memory errors and leaks of any kind, end with the exit
# status the case expects, and leave no descriptor open but 0, 1 and 2.
set -euo pipefail
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh build valgrind

cmake -S . -B build/valgrind -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF \
  -DTARN_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/valgrind
tool=$PWD/build/valgrind/tarn-info/tarn-info
sample=$PWD/examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0/nvmem

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 100 "$sample" >"$work/short"
mkdir "$work/dir" "$work/rootfs"
cp -r examples/rootfs/sys "$work/rootfs/"
# A pipe whose reader has gone: the FIFO is opened for reading and writing,
# a second write end is taken, and the first one closed.
mkfifo "$work/fifo"
exec {fifo_rw}<>"$work/fifo" {broken}>"$work/fifo" {fifo_rw}>&-

failures=0
ran=0

# clean LOG: no memory error, every heap block freed, and no descriptor open
# at exit but 0, 1 and 2. Valgrind counts and lists its own log file among
# the open descriptors (as inherited), so the count is 4 with 3 standard
# ones, and the log must be the only one listed.
clean() {
  local log=$1
  grep -q "ERROR SUMMARY: 0 errors" "$log" || return 1
  grep -q "All heap blocks were freed" "$log" || return 1
  grep -q "FILE DESCRIPTORS: 4 open (3 std) at exit" "$log" || return 1
  ! grep -E "Open file descriptor [0-9]+:" "$log" | grep -qvF ": $log"
}

# launch LOG VAR=VALUE... -- ARG...: the tool under memcheck, started with
# only descriptors 0, 1 and 2 open.
launch() {
  local log=$1
  shift
  local vars=()
  while [ "$1" != "--" ]; do
    vars+=("$1")
    shift
  done
  shift
  for fd in /proc/$BASHPID/fd/*; do
    fd=${fd##*/}
    [ "$fd" -le 2 ] || eval "exec $fd>&-"
  done
  # The log goes to a high descriptor opened here: with --log-file valgrind
  # would open it as the lowest free one, filling a closed 1 or 2 before the
  # tool could see it closed.
  exec 9>"$log"
  exec env "${vars[@]}" valgrind --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=all --show-leak-kinds=all --track-fds=yes \
    --log-fd=9 "$tool" "$@"
}

# run_case NAME STATUS STDIN STDOUT STDERR VAR=VALUE... -- ARG...
# STDIN: null (/dev/null) or closed. STDOUT, STDERR: capture, broken (its
# reader has gone), full (/dev/full), closed. A captured stderr must hold one
# line when the run fails and nothing when it succeeds.
run_case() {
  local name=$1 want=$2 in_from=$3 out_to=$4 err_to=$5
  shift 5
  local dir="$work/case$ran"
  ran=$((ran + 1))
  mkdir "$dir"
  : >"$dir/err"
  local status=0
  (
    exec </dev/null
    [ "$in_from" = null ] || exec <&-
    case $out_to in
      capture) exec >"$dir/out" ;;
      broken) exec >&"$broken" ;;
      full) exec >/dev/full ;;
      closed) exec >&- ;;
    esac
    case $err_to in
      capture) exec 2>"$dir/err" ;;
      broken) exec 2>&"$broken" ;;
      full) exec 2>/dev/full ;;
      closed) exec 2>&- ;;
    esac
    launch "$dir/valgrind.log" "$@"
  ) || status=$?
  local problem=""
  if [ "$status" -ne "$want" ]; then
    problem="exit status $status, expected $want"
  elif ! clean "$dir/valgrind.log"; then
    problem="memcheck found a fault"
  elif [ "$err_to" = capture ] && [ "$(wc -l <"$dir/err")" -ne "$((want == 0 ? 0 : 1))" ]; then
    problem="stderr has $(wc -l <"$dir/err") lines"
  fi
  if [ -n "$problem" ]; then
    echo "FAILED: $name: $problem"
    cat "$dir/valgrind.log" "$dir/err"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

long_missing="$work/$(printf 'd%.0s' {1..200})/$(printf 'f%.0s' {1..200})"

run_case "text layout" 0 null capture capture -- --nvmem "$sample"
run_case "values layout" 0 null capture capture -- --plain --nvmem "$sample"
run_case "JSON object" 0 null capture capture -- --json --nvmem "$sample"
run_case "JSON array, selected fields" 0 null capture capture -- --json --plain mac_addr cpu_id mac_addr --nvmem "$sample"
run_case "below ROOTFS_BASE" 0 null capture capture ROOTFS_BASE="$work/rootfs" -- serial_num
run_case "closed stdin and stdout" 0 closed closed capture -- --nvmem "$sample"
run_case "missing file" 1 null capture capture -- --nvmem "$work/missing"
run_case "missing file, long path" 1 null capture capture -- --nvmem "$long_missing"
run_case "missing file, relative path" 1 null capture capture -- --nvmem no-such-dir/fuses.bin
run_case "ROOTFS_BASE not UTF-8" 1 null capture capture ROOTFS_BASE=$'\xff' -- --json
run_case "short file" 1 null capture capture -- --nvmem "$work/short"
run_case "directory" 1 null capture capture -- --nvmem "$work/dir"
run_case "device error (EIO)" 1 null capture capture -- --nvmem /proc/self/mem
run_case "stdout reader gone" 101 null broken capture -- --nvmem "$sample"
run_case "stdout reader gone, JSON" 101 null broken capture -- --json --nvmem "$sample"
run_case "stdout full" 101 null full capture -- --nvmem "$sample"
run_case "stdout full, JSON array" 101 null full capture -- --json --plain --nvmem "$sample"
run_case "stderr reader gone" 101 null capture broken -- --nvmem "$work/missing"
run_case "stderr full" 101 null capture full -- --nvmem "$work/short"
run_case "closed stdin and stderr" 1 closed capture closed -- --nvmem "$work/missing"
run_case "--nvmem without a path" 2 null capture capture -- --nvmem
run_case "argument not UTF-8" 2 null capture capture -- --json $'\xc3('
run_case "usage error, stderr full" 101 null capture full -- --nvmem

echo "valgrind: $((ran - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
