#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The shell half's size at a commit (default HEAD): its files (tracked, found
# by name *.sh *.bash *.zsh or by a #! line naming a shell), their lines, the
# longest, and the functions defined in more than one of them.
# Usage: scripts/shell-metrics.sh [REV]
set -eu
cd "$(dirname "$0")/.."
rev=${1:-HEAD}
# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin shell-metrics
work= && kit_tmpdir work

git ls-tree -r --name-only "$rev" | while IFS= read -r path; do
  case $path in
    *.sh | *.bash | *.zsh) printf '%s\n' "$path" ;;
    *)
      first=$(git show "$rev:$path" 2>/dev/null | head -c 80 | head -n 1) || first=
      case $first in
        '#!'*[/\ ]sh | '#!'*[/\ ]sh\ * | '#!'*bash* | '#!'*dash* | '#!'*zsh* | '#!'*[/\ ]ash*) printf '%s\n' "$path" ;;
      esac
      ;;
  esac
done >"$work/files"

: >"$work/lines"
: >"$work/functions"
while IFS= read -r path; do
  git show "$rev:$path" >"$work/file"
  printf '%s %s\n' "$(wc -l <"$work/file")" "$path" >>"$work/lines"
  # name() { ... and function name { ..., one line per file and name
  sed -n 's/^[[:space:]]*\(function[[:space:]]\{1,\}\)\{0,1\}\([A-Za-z_][A-Za-z0-9_]*\)[[:space:]]*()[[:space:]]*\({.*\)\{0,1\}$/\2/p' "$work/file" |
    sort -u | sed "s|\$| $path|" >>"$work/functions"
done <"$work/files"

files=$(wc -l <"$work/files")
lines=$(awk '{ n += $1 } END { print n + 0 }' "$work/lines")
printf 'shell files: %d, lines: %d\n' "$files" "$lines"
printf 'longest: %s\n' "$(sort -n "$work/lines" | tail -n 1)"
awk '{ n[$1]++; f[$1] = f[$1] " " $2 } END { for (k in n) if (n[k] > 1) print k ":" f[k] }' "$work/functions" | sort >"$work/shared"
printf 'functions defined in more than one file: %d\n' "$(wc -l <"$work/shared")"
sed 's/^/  /' "$work/shared"
