#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Commit subjects a log can show: every commit after the history that was
# already there (e1cecfc and before, whose subjects stay as they are) has a
# subject of at most 72 characters, the detail in its body. Names each
# commit over the limit.
# Usage: commit-subjects.sh [REVISION]   (default HEAD; a branch before it
# is merged, say)
set -eu
cd "$(dirname "$0")/.."
# The last commit of the history whose long subjects are left alone.
history=e1cecfc
# Commits after it that landed on main with longer subjects: history too.
landed=.ci/commit-subjects.landed
limit=72
# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin commit-subjects
work= && kit_tmpdir work
# Each landed commit's hash and a space, so only whole hashes match.
sed -n 's/^\([0-9a-f]\{40\}\) .*/\1 /p' "$landed" >"$work/landed"
git rev-parse --verify --quiet "$history^{commit}" >/dev/null ||
  die "commit $history is not in this clone (a shallow clone? fetch the history)"
# over_limit: of the lines "HASH SUBJECT" on standard input, those whose
# subject is over the limit, with its length.
over_limit() {
  awk -v limit="$limit" '{ subject = substr($0, index($0, " ") + 1) }
    length(subject) > limit { printf "%s (%d characters)\n", $0, length(subject) }'
}
# landed_out: the lines "HASH SUBJECT" on standard input but those whose
# hash the file of landed commits names.
landed_out() {
  grep -v -F -f "$work/landed" || true
}
check "commit subjects after $history are at most $limit characters" "" \
  "$(git log --format='%H %s' "$history..${1:-HEAD}" | landed_out | over_limit)"
# The check itself: a subject one over the limit is named, one at it is not.
check "a subject of $((limit + 1)) characters is named, one of $limit is not" \
  "abc1234 $(printf '%0*d' "$((limit + 1))" 0) ($((limit + 1)) characters)" \
  "$(printf 'abc1234 %0*d\nabc1235 %0*d\n' "$((limit + 1))" 0 "$limit" 0 | over_limit)"
finish
