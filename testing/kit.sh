# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
#
# The check kit every test script and CI step sources. POSIX sh; runs under
# bash, dash and BusyBox sh, also with `set -eu`.
#
#   . "$repo/testing/kit.sh"
#   kit_begin NAME            names the script, starts the clock, sets the
#                             EXIT INT TERM HUP traps that run the clean-ups
#   phase TEXT                prints "--- TEXT (at N s)"
#   pass NAME                 prints "ok N - NAME" (N counts the checks)
#   fail NAME [DETAIL...]     prints "not ok N - NAME" and each detail as a
#                             "#" comment line
#   check NAME EXPECTED ACTUAL            the two texts are equal
#   check_contains NAME NEEDLE HAYSTACK   NEEDLE occurs in HAYSTACK
#   check_lacks NAME NEEDLE HAYSTACK      NEEDLE does not occur in HAYSTACK
#   check_run NAME CMD...                 CMD exits 0
#   check_status NAME STATUS CMD...       CMD exits with STATUS
#   check_shown NAME CMD...   CMD exits 0; its output is shown as it runs
#   kit_cleanup CMD...        runs CMD on exit, last registered first
#   kit_tmpdir VAR            a mktemp -d folder in VAR, removed on exit
#   kit_prefix                a variable: when set, put before every check's
#                             name (say, the package or target a loop is on)
#   kit_quote WORD...         sets kit_quoted to the words quoted for eval
#                             or for a command string another shell runs
#   die MESSAGE               the message on stderr, exit 1
#   kit_debian_root DIR [OPT...] a Debian 12 minbase root in DIR (mmdebstrap
#                             with OPT..., as root), or die with its log
#   kit_count                 sets kit_passed and kit_failed to the counts
#                             so far (for a summary check over a group)
#   finish                    prints the plan "1..N" and "# N passed, N
#                             failed"; returns 1 if any check failed or
#                             none ran (call it last)
#
# check_run and check_status keep the command's output (stdout and stderr)
# and show its last kit_output_lines lines (40 unless the script sets it)
# only when the check fails. CMD runs in the current shell, so it may be a
# shell function; like any command tested by `if`, it runs with `set -e`
# off, so a function given as CMD chains its steps with && or tests their
# statuses itself.
#
# ShellCheck cannot tell that kit_tmpdir assigns VAR: write
# `dir= && kit_tmpdir dir`. zsh sources the kit with
# `emulate sh -c '. "$repo/testing/kit.sh"'`, so its functions keep sh's rules.
#
# The output is TAP, as git's test-lib prints it: "ok N - NAME" and
# "not ok N - NAME", the details and phases as comments or other lines a TAP
# reader passes over, and the plan "1..N" at the end, so `prove` or any TAP
# consumer reads a script's result; the last line is "# N passed, N failed".
#
# Results are counted in a file, not in variables, so a check made in a
# subshell or a pipeline counts too, and its number follows the others'.
#
# Clean-up: a script registers its own with kit_cleanup CMD... (or makes its
# folders with kit_tmpdir), never with trap. The kit owns the EXIT INT TERM
# HUP traps: kit_begin refuses to start when one of them is already set (a
# signal ignored with trap '' stays ignored), and finish fails when one was
# replaced afterwards, since the registered clean-ups would then not run.
# Clean-ups run once, last registered first, on a normal exit, `exit N`, die,
# a failure under `set -e`, and INT, TERM or HUP; after a signal the script
# ends by that same signal, so its caller sees it. A clean-up registered in a
# subshell belongs to that subshell and is lost with it: register in the
# main script. While the shell waits for a foreground command, it takes a
# signal only when that command ends (an interrupt from the terminal reaches
# both); processes started with & and stopped by a clean-up end at once.
#
# Sourcing defines the functions above; it, kit_begin and the checks set
# only variables whose names start with kit_.

kit_begun=
kit_name=${0##*/}

# kit_begin NAME
kit_begin() {
  [ -z "$kit_begun" ] || die "kit_begin called twice"
  kit_name=$1
  kit_started=$(date +%s)
  kit_ncleanups=0
  kit_cleaned=
  kit_state=$(mktemp -d "${TMPDIR:-/tmp}/kit.XXXXXX") || die "cannot make a temporary folder"
  : >"$kit_state/results"
  # The kit's traps would replace whatever was set, so a trap already set
  # is an error to be told, not something to drop without a word. A signal
  # ignored (trap '' SIG: by the caller, or from the start, as a background
  # job's SIGINT is, which a script cannot trap anyway) stays ignored.
  trap >"$kit_state/traps"
  kit_ignored=
  while IFS= read -r kit_line; do
    kit_signal=${kit_line##* }
    kit_signal=${kit_signal#SIG}
    case $kit_signal in
      EXIT | INT | TERM | HUP) ;;
      *) continue ;;
    esac
    case $kit_line in
      "trap -- '' "*) kit_ignored="$kit_ignored $kit_signal" ;;
      *)
        rm -rf -- "$kit_state"
        die "a trap is already set ($kit_line): register clean-ups with kit_cleanup after kit_begin instead"
        ;;
    esac
  done <"$kit_state/traps"
  kit_begun=1
  trap 'kit_on_exit' EXIT
  case " $kit_ignored " in *" INT "*) ;; *) trap 'kit_on_signal INT 2' INT ;; esac
  case " $kit_ignored " in *" TERM "*) ;; *) trap 'kit_on_signal TERM 15' TERM ;; esac
  case " $kit_ignored " in *" HUP "*) ;; *) trap 'kit_on_signal HUP 1' HUP ;; esac
  # What finish compares the traps with.
  trap >"$kit_state/traps.begin"
}

