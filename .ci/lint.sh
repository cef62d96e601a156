#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Lints every file git tracks that one of the linters reads: shell scripts
# with "shellcheck -x", Python with flake8, C and C++ with clang-format's check
# against .clang-format. The files are found, not listed, so a new script
# anywhere in the tree is covered:
# - shell: named *.sh or *.bash, or a first line "#!" naming sh, bash, dash,
#   ksh or busybox (also through env), or a "# shellcheck shell=" line among
#   the first five (sourced files and completions have no "#!");
# - Python: named *.py, or a "#!" naming python;
# - C and C++: named *.c, *.cc, *.cpp, *.h or *.hpp.
# zsh scripts (a "#!" naming zsh, *.zsh, zsh completions) are left out and
# named: shellcheck cannot read zsh.
# Every file a linter faults is named, and any fault fails the step.
set -euo pipefail
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh git shellcheck flake8 clang-format >&2

shell=()
python=()
cxx=()
zsh=()

# The interpreter a "#!" line names, past env and its options.
interpreter() {
  local words
  read -r -a words <<<"${1#"#!"}"
  local i=0
  if [[ ${words[0]:-} == */env || ${words[0]:-} == env ]]; then
    i=1
    while [[ ${words[i]:-} == -* ]]; do i=$((i + 1)); done
  fi
  local name=${words[i]:-}
  name=${name##*/}
  # busybox sh, busybox ash: the applet is the shell.
  if [[ $name == busybox ]]; then name=${words[i + 1]:-sh}; fi
  printf '%s' "$name"
}

classify() {
  local path=$1 first="" line n=0
  case $path in
    *.sh | *.bash) shell+=("$path") && return ;;
    *.zsh) zsh+=("$path") && return ;;
    *.py) python+=("$path") && return ;;
    *.c | *.cc | *.cpp | *.h | *.hpp) cxx+=("$path") && return ;;
  esac
  # LC_ALL=C: a binary file's first bytes are read as bytes.
  LC_ALL=C IFS= read -r -n 200 first <"$path" 2>/dev/null || true
  # zsh's completion files start with their own tag.
  if [[ $first == '#compdef'* ]]; then
    zsh+=("$path")
    return
  fi
  if [[ $first == '#!'* ]]; then
    case $(interpreter "$first") in
      sh | ash | bash | dash | ksh | mksh) shell+=("$path") ;;
      zsh) zsh+=("$path") ;;
      python | python3*) python+=("$path") ;;
    esac
    return
  fi
  while LC_ALL=C IFS= read -r -n 200 line && [[ $n -lt 5 ]]; do
    n=$((n + 1))
    if [[ $line == '# shellcheck shell='* ]]; then
      shell+=("$path")
      return
    fi
  done <"$path" 2>/dev/null || true
}

while IFS= read -r -d '' path; do
  # Links are checked where they point, if that is tracked.
  [[ -f $path && ! -L $path ]] || continue
  classify "$path"
done < <(git ls-files -z)

# shellcheck source-path=SCRIPTDIR source=../testing/kit.sh
. testing/kit.sh
kit_begin lint

# lint TOOL FILES... -- COMMAND...: runs COMMAND on the files and shows what
# it says; a file passes unless a "FILE:LINE:..." line names it.
lint() {
  local tool=$1
  shift
  local files=()
  while [[ $1 != -- ]]; do
    files+=("$1")
    shift
  done
  shift
  phase "$tool: ${#files[@]} files"
  [[ ${#files[@]} -gt 0 ]] || return 0
  local said status=0
  said=$("$@" "${files[@]}" 2>&1) || status=$?
  [[ -z $said ]] || printf '%s\n' "$said"
  local faulted file named=0
  faulted=$(printf '%s\n' "$said" | sed -n 's/^\([^: ]*\):[0-9][0-9]*:.*/\1/p' | sort -u)
  for file in "${files[@]}"; do
    if grep -qxF -- "$file" <<<"$faulted"; then
      fail "$tool $file"
      named=$((named + 1))
    else
      pass "$tool $file"
    fi
  done
  # A failure in no file of the list (a sourced file, a broken tool) fails
  # all the same.
  if [[ $status -ne 0 && $named -eq 0 ]]; then
    fail "$tool" "exit status $status, in: ${faulted:-no file named}"
  fi
}

lint "shellcheck -x" "${shell[@]}" -- shellcheck -x -f gcc
lint flake8 "${python[@]}" -- flake8
lint "clang-format" "${cxx[@]}" -- clang-format --dry-run -Werror
for path in "${zsh[@]}"; do echo "not checked (zsh, which shellcheck cannot read): $path"; done
check_shown "commit subjects of at most 72 characters: commit-subjects.sh" sh .ci/commit-subjects.sh
finish
