#!/bin/bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Checks the tarn-info bash completion: sources it, sets COMP_WORDS, COMP_CWORD,
# COMP_LINE and COMP_POINT as readline would for a command line with the cursor
# at its end, calls the completion function and compares COMPREPLY.  The cases
# run with plain bash and, when the bash-completion package is installed, once
# more with its helpers loaded.  Needs only bash.

here=${BASH_SOURCE[0]%/*}
[[ $here == "${BASH_SOURCE[0]}" ]] && here=.
here=$(cd -- "$here" && pwd) || exit 1
script=$here/tarn-info
main=${BASH_COMPLETION_MAIN:-/usr/share/bash-completion/bash_completion}

# shellcheck source=testing/kit.sh
. "$here/../testing/kit.sh"
kit_begin completion
tmp= && kit_tmpdir tmp
: >"$tmp/fuses.bin"
: >"$tmp/serial.bin"
: >"$tmp/saved image.bin"
mkdir "$tmp/images"
cd "$tmp" || exit 1

all='cpu_id reg_id hw_variant serial_num mac_addr --json --plain --nvmem'

# Each case: the command line up to the cursor, a tab, and the expected
# replies separated by "|" (in any order; empty for none).
cases=(
    "tarn-info 	${all// /|}"
    "tarn-info se	serial_num"
    "tarn-info --	--json|--plain|--nvmem"
    "tarn-info --j	--json"
    "tarn-info --json ma	mac_addr"
    "tarn-info --nvmem se	serial.bin"
    "tarn-info --nvmem fu	fuses.bin"
    "tarn-info --nvmem sa	saved image.bin"
    "tarn-info --nvmem im	images"
    "tarn-info --nvmem x	"
    "tarn-info --nvmem fuses.bin 	${all// /|}"
    "tarn-info --nvmem fuses.bin c	cpu_id"
)

# same_set WANT: whether COMPREPLY holds exactly the "|"-separated WANT.
same_set()
{
    local -a want=()
    local -A left=()
    local w
    [[ -n $1 ]] && IFS='|' read -ra want <<<"$1"
    ((${#want[@]} == ${#COMPREPLY[@]})) || return 1
    for w in "${want[@]}"; do left[$w]=1; done
    for w in "${COMPREPLY[@]}"; do
        [[ -n ${left[$w]-} ]] || return 1
        unset 'left[$w]'
    done
    return 0
}

# run_cases MODE: one check per case.
run_cases()
{
    local mode=$1 c line want got
    local -a words
    check_contains "[$mode] tarn-info is bound to _tarn_info" '-F _tarn_info tarn-info' \
        "$(complete -p tarn-info 2>/dev/null)"
    for c in "${cases[@]}"; do
        line=${c%%	*}
        want=${c#*	}
        read -ra words <<<"$line"
        [[ $line == *' ' ]] && words+=('')
        COMP_WORDS=("${words[@]}")
        COMP_CWORD=$((${#words[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        COMPREPLY=()
        _tarn_info tarn-info "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
        if same_set "$want"; then
            pass "[$mode] '$line<TAB>'"
        else
            got=$(IFS='|'; echo "${COMPREPLY[*]}")
            fail "[$mode] '$line<TAB>'" "want '$want', got '$got'"
        fi
    done
}

modes=(plain)
[[ -r $main ]] && modes+=(bash-completion)
for mode in "${modes[@]}"; do
    # Each mode in a shell of its own, so the helpers of one do not help the
    # other; the kit counts the checks made there too.
    (
        if [[ $mode == bash-completion ]]; then
            # shellcheck source=/dev/null
            . "$main" >/dev/null 2>&1
        fi
        # shellcheck source-path=SCRIPTDIR source=tarn-info
        if ! . "$script"; then
            fail "[$mode] $script can be sourced"
            exit 0
        fi
        run_cases "$mode"
    )
done
[[ -r $main ]] || echo "completion: bash-completion not installed, checked without its helpers"
finish
