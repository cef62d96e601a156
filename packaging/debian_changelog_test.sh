#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The Debian changelog generator on small CHANGELOG.md files: what it writes
# for released and unreleased changes, and which files it refuses.
# Usage: debian_changelog_test.sh SOURCE_DIR [CMAKE]
set -u
root=$1
cmake=${2:-cmake}
# shellcheck source=testing/kit.sh
. "$root/testing/kit.sh"
kit_begin debian_changelog_test
tmp= && kit_tmpdir tmp

# generate VERSION: CHANGELOG.md from standard input to $tmp/out.
generate() {
  cat >"$tmp/CHANGELOG.md"
  rm -f "$tmp/out"
  "$cmake" "-DCHANGELOG=$tmp/CHANGELOG.md" "-DOUTPUT=$tmp/out" -DPACKAGE=tarn-info \
    "-DVERSION=$1" "-DMAINTAINER=Pat Doe <pat@example.org>" -DEPOCH=1709251199 \
    -P "$root/packaging/debian_changelog.cmake" >"$tmp/log" 2>&1
}
# changelog_is NAME TEXT: the generator wrote TEXT and a line end, byte for byte.
changelog_is() {
  if printf '%s\n' "$2" | cmp -s - "$tmp/out"; then
    pass "$1"
  else
    fail "$1" "got:" "$(cat "$tmp/out" "$tmp/log" 2>/dev/null)"
  fi
}
# changelog_refused NAME MESSAGE: the generator wrote nothing and said MESSAGE. CMake
# folds its messages at a width, where the folds fall depending on the
# temporary folder's path: the words are compared with the lines joined.
changelog_refused() {
  if [ ! -e "$tmp/out" ] && tr -s ' \n' '  ' <"$tmp/log" | grep -q "$2"; then
    pass "$1 is refused"
  else
    fail "$1 was not refused with '$2'" "$(cat "$tmp/log")"
  fi
}

# Unreleased changes are the project version's, dated by the epoch
# (2024-02-29 23:59:59 UTC); released ones keep their own date; groups,
# folding at 79 columns, links, semicolons and brackets.
generate 0.2.0 <<'MD'
<!-- SPDX-License-Identifier: MIT -->
# Changelog

## [Unreleased]

### Added
- A long item that goes on and on, with `code; spans`, a [link](https://example.org/x)
  and an unbalanced [ bracket, continued on an indented line.
- Short.

### Fixed
- Exit status 1; not 0.

## [0.1.0] - 2023-03-01
- First release.
MD
changelog_is "unreleased and released entries" "tarn-info (0.2.0) UNRELEASED; urgency=medium

  * Added:
    - A long item that goes on and on, with \`code; spans\`, a link and an
      unbalanced [ bracket, continued on an indented line.
    - Short.
  * Fixed:
    - Exit status 1; not 0.

 -- Pat Doe <pat@example.org>  Thu, 29 Feb 2024 23:59:59 +0000

tarn-info (0.1.0) unstable; urgency=medium

  * First release.

 -- Pat Doe <pat@example.org>  Wed, 1 Mar 2023 00:00:00 +0000"

# An empty Unreleased section gives way to the release below it.
generate 0.1.0 <<'MD'
## Unreleased

### Added

## 0.1.0 - 2024-01-01
- First release.
MD
changelog_is "empty Unreleased section" "tarn-info (0.1.0) unstable; urgency=medium

  * First release.

 -- Pat Doe <pat@example.org>  Mon, 1 Jan 2024 00:00:00 +0000"

# A build between releases ("+" after the last, "~" before the next) gets an
# entry of its own: the Unreleased section, or a note when it lists nothing.
# Link definitions are no items.
generate 0.1.0+git20240229.235959.abc1234 <<'MD'
## [0.1.0] - 2024-01-01
- First release.

[0.1.0]: https://example.org/releases/0.1.0
MD
changelog_is "a build after a release, no Unreleased section" "tarn-info (0.1.0+git20240229.235959.abc1234) UNRELEASED; urgency=medium

  * A build between releases; no changes listed since the last one.

 -- Pat Doe <pat@example.org>  Thu, 29 Feb 2024 23:59:59 +0000

tarn-info (0.1.0) unstable; urgency=medium

  * First release.

 -- Pat Doe <pat@example.org>  Mon, 1 Jan 2024 00:00:00 +0000"

generate 0.2.0~git20240229.235959.abc1234 <<'MD'
## [Unreleased]

### Added

## [0.1.0] - 2024-01-01
- First release.
MD
changelog_is "a build before a release, empty Unreleased section" "tarn-info (0.2.0~git20240229.235959.abc1234) UNRELEASED; urgency=medium

  * A build between releases; no changes listed since the last one.

 -- Pat Doe <pat@example.org>  Thu, 29 Feb 2024 23:59:59 +0000

tarn-info (0.1.0) unstable; urgency=medium

  * First release.

 -- Pat Doe <pat@example.org>  Mon, 1 Jan 2024 00:00:00 +0000"

generate 0.2.0 <<'MD'
## 0.1.0 - 2024-01-01
- First release.
MD
changelog_refused "a newest entry older than the project version" "the newest entry is 0.1.0"

generate 0.1.0 <<'MD'
## Unreleased
- More.

## 0.1.0 - 2024-01-01
- First release.
MD
changelog_refused "changes under Unreleased for a released version" "version 0.1.0 appears twice"

generate 0.1.0 <<'MD'
## Version one
- First release.
MD
changelog_refused "a heading without version and date" "neither 'Unreleased'"

finish
