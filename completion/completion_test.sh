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

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-completion.XXXXXX") || exit 1
trap 'rm -rf -- "$tmp"' EXIT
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

# run_cases MODE: prints one line per failure on stderr, then "PASSED FAILED".
run_cases()
{
    local mode=$1 passed=0 failed=0 c line want got
    local -a words
    if [[ $(complete -p tarn-info 2>/dev/null) == *'-F _tarn_info tarn-info' ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL [$mode]: tarn-info is not bound to _tarn_info" >&2
    fi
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
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            got=$(IFS='|'; echo "${COMPREPLY[*]}")
            echo "FAIL [$mode]: '$line<TAB>': want '$want', got '$got'" >&2
        fi
    done
    echo "$passed $failed"
}

passed=0
failed=0
modes=(plain)
[[ -r $main ]] && modes+=(bash-completion)
for mode in "${modes[@]}"; do
    counts=$(
        if [[ $mode == bash-completion ]]; then
            # shellcheck source=/dev/null
            . "$main" >/dev/null 2>&1
        fi
        # shellcheck source-path=SCRIPTDIR source=tarn-info
        . "$script" || exit 1
        run_cases "$mode"
    )
    if [[ $counts =~ ^([0-9]+)\ ([0-9]+)$ ]]; then
        passed=$((passed + BASH_REMATCH[1]))
        failed=$((failed + BASH_REMATCH[2]))
    else
        failed=$((failed + 1))
        echo "FAIL [$mode]: could not source $script" >&2
    fi
done
[[ -r $main ]] || echo "completion: bash-completion not installed, checked without its helpers"
echo "completion: $passed passed, $failed failed"
((failed == 0))
