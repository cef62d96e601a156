#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Writes the release's CycloneDX 1.6 SBOM to standard output. Components:
#   the source tarball (purl with its download address and checksum);
#   base/src/unicode_tables.cc, the generated tables compiled in, and the
#     Unicode Character Database they are generated from;
#   for each architecture the executable /usr/bin/tarn-info taken out of its
#     package, with its own hashes, and the package file itself;
#   for each architecture the Debian binary packages the linker took code
#     from (the build record's linked packages, with the .deb's SHA-256 as
#     the archive lists it) and their source packages (Built-Using);
#   any other package of the release (the archive keyring).
# The dependency graph reads "needs": a package needs the executable it
# holds, the executable the application and the libraries linked in, a
# linked binary package its source package, the application its tarball
# and the generated tables, the tables the Unicode data. Authors,
# manufacturer and supplier are the Maintainer of the packages; licences are
# per component (the application's from the SPDX headers of the sources
# compiled in, the tarball's from its LICENSES/). The timestamp is the
# release commit's time (SOURCE_DATE_EPOCH), a property says so; the serial
# number is made from the files' hashes: the same inputs give the same bytes.
# Usage: sbom.sh VERSION EPOCH HOMEPAGE BUGS TARBALL RECORDS_DIR PACKAGE.deb...
# RECORDS_DIR holds ARCH.json from build_record.sh for each architecture.
# Needs jq, dpkg-deb, tar, gzip, sha256sum, sha512sum.
# shellcheck source=packaging/release/common.sh
. "$(dirname -- "$0")/common.sh"

if [ "$#" -lt 7 ]; then
  printf 'usage: %s VERSION EPOCH HOMEPAGE BUGS TARBALL RECORDS_DIR PACKAGE.deb...\n' "$0" >&2
  exit 2
fi
version=$1 epoch=$2 homepage=$3 bugs=$4 tarball=$5 records=$6
shift 6

# The licence of the code a Debian source package puts into a static
# binary: glibc's library code is under the LGPL, GCC's runtime libraries
# (libgcc, libstdc++) under the GPL with the runtime library exception. A
# source package not listed here stops the SBOM, rather than going in
# without a licence.
licence_of() {
  case $1 in
    glibc) printf 'LGPL-2.1-or-later' ;;
    gcc-[0-9]*) printf 'GPL-3.0-or-later WITH GCC-exception-3.1' ;;
    *) die "no licence known for the linked-in source package $1; add it to licence_of" ;;
  esac
}

