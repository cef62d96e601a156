#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The one test registry: every test file of the tree runs from ctest, and
# every ctest test carries labels from the vocabulary of
# cmake/TarnTesting.cmake. Test files are the scripts named *_test.sh,
# *_test.zsh, *_test.py or *_check.sh and integrations/tests/*.sh (but the
# library and runner they share), which a test's command must name, and the
# GoogleTest sources *_test.cc, which a CMakeLists.txt must name. A script
# that a registered test file runs with the path written out (deb_test.sh
# runs the packaged package_docs_test.sh) counts as registered too.
# Usage: registry_test.sh SOURCE_DIR BUILD_DIR
set -eu
tree=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
# shellcheck source=testing/kit.sh
. "$tree/testing/kit.sh"
kit_begin registry
work= && kit_tmpdir work

# The test files, tracked or new (not ignored); in an unpacked release
# tarball, which has no git, every file but the build folders.
tree_files() {
  if git -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$tree" && git ls-files --cached --others --exclude-standard)
  else
    (cd "$tree" && find . -path ./build -prune -o -type f -print | sed 's|^\./||')
  fi
}
tree_files | grep -E \
  '(^|/)[^/]*_test\.(sh|zsh|py|cc)$|(^|/)[^/]*_check\.sh$|^integrations/tests/[^/]*\.sh$' |
  grep -v -E '^integrations/tests/(lib|run)\.sh$' | LC_ALL=C sort -u >"$work/files"
(cd "$build" && ctest -N --show-only=json-v1) >"$work/tests.json"
# Every word of every test's command, one a line, and each test's labels.
python3 - "$work/tests.json" "$work/words" "$work/labels" <<'PY'
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
with open(sys.argv[2], "w") as words, open(sys.argv[3], "w") as labels:
    for test in tests:
        for word in test.get("command", []):
            words.write(word + "\n")
        names = [p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"]
        labels.write("%s %s\n" % (test["name"], " ".join(names[0] if names else [])))
PY
# The test files ctest runs, and what they say (but this file, which names
# the planted ones below).
while IFS= read -r word; do
  case $word in "$tree/testing/registry_test.sh") ;; "$tree"/*) [ ! -f "$word" ] || cat -- "$word" ;; esac
done <"$work/words" >"$work/run-texts"
find "$tree" -name CMakeLists.txt -not -path "$tree/build/*" -exec cat {} + >"$work/cmake"

# unregistered FILES: the test files of FILES that no test runs.
unregistered() {
  while IFS= read -r file; do
    case $file in
      *.cc) grep -q -F "${file##*/}" "$work/cmake" || printf '%s\n' "$file" ;;
      *) grep -q -x -F "$tree/$file" "$work/words" || grep -q -F "$file" "$work/run-texts" ||
        printf '%s\n' "$file" ;;
    esac
  done <"$1"
}

check "every test file of the tree runs from ctest" "" "$(unregistered "$work/files")"
# The check itself: a test file no registry names is found, of each kind.
printf 'nvmem/src/planted_test.cc\nintegrations/tests/planted.sh\npackaging/planted_test.sh\n' >"$work/planted"
check "a test file that nothing runs is named" "nvmem/src/planted_test.cc
integrations/tests/planted.sh
packaging/planted_test.sh" "$(unregistered "$work/planted")"
kinds=
for pattern in '_test[.]cc$' '^integrations/tests/' '^packaging/.*_test[.]sh$' '^testing/.*_test[.]sh$'; do
  grep -q -E "$pattern" "$work/files" && kinds="$kinds found" || kinds="$kinds none:$pattern"
done
check "the tree's list holds test files of each kind" " found found found found" "$kinds"

vocabulary=$(sed -n 's/^set(TARN_TEST_LABELS \(.*\))$/\1/p' "$tree/cmake/TarnTesting.cmake")
[ -n "$vocabulary" ] || die "no set(TARN_TEST_LABELS ...) in cmake/TarnTesting.cmake"
bad=$(awk -v vocabulary=" $vocabulary " '
  NF < 2 { print $1 ": no label"; next }
  { for (i = 2; i <= NF; i++) if (index(vocabulary, " " $i " ") == 0) print $1 ": label " $i " is not in the vocabulary" }' \
  "$work/labels")
check "every test carries labels, all from the vocabulary ($vocabulary)" "" "$bad"
check "ctest lists the tests" 0 "$(awk 'END { print (NR > 50) ? 0 : NR }' "$work/labels")"
finish
