#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The static binary's licence notices, as a plain installation puts them
# beside it (usr/share/licenses/tarn-info): NOTICE names every library the
# package's Built-Using names, with its version; each library's copyright
# file is there with its terms (the LGPL for glibc, the GPL with the GCC
# Runtime Library Exception for gcc), every licence text those files leave
# to Debian's /usr/share/common-licenses is there in full, and tarn-info's
# own copyright file is the package's (debian/copyright).
# Usage: static_notices_test.sh STAGE BUILD|PACKAGE.deb
#   STAGE: a DESTDIR of `cmake --install BUILD --prefix /usr` of the static
#   build in BUILD, or the package PACKAGE.deb unpacked
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin static_notices_test

[ $# -eq 2 ] || die "usage: static_notices_test.sh STAGE BUILD|PACKAGE.deb"
notices=$1/usr/share/licenses/tarn-info
work= && kit_tmpdir work
case $2 in
  *.deb) built_using=$(dpkg-deb -f "$2" Built-Using) ;;
  *) built_using=$(cat "$2/packaging/built-using" 2>/dev/null) || built_using= ;;
esac
[ -n "$built_using" ] || die "$2 has no Built-Using: not a static build"

check_run "NOTICE is installed" test -f "$notices/NOTICE"
check_run "tarn-info.copyright is the package's copyright file" \
  cmp "$notices/tarn-info.copyright" "$repo/debian/copyright"
printf '%s\n' "$built_using" | tr ',' '\n' | sed 's/^ *//' >"$work/entries"
while IFS= read -r entry; do
  source=${entry%% *}
  version=${entry#*(= }
  version=${version%)}
  check_contains "NOTICE names $source $version" "- $source $version," "$(cat "$notices/NOTICE" 2>/dev/null)"
  case $source in
    glibc) terms="the GNU Lesser General Public" ;;
    gcc-*) terms="GCC RUNTIME LIBRARY EXCEPTION" ;;
    *) terms="Copyright" ;;
  esac
  check_contains "$source.copyright holds its terms ($terms)" "$terms" "$(cat "$notices/$source.copyright" 2>/dev/null)"
done <"$work/entries"

# The licence texts the copyright files name, each there in full.
cat "$notices"/*.copyright 2>/dev/null | grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' |
  sort -u >"$work/named"
for licence in LGPL-2.1 GPL-3; do
  check_run "the copyright files name Debian's $licence" grep -qx "/usr/share/common-licenses/$licence" "$work/named"
done
while IFS= read -r named; do
  check_run "common-licenses/${named##*/} is ${named}" cmp "$notices/common-licenses/${named##*/}" "$named"
done <"$work/named"
finish