# Percent-encoding of a Debian version in a package URL ("+" and "~"; ":"
# of an epoch is allowed).
purl_version() {
  printf '%s' "$1" | sed 's/%/%25/g; s/+/%2B/g; s/~/%7E/g'
}
hashes() { # FILE: CycloneDX hashes
  jq -cn --arg sha256 "$(sha256sum <"$1" | cut -d' ' -f1)" --arg sha512 "$(sha512sum <"$1" | cut -d' ' -f1)" \
    '[{alg: "SHA-256", content: $sha256}, {alg: "SHA-512", content: $sha512}]'
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-sbom.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
: >"$tmp/components"
: >"$tmp/dependencies"

# Who makes and supplies tarn-info: the packages' Maintainer.
[ -f "$1" ] || die "no package given"
maintainer=$(dpkg-deb -f "$1" Maintainer)
maintainer_name=$(printf '%s' "$maintainer" | sed 's/ *<.*//')
maintainer_email=$(printf '%s' "$maintainer" | sed -n 's/.*<\(.*\)>.*/\1/p')
if [ -z "$maintainer_name" ] || [ -z "$maintainer_email" ]; then die "cannot read the Maintainer '$maintainer'"; fi
supplier=$(jq -cn --arg name "$maintainer_name" --arg email "$maintainer_email" --arg url "$homepage" \
  '{name: $name, contact: [{name: $name, email: $email}]} + (if $url == "" then {} else {url: [$url]} end)')

# The sources: the licences the tarball's LICENSES/ holds, and those in the
# SPDX headers of the product's sources (the libraries' src/, tests aside).
mkdir "$tmp/src"
gzip -dc "$tarball" | tar -xf - -C "$tmp/src"
src=$(find "$tmp/src" -mindepth 1 -maxdepth 1 -type d)
[ -d "$src/LICENSES" ] || die "$tarball holds no LICENSES/"
tarball_licence=$(find "$src/LICENSES" -name '*.txt' | sed 's|.*/||; s|\.txt$||' | sort | jq -Rrs 'split("\n") | map(select(. != "")) | join(" AND ")')
app_licence=$(find "$src/base/src" "$src/nvmem/src" "$src/report/src" "$src/tarn-info/src" \
  \( -name '*.cc' -o -name '*.h' \) ! -name '*_test.cc' -exec sed -n 's/.*SPDX-License-Identifier: *//p' {} + |
  sed 's/ AND /\n/g' | sort -u | jq -Rrs 'split("\n") | map(select(. != "")) | join(" AND ")')
[ -n "$app_licence" ] || die "no SPDX licence header in the product's sources"
tables=base/src/unicode_tables.cc
[ -f "$src/$tables" ] || die "$tarball holds no $tables"
tables_licence=$(sed -n 's/.*SPDX-License-Identifier: *//p' "$src/$tables")
ucd_version=$(sed -n 's/.*from Unicode \([0-9][0-9.]*[0-9]\) data.*/\1/p' "$src/$tables")
[ -n "$ucd_version" ] || die "$tables does not say which Unicode version it is made from"

name=$(basename -- "$tarball")
tarball_ref="pkg:generic/tarn-info@$(purl_version "$version")?download_url=$(printf '%sreleases/%s/%s' "$homepage" "$version" "$name" | jq -Rr @uri)&checksum=sha256:$(sha256sum <"$tarball" | cut -d' ' -f1)"
jq -cn --arg ref "$tarball_ref" --arg name "$name" --arg version "$version" --argjson hashes "$(hashes "$tarball")" \
  --argjson supplier "$supplier" --arg licence "$tarball_licence" \
  '{type: "file", "bom-ref": $ref, supplier: $supplier, name: $name, version: $version, hashes: $hashes,
    licenses: [{expression: $licence}], purl: $ref,
    description: "The source tarball of the release, from which every package is built"}' >>"$tmp/components"
ucd_ref="unicode-character-database@$ucd_version"
jq -cn --arg ref "$ucd_ref" --arg version "$ucd_version" \
  '{type: "data", "bom-ref": $ref, supplier: {name: "Unicode, Inc.", url: ["https://www.unicode.org/"]},
    name: "Unicode Character Database", version: $version, licenses: [{license: {id: "Unicode-DFS-2015"}}],
    description: "The data the generated tables are made from (Debian package unicode-data)"}' >>"$tmp/components"
tables_ref="file:$tables@$version"
jq -cn --arg ref "$tables_ref" --arg name "$tables" --arg version "$version" --argjson hashes "$(hashes "$src/$tables")" \
  --argjson supplier "$supplier" --arg licence "$tables_licence" --arg ucd "$ucd_version" \
  '{type: "file", "bom-ref": $ref, supplier: $supplier, name: $name, version: $version, hashes: $hashes,
    licenses: [{expression: $licence}],
    description: ("Tables generated from the Unicode " + $ucd + " data by base/tools/gen_unicode_tables.py, compiled in")}' \
  >>"$tmp/components"
{
  jq -cn --arg ref tarn-info --arg tarball "$tarball_ref" --arg tables "$tables_ref" \
    '{ref: $ref, dependsOn: [$tarball, $tables] | sort}'
  jq -cn --arg ref "$tables_ref" --arg ucd "$ucd_ref" '{ref: $ref, dependsOn: [$ucd]}'
  jq -cn --arg ref "$ucd_ref" '{ref: $ref, dependsOn: []}'
  jq -cn --arg ref "$tarball_ref" '{ref: $ref, dependsOn: []}'
} >>"$tmp/dependencies"