kit_require_begun() {
  [ -n "$kit_begun" ] || die "call kit_begin before $1"
}

# kit_quote WORD...: sets kit_quoted to the words, each in single quotes, so
# that eval (or sh -c) sees exactly these words again.
kit_quote() {
  kit_quoted=
  for kit_word in "$@"; do
    kit_rest=$kit_word
    kit_word=
    while :; do
      case $kit_rest in
        *\'*)
          kit_word="$kit_word${kit_rest%%\'*}'\\''"
          kit_rest=${kit_rest#*\'}
          ;;
        *)
          kit_word="$kit_word$kit_rest"
          break
          ;;
      esac
    done
    kit_quoted="$kit_quoted${kit_quoted:+ }'$kit_word'"
  done
}

# kit_cleanup CMD...
kit_cleanup() {
  kit_require_begun kit_cleanup
  [ "$#" -gt 0 ] || die "kit_cleanup needs a command"
  kit_quote "$@"
  kit_ncleanups=$((kit_ncleanups + 1))
  eval "kit_cleanup_$kit_ncleanups=\$kit_quoted"
}

# Removes a tree, also one with folders made read-only inside it.
kit_remove_tree() {
  [ -e "$1" ] || return 0
  chmod -R u+w -- "$1" 2>/dev/null || :
  rm -rf -- "$1"
}

# kit_tmpdir VAR
kit_tmpdir() {
  kit_require_begun kit_tmpdir
  case $1 in
    '' | [!A-Za-z_]* | *[!A-Za-z0-9_]*) die "kit_tmpdir: not a variable name: $1" ;;
  esac
  kit_dir=$(mktemp -d "${TMPDIR:-/tmp}/kit.XXXXXX") || die "cannot make a temporary folder"
  kit_cleanup kit_remove_tree "$kit_dir"
  eval "$1=\$kit_dir"
}

kit_run_cleanups() {
  [ -z "$kit_cleaned" ] || return 0
  kit_cleaned=1
  kit_command=
  while [ "$kit_ncleanups" -gt 0 ]; do
    eval "kit_command=\$kit_cleanup_$kit_ncleanups"
    kit_ncleanups=$((kit_ncleanups - 1))
    eval "$kit_command" || printf '%s: clean-up failed (status %d): %s\n' "$kit_name" "$?" "$kit_command" >&2
  done
  rm -rf -- "$kit_state"
}

kit_on_exit() {
  kit_exit_status=$?
  kit_run_cleanups
  exit "$kit_exit_status"
}

# kit_on_signal NAME NUMBER: clean up, then end by the same signal.
kit_on_signal() {
  trap - EXIT INT TERM HUP
  kit_run_cleanups
  kill -s "$1" "$$"
  exit $((128 + $2))
}

die() {
  printf '%s: %s\n' "$kit_name" "$*" >&2
  exit 1
}

# kit_debian_root DIR [MMDEBSTRAP-OPTION...]: a Debian 12 minbase root made
# in DIR by mmdebstrap as root (the caller installs mmdebstrap and checks for
# root); its log goes to DIR.log and its last lines into the message if it
# fails.
kit_debian_root() {
  kit_require_begun kit_debian_root
  kit_root=$1
  shift
  mmdebstrap --quiet --variant=minbase --mode=root "$@" bookworm "$kit_root" >"$kit_root.log" 2>&1 ||
    die "mmdebstrap failed: $(tail -n 20 "$kit_root.log")"
}

phase() {
  kit_require_begun phase
  printf -- '--- %s (at %d s)\n' "$1" "$(($(date +%s) - kit_started))"
}

# kit_number: sets kit_number to the number of the next check.
kit_number() {
  kit_number=1
  while IFS= read -r kit_line; do
    kit_number=$((kit_number + 1))
  done <"$kit_state/results"
}

pass() {
  kit_require_begun pass
  kit_number
  printf 'ok %d - %s%s\n' "$kit_number" "${kit_prefix-}" "$1"
  printf 'ok\n' >>"$kit_state/results"
}

