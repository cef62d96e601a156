#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Checks that a release's SBOM holds each element the minimum-element lists
# (NTIA, BSI TR-03183-2) ask for, by name, one line per element missing.
# With --mutations, shows that each check bites: for every element, the
# SBOM with that element taken away (the table's third column) must fail
# that element's check.
# Usage: sbom_check.sh [--mutations] SBOM.cdx.json
# Needs jq.
# shellcheck source=packaging/release/common.sh
. "$(dirname -- "$0")/common.sh"

mutations=no
if [ "${1-}" = --mutations ]; then mutations=yes && shift; fi
[ "$#" -eq 1 ] || {
  printf 'usage: sbom_check.sh [--mutations] SBOM.cdx.json\n' >&2
  exit 2
}
bom=$1
tab=$(printf '\t')

# element, what must hold (jq, on the SBOM), how to take it away (jq); by tabs
table() {
  cat <<'TABLE'
SBOM author	.metadata.authors[0].name != null and .metadata.manufacturer.name != null	del(.metadata.authors)
supplier of tarn-info	.metadata.component.supplier.name != null	del(.metadata.component.supplier)
supplier of the tarball and the packages	[.components[] | select(.type == "file")] | length > 0 and all(.supplier.name != null)	del(.components[] | select(.name | endswith(".deb")) | .supplier)
licence of the Unicode tables compiled in	.metadata.component.licenses[0].expression | test("MIT") and test("Unicode-DFS-2015")	.metadata.component.licenses = [{license: {id: "MIT"}}]
the generated Unicode tables as a component	any(.components[]; .name == "base/src/unicode_tables.cc" and (.licenses[0].expression | test("Unicode-DFS-2015")))	del(.components[] | select(.name == "base/src/unicode_tables.cc"))
the Unicode data they come from	any(.components[]; .name == "Unicode Character Database" and (.version | test("^[0-9]+\\.[0-9]+\\.[0-9]+$")))	del(.components[] | select(.type == "data"))
purl of the tarball	any(.components[]; (.name | endswith(".tar.gz")) and (.purl | startswith("pkg:")))	del(.components[] | select(.name | endswith(".tar.gz")) | .purl)
an executable /usr/bin/tarn-info per architecture, hashed	([.components[] | select(.name == "/usr/bin/tarn-info" and any(.hashes[]; .alg == "SHA-256")) | .properties[0].value] | sort) == ([.components[] | select(.name | test("^tarn-info_.*\\.deb$")) | .name | capture("_(?<a>[a-z0-9]+)\\.deb$").a] | sort)	del(.components[] | select(.name == "/usr/bin/tarn-info" and .properties[0].value == "armhf"))
hashes of the linked libraries' packages	[.components[] | select(.type == "library" and (.purl | test("arch=source") | not))] | length > 0 and all(any(.hashes[]?; .alg == "SHA-256"))	del(.components[] | select(.type == "library") | .hashes)
packages need their executable, not the application its packages	([.dependencies[] | select(.ref | test("^pkg:deb/tarn-info/tarn-info@")) | .dependsOn[]] | length > 0 and all(startswith("file:/usr/bin/tarn-info"))) and ([.dependencies[] | select(.ref == "tarn-info") | .dependsOn[] | select(startswith("pkg:deb/tarn-info/"))] | length == 0)	(.dependencies[] | select(.ref == "tarn-info") | .dependsOn) += [.dependencies[] | select(.ref | startswith("pkg:deb/tarn-info/tarn-info@")) | .ref]
the executables need the libraries linked in	[.dependencies[] | select(.ref | startswith("file:/usr/bin/")) | any(.dependsOn[]; startswith("pkg:deb/debian/"))] | length > 0 and all	(.dependencies[] | select(.ref | startswith("file:/usr/bin/")) | .dependsOn) |= map(select(startswith("pkg:deb/debian/") | not))
the tarball related to the application	. as $b | any(.dependencies[]; .ref == "tarn-info" and any(.dependsOn[]; . as $d | any($b.components[]; ."bom-ref" == $d and (.name | endswith(".tar.gz")))))	(.dependencies[] | select(.ref == "tarn-info") | .dependsOn) |= map(select(startswith("pkg:generic/") | not))
the timestamp's meaning	any(.metadata.properties[]?; .name == "tarn-info:timestamp" and (.value | test("commit")))	del(.metadata.properties)
TABLE
}

# check FILE: the names of the elements FILE lacks, one a line.
check() {
  table | while IFS="$tab" read -r name holds _; do
    jq -e "$holds" "$1" >/dev/null 2>&1 || printf '%s\n' "$name"
  done
}

missing=$(check "$bom")
if [ -n "$missing" ]; then
  printf '%s\n' "$missing" | sed "s|^|$bom: missing: |" >&2
  exit 1
fi
printf '%s: every element is there\n' "$bom"
[ "$mutations" = yes ] || exit 0

tmp=$(mktemp "${TMPDIR:-/tmp}/tarn-sbom-check.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
failed=0
table | {
  while IFS="$tab" read -r name _ remove; do
    jq "$remove" "$bom" >"$tmp"
    if check "$tmp" | grep -qxF -- "$name"; then
      printf 'without %s: the check says so\n' "$name"
    else
      printf 'without %s: the check does not notice\n' "$name" >&2
      failed=1
    fi
  done
  exit "$failed"
}