: >"$tmp/libraries"
field() { printf '%s' "$lib" | jq -r ".$1"; } # a field of the linked package $lib
for deb in "$@"; do
  package=$(dpkg-deb -f "$deb" Package)
  arch=$(dpkg-deb -f "$deb" Architecture)
  deb_version=$(dpkg-deb -f "$deb" Version)
  # The packages of debian/ carry the Debian revision 1.
  [ "$deb_version" = "$version" ] || [ "$deb_version" = "$version-1" ] ||
    die "$deb is version $deb_version, not $version or $version-1"
  ref="pkg:deb/tarn-info/$package@$(purl_version "$deb_version")?arch=$arch"
  if [ "$package" != tarn-info ]; then
    jq -cn --arg ref "$ref" --arg name "$(basename -- "$deb")" --arg version "$version" \
      --argjson hashes "$(hashes "$deb")" --argjson supplier "$supplier" \
      '{type: "file", "bom-ref": $ref, supplier: $supplier, name: $name, version: $version, hashes: $hashes,
        licenses: [{license: {id: "MIT"}}], purl: $ref}' >>"$tmp/components"
    jq -cn --arg ref "$ref" '{ref: $ref, dependsOn: []}' >>"$tmp/dependencies"
    continue
  fi
  record=$records/$arch.json
  [ -f "$record" ] || die "no build record $record for $deb"
  built_using=$(dpkg-deb -f "$deb" Built-Using)
  [ -n "$built_using" ] || die "$deb has no Built-Using field: is its binary static?"
  # "gcc-12 (= 12.2.0-14+deb12u1), glibc (= 2.36-9+deb12u14)": each entry
  # must be a linked package's source in the build record, and back.
  want=$(printf '%s\n' "$built_using" | tr ',' '\n' | sed 's/^ *//; s/ *$//' | sort -u)
  have=$(jq -r '.linked[] | "\(.source) (= \(.source_version))"' "$record" | sort -u)
  [ "$want" = "$have" ] || die "$deb: Built-Using '$built_using' is not what the build record linked: $(printf '%s' "$have" | tr '\n' ',')"

  exe_ref="file:/usr/bin/tarn-info@$(purl_version "$version")?arch=$arch"
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/tarn-info >"$tmp/exe" || die "$deb holds no ./usr/bin/tarn-info"
  exe_licence=$app_licence
  lib_refs=""
  for row in $(jq -r '.linked[] | @base64' "$record"); do
    lib=$(printf '%s' "$row" | base64 -d)
    source=$(field source)
    source_version=$(field source_version)
    licence=$(licence_of "$source")
    case " AND $exe_licence AND " in *" AND $licence AND "*) ;; *) exe_licence="$exe_licence AND $licence" ;; esac
    source_ref="pkg:deb/debian/$source@$(purl_version "$source_version")?arch=source&distro=debian-12"
    bin_ref="pkg:deb/debian/$(field package)@$(purl_version "$(field version)")?arch=$(field architecture)&distro=debian-12"
    lib_refs="$lib_refs $bin_ref"
    jq -cn --arg name "$source" --arg version "$source_version" --arg ref "$source_ref" --arg licence "$licence" \
      '{type: "library", "bom-ref": $ref, supplier: {name: "Debian"}, name: $name, version: $version,
        purl: $ref, licenses: [{expression: $licence}],
        description: "Debian source package whose code the static binary links in (Built-Using)"}' >>"$tmp/libraries"
    jq -cn --arg name "$(field package)" --arg version "$(field version)" --arg ref "$bin_ref" --arg licence "$licence" \
      --arg sha256 "$(field sha256)" --arg source "$source_ref" \
      '{type: "library", "bom-ref": $ref, supplier: {name: "Debian"}, name: $name, version: $version,
        purl: $ref, licenses: [{expression: $licence}], hashes: [{alg: "SHA-256", content: $sha256}],
        description: "Debian binary package the linker took code from (SHA-256 of the .deb as the archive lists it)"}' \
      >>"$tmp/libraries"
    jq -cn --arg ref "$bin_ref" --arg source "$source_ref" '{ref: $ref, dependsOn: [$source]}' >>"$tmp/libraries.deps"
    jq -cn --arg ref "$source_ref" '{ref: $ref, dependsOn: []}' >>"$tmp/libraries.deps"
  done
  jq -cn --arg ref "$exe_ref" --arg version "$version" --arg arch "$arch" --argjson hashes "$(hashes "$tmp/exe")" \
    --argjson supplier "$supplier" --arg licence "$exe_licence" \
    '{type: "file", "bom-ref": $ref, supplier: $supplier, name: "/usr/bin/tarn-info", version: $version,
      hashes: $hashes, licenses: [{expression: $licence}],
      properties: [{name: "tarn-info:architecture", value: $arch}],
      description: ("The statically linked executable of the " + $arch + " package")}' >>"$tmp/components"
  # shellcheck disable=SC2086 # the list is meant to split into words
  jq -cn --arg ref "$exe_ref" '{ref: $ref, dependsOn: (["tarn-info"] + $ARGS.positional | unique)}' --args $lib_refs \
    >>"$tmp/dependencies"
  jq -cn --arg ref "$ref" --arg name "$(basename -- "$deb")" --arg version "$version" \
    --argjson hashes "$(hashes "$deb")" --argjson supplier "$supplier" --arg licence "$exe_licence" \
    '{type: "file", "bom-ref": $ref, supplier: $supplier, name: $name, version: $version, hashes: $hashes,
      licenses: [{expression: $licence}], purl: $ref}' >>"$tmp/components"
  jq -cn --arg ref "$ref" --arg exe "$exe_ref" '{ref: $ref, dependsOn: [$exe]}' >>"$tmp/dependencies"
