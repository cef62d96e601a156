#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Checks the tarn-info fish completion in a real fish: with completion/ first
# in fish_complete_path, where fish looks for tarn-info.fish by the command's
# name, `complete -C LINE` prints what fish offers for LINE with the cursor at
# its end, a word and its description a line. Needs fish.
# Also checks that Debian's fish reads the folder the package installs it in.
# Usage: fish_completion_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd) || exit 1
# shellcheck source=testing/kit.sh
. "$here/../testing/kit.sh"
kit_begin fish_completion_test
fish=${FISH:-fish}
command -v "$fish" >/dev/null || die "no fish"
tmp= && kit_tmpdir tmp
mkdir "$tmp/bin" "$tmp/work" "$tmp/work/images"
# fish loads a command's completions only when the command is on PATH.
printf '#!/bin/sh\n' >"$tmp/bin/tarn-info"
chmod +x "$tmp/bin/tarn-info"
PATH=$tmp/bin:$PATH
: >"$tmp/work/fuses.bin"
: >"$tmp/work/serial.bin"
: >"$tmp/work/saved image.bin"
cd "$tmp/work" || exit 1

fields='cpu_id|reg_id|hw_variant|serial_num|mac_addr'
# Each case: the command line up to the cursor, a tab, and the expected
# words separated by "|" (in any order; empty for none). As fish does for
# every command, options are offered once the word begins with "-".
# Folders come with their "/".
cases="tarn-info 	$fields
tarn-info -	--json|--plain|--nvmem
tarn-info se	serial_num
tarn-info --	--json|--plain|--nvmem
tarn-info --j	--json
tarn-info --json ma	mac_addr
tarn-info cpu_id cpu_id 	$fields
tarn-info --nvmem se	serial.bin
tarn-info --nvmem fu	fuses.bin
tarn-info --nvmem sa	saved image.bin
tarn-info --nvmem im	images/
tarn-info --nvmem 	fuses.bin|serial.bin|saved image.bin|images/
tarn-info --nvmem x	
tarn-info --nvmem fuses.bin 	$fields
tarn-info --nvmem fuses.bin --p	--plain"

tab=$(printf '\t')
while IFS="$tab" read -r line want; do
  want=$(printf '%s\n' "$want" | tr '|' '\n' | grep -v '^$' | sort)
  # The line reaches fish as an argument, never as fish code.
  # shellcheck disable=SC2016 # fish expands $argv
  got=$("$fish" --no-config -c 'set -g fish_complete_path $argv[1]; complete -C $argv[2]' \
    "$here" "$line" | cut -f1 | sort)
  check "'$line<TAB>'" "$want" "$got"
done <<EOF_CASES
$cases
EOF_CASES
# The package installs the file where Debian's fish looks by default.
vendor=/usr/share/fish/vendor_completions.d
# shellcheck disable=SC2016 # fish expands $argv
check_run "$vendor is in fish_complete_path" \
  env HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" "$fish" -c 'contains -- $argv[1] $fish_complete_path' "$vendor"
finish
