#!/usr/bin/env zsh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Checks the tarn-info zsh completion in a real interactive zsh: starts
# `zsh -f -i` on a pseudo-terminal (zsh/zpty) with completion/ first in its
# fpath and compinit loaded, types each command line followed by a tab, and
# compares the words the completion offers. A wrapper around compadd, zsh's
# one way of offering words, writes every offered word to a file; a
# post-completion hook marks the end. Also checks that Debian's zsh reads the
# folder the package installs it in. Needs only zsh.
emulate -R zsh
setopt no_unset
zmodload zsh/zpty || exit 1

here=${0:A:h}
# The kit is POSIX sh: its functions keep sh's rules when zsh runs them.
emulate sh -c '. "$here/../testing/kit.sh"'
kit_begin zsh_completion_test
kit_tmpdir tmp
mkdir $tmp/work $tmp/work/images
: >$tmp/work/fuses.bin
: >$tmp/work/serial.bin
: >"$tmp/work/saved image.bin"
cd $tmp/work

fields='cpu_id|reg_id|hw_variant|serial_num|mac_addr'
# Each case: the command line up to the cursor, a tab, and the expected
# words separated by "|" (in any order; empty for none). As zsh does for
# every command, options are offered once the word begins with "-" (the
# prefix-needed style). File names come quoted as they are inserted.
cases=(
  "tarn-info 	$fields"
  "tarn-info -	--json|--plain|--nvmem"
  "tarn-info se	serial_num"
  "tarn-info --	--json|--plain|--nvmem"
  "tarn-info --j	--json"
  "tarn-info --json ma	mac_addr"
  "tarn-info cpu_id cpu_id 	$fields"
  "tarn-info --nvmem se	serial.bin"
  "tarn-info --nvmem fu	fuses.bin"
  "tarn-info --nvmem sa	saved\\ image.bin"
  "tarn-info --nvmem im	images"
  "tarn-info --nvmem 	fuses.bin|serial.bin|saved\\ image.bin|images"
  "tarn-info --nvmem x	"
  "tarn-info --nvmem fuses.bin 	$fields"
  "tarn-info --nvmem fuses.bin --p	--plain"
  "tarn-info --nvmem fuses.bin c	cpu_id"
)

# What the shell on the terminal runs before the line is typed: no prompt, no
# start-up files (-f), the completion system with completion/ first in fpath.
setup=(
  "PS1= PS2= RPS1="
  "fpath=(${(q)here} \$fpath)"
  "autoload -Uz compinit && compinit -u -D"
  "compadd() {
     if (( \${@[(I)-[OAD]*]} )); then builtin compadd \"\$@\"; return; fi
     local -a offered
     builtin compadd -A offered \"\$@\"
     (( \$#offered )) && print -rl -- \"\${offered[@]}\" >>${(q)tmp}/offered
     builtin compadd \"\$@\"
   }"
  "tarn_done() { print -r -- '@@done' >>${(q)tmp}/offered }"
  "compprefuncs=() comppostfuncs=(tarn_done)"
)

# complete LINE: prints the words offered for LINE, one a line, sorted.
complete() {
  local line=$1 tries=0
  : >$tmp/offered
  zpty tarn zsh -f -i
  local s
  for s in $setup; do zpty -w tarn $s; done
  zpty -w -n tarn "$line"$'\t'
  # Wait for the hook's mark (30 s at most), draining the terminal meanwhile.
  until grep -qx @@done $tmp/offered; do
    (( ++tries <= 600 )) || { zpty -d tarn; print -r -- "@@timeout"; return 0; }
    zpty -r -t tarn junk 2>/dev/null || sleep 0.05
  done
  zpty -d tarn
  grep -vx @@done $tmp/offered | sort -u
}

for c in $cases; do
  line=${c%%$'\t'*}
  want=$(print -rl -- ${(s:|:)${c#*$'\t'}} | sort -u)
  got=$(complete $line)
  check "'$line<TAB>'" "$want" "$got"
done
# The package installs _tarn-info where Debian's zsh looks by default.
vendor=/usr/share/zsh/vendor-completions
check_run "$vendor is in zsh's fpath" zsh -f -c '(( ${fpath[(Ie)$1]} ))' zsh $vendor
finish