done
touch "$tmp/libraries.deps"

serial=$(sha256sum <"$tmp/components" | cut -c1-32 |
  sed 's/^\(........\)\(....\).\(...\).\(...\)\(............\)$/\1-\2-5\3-8\4-\5/')
jq -n --arg version "$version" --arg homepage "$homepage" --arg bugs "$bugs" --arg serial "urn:uuid:$serial" \
  --arg time "$(date -u -d "@$epoch" +%Y-%m-%dT%H:%M:%SZ)" --argjson supplier "$supplier" \
  --arg licence "$app_licence" --arg tarball "$tarball_ref" --argjson tarball_hashes "$(hashes "$tarball")" \
  --arg tarball_url "$(printf '%sreleases/%s/%s' "$homepage" "$version" "$name")" \
  --slurpfile files "$tmp/components" --slurpfile libraries "$tmp/libraries" \
  --slurpfile libdeps "$tmp/libraries.deps" --slurpfile dependencies "$tmp/dependencies" '
  ($libraries | unique_by(."bom-ref") | sort_by(."bom-ref")) as $libs
  | {
      "$schema": "http://cyclonedx.org/schema/bom-1.6.schema.json",
      bomFormat: "CycloneDX",
      specVersion: "1.6",
      serialNumber: $serial,
      version: 1,
      metadata: {
        timestamp: $time,
        lifecycles: [{phase: "build"}],
        tools: {components: [{type: "application", name: "scripts/release.sh", version: $version}]},
        authors: $supplier.contact,
        manufacturer: $supplier,
        supplier: $supplier,
        component: ({
          type: "application",
          "bom-ref": "tarn-info",
          supplier: $supplier,
          name: "tarn-info",
          version: $version,
          description: "Prints an i.MX board'"'"'s identity from its OCOTP fuse bank",
          licenses: [{expression: $licence}],
          purl: ("pkg:generic/tarn-info@" + ($version | @uri)),
          externalReferences: ([{type: "issue-tracker", url: $bugs},
              {type: "source-distribution", url: $tarball_url, hashes: $tarball_hashes}]
            + (if $homepage == "" then [] else [{type: "website", url: $homepage}] end))
        }),
        properties: [{name: "tarn-info:timestamp",
          value: "the time of the release commit (SOURCE_DATE_EPOCH), not of the SBOM'"'"'s writing, so that every build of the release writes the same SBOM"}]
      },
      components: ($files + $libs),
      dependencies: (($dependencies + ($libdeps | unique_by(.ref))) | sort_by(.ref))
    }'