# kit_print_indented INDENT TEXT: each line of TEXT after INDENT.
kit_print_indented() {
  kit_rest=$2
  while :; do
    case $kit_rest in
      *"
"*)
        printf '%s%s\n' "$1" "${kit_rest%%"
"*}"
        kit_rest=${kit_rest#*"
"}
        ;;
      *)
        printf '%s%s\n' "$1" "$kit_rest"
        break
        ;;
    esac
  done
}

# fail NAME [DETAIL...]
fail() {
  kit_require_begun fail
  kit_number
  printf 'not ok %d - %s%s\n' "$kit_number" "${kit_prefix-}" "$1"
  shift
  for kit_detail in "$@"; do
    kit_print_indented '#   ' "$kit_detail"
  done
  printf 'FAIL\n' >>"$kit_state/results"
}

# kit_fail_showing NAME LABEL TEXT LABEL TEXT: a failure with two texts.
kit_fail_showing() {
  fail "$1"
  kit_print_indented '#   ' "$2"
  kit_print_indented '#     ' "$3"
  kit_print_indented '#   ' "$4"
  kit_print_indented '#     ' "$5"
}

# check NAME EXPECTED ACTUAL
check() {
  if [ "$2" = "$3" ]; then
    pass "$1"
  else
    kit_fail_showing "$1" "expected:" "$2" "got:" "$3"
  fi
}

# check_contains NAME NEEDLE HAYSTACK
check_contains() {
  case $3 in
    *"$2"*) pass "$1" ;;
    *) kit_fail_showing "$1" "expected to find:" "$2" "in:" "$3" ;;
  esac
}

# check_lacks NAME NEEDLE HAYSTACK
check_lacks() {
  case $3 in
    *"$2"*) kit_fail_showing "$1" "did not expect:" "$2" "in:" "$3" ;;
    *) pass "$1" ;;
  esac
}

# kit_run_captured CMD...: runs CMD with its output in the state folder and
# sets kit_status to its exit status.
kit_run_captured() {
  kit_require_begun "a check"
  if "$@" >"$kit_state/output" 2>&1; then
    kit_status=0
  else
    kit_status=$?
  fi
}

# kit_fail_command NAME WANT CMD...: the failure of check_run/check_status.
kit_fail_command() {
  kit_name_of_check=$1
  kit_want=$2
  kit_got=$kit_status
  shift 2
  kit_quote "$@"
  kit_tail=$(tail -n "${kit_output_lines:-40}" "$kit_state/output")
  fail "$kit_name_of_check" "command: $kit_quoted" "expected exit status $kit_want, got $kit_got"
  if [ -n "$kit_tail" ]; then
    kit_print_indented '#   ' "output (its last ${kit_output_lines:-40} lines at most):"
    kit_print_indented '#     ' "$kit_tail"
  fi
}

# check_run NAME CMD...
check_run() {
  kit_check_name=$1
  shift
  kit_run_captured "$@"
  if [ "$kit_status" -eq 0 ]; then
    pass "$kit_check_name"
  else
    kit_fail_command "$kit_check_name" 0 "$@"
  fi
}

# check_status NAME STATUS CMD...
check_status() {
  kit_check_name=$1
  kit_check_want=$2
  shift 2
  kit_run_captured "$@"
  if [ "$kit_status" = "$kit_check_want" ]; then
    pass "$kit_check_name"
  else
    kit_fail_command "$kit_check_name" "$kit_check_want" "$@"
  fi
}

# check_shown NAME CMD...: for long steps (builds, test suites) whose own
# output belongs in the log whatever happens.
check_shown() {
  kit_require_begun check_shown
  kit_check_name=$1
  shift
  if "$@"; then
    pass "$kit_check_name"
  else
    kit_status=$?
    kit_quote "$@"
    fail "$kit_check_name" "command: $kit_quoted" "expected exit status 0, got $kit_status"
  fi
}

kit_count() {
  kit_require_begun kit_count
  kit_passed=0
  kit_failed=0
  while IFS= read -r kit_line; do
    case $kit_line in
      ok) kit_passed=$((kit_passed + 1)) ;;
      *) kit_failed=$((kit_failed + 1)) ;;
    esac
  done <"$kit_state/results"
}

# finish: the closing line; fails when a check failed, when none ran, or when
# the kit's traps were replaced (the clean-ups would not run).
finish() {
  kit_require_begun finish
  trap >"$kit_state/traps"
  if ! cmp -s "$kit_state/traps" "$kit_state/traps.begin"; then
    fail "the kit's EXIT INT TERM HUP traps are in place" \
      "a trap was replaced after kit_begin, so kit_cleanup's clean-ups would not run:" \
      "register clean-ups with kit_cleanup instead" "the traps now:" "$(cat "$kit_state/traps")"
  fi
  kit_count
  if [ "$kit_passed" -eq 0 ] && [ "$kit_failed" -eq 0 ]; then
    fail "at least one check ran"
    kit_failed=1
  fi
  printf '1..%d\n# %d passed, %d failed\n' "$((kit_passed + kit_failed))" "$kit_passed" "$kit_failed"
  [ "$kit_failed" -eq 0 ]
}
