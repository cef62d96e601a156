#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Writes the release's CycloneDX 1.6 SBOM to standard output: the tool, the
# source tarball and each package file with their hashes, and what the
# static binary in each package has linked in, taken from the package's own
# Built-Using field (the build machine's glibc and gcc-N source packages,
# worked out from the link map), with the dependency relation between them.
# The same inputs give the same bytes: the time is SOURCE_DATE_EPOCH and the
# serial number is made from the files' hashes.
# Usage: sbom.sh VERSION EPOCH HOMEPAGE BUGS TARBALL PACKAGE.deb...
# Needs jq, dpkg-deb, sha256sum, sha512sum.
set -eu

if [ "$#" -lt 6 ]; then
  printf 'usage: %s VERSION EPOCH HOMEPAGE BUGS TARBALL PACKAGE.deb...\n' "$0" >&2
  exit 2
fi
version=$1 epoch=$2 homepage=$3 bugs=$4 tarball=$5
shift 5

# The licence of the code a Debian source package puts into a static
# binary: glibc's library code is under the LGPL, GCC's runtime libraries
# (libgcc, libstdc++) under the GPL with the runtime library exception. A
# source package not listed here stops the SBOM, rather than going in
# without a licence.
licence_of() {
  case $1 in
    glibc) printf 'LGPL-2.1-or-later' ;;
    gcc-[0-9]*) printf 'GPL-3.0-or-later WITH GCC-exception-3.1' ;;
    *)
      printf 'sbom.sh: no licence known for the linked-in source package %s; add it to licence_of\n' "$1" >&2
      return 1
      ;;
  esac
}

# Percent-encoding of a Debian version in a package URL ("+" and "~"; ":"
# of an epoch is allowed).
purl_version() {
  printf '%s' "$1" | sed 's/%/%25/g; s/+/%2B/g; s/~/%7E/g'
}

# One JSON object per line: a file component.
file_component() {
  # $1 path, $2 bom-ref, $3 purl (or empty)
  jq -cn --arg name "$(basename -- "$1")" --arg ref "$2" --arg purl "$3" --arg version "$version" \
    --arg sha256 "$(sha256sum <"$1" | cut -d' ' -f1)" --arg sha512 "$(sha512sum <"$1" | cut -d' ' -f1)" \
    '{type: "file", "bom-ref": $ref, name: $name, version: $version,
      hashes: [{alg: "SHA-256", content: $sha256}, {alg: "SHA-512", content: $sha512}],
      licenses: [{license: {id: "MIT"}}]}
     + (if $purl == "" then {} else {purl: $purl} end)'
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-sbom.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
: >"$tmp/components"
: >"$tmp/dependencies"
: >"$tmp/libraries"

file_component "$tarball" "source:$(basename -- "$tarball")" "" >>"$tmp/components"
for deb in "$@"; do
  arch=$(dpkg-deb -f "$deb" Architecture)
  deb_version=$(dpkg-deb -f "$deb" Version)
  # The packages of debian/ carry the Debian revision 1.
  if [ "$deb_version" != "$version-1" ]; then
    printf 'sbom.sh: %s is version %s, not %s-1\n' "$deb" "$deb_version" "$version" >&2
    exit 1
  fi
  ref="pkg:deb/tarn-info/tarn-info@$(purl_version "$deb_version")?arch=$arch"
  file_component "$deb" "$ref" "$ref" >>"$tmp/components"
  built_using=$(dpkg-deb -f "$deb" Built-Using)
  if [ -z "$built_using" ]; then
    printf 'sbom.sh: %s has no Built-Using field: is its binary static?\n' "$deb" >&2
    exit 1
  fi
  # "gcc-12 (= 12.2.0-14+deb12u1), glibc (= 2.36-9+deb12u14)"
  printf '%s\n' "$built_using" | tr ',' '\n' |
    sed -n 's/^ *\([a-z0-9][a-z0-9.+-]*\) (= \([^)]*\)) *$/\1 \2/p' >"$tmp/linked"
  if [ "$(wc -l <"$tmp/linked")" -ne "$(printf '%s\n' "$built_using" | tr ',' '\n' | wc -l)" ]; then
    printf 'sbom.sh: %s: cannot read Built-Using: %s\n' "$deb" "$built_using" >&2
    exit 1
  fi
  refs=""
  while read -r source source_version; do
    licence=$(licence_of "$source")
    lib_ref="pkg:deb/debian/$source@$(purl_version "$source_version")?arch=source&distro=debian-12"
    refs="$refs $lib_ref"
    jq -cn --arg name "$source" --arg version "$source_version" --arg ref "$lib_ref" --arg licence "$licence" \
      '{type: "library", "bom-ref": $ref, supplier: {name: "Debian"}, name: $name, version: $version,
        purl: $ref, licenses: [{expression: $licence}],
        description: "Debian source package whose code the static binary links in (Built-Using)"}' >>"$tmp/libraries"
  done <"$tmp/linked"
  # shellcheck disable=SC2086 # the list is meant to split into words
  jq -cn --arg ref "$ref" '{ref: $ref, dependsOn: $ARGS.positional | sort}' --args $refs >>"$tmp/dependencies"
done

serial=$(sha256sum <"$tmp/components" | cut -c1-32 |
  sed 's/^\(........\)\(....\).\(...\).\(...\)\(............\)$/\1-\2-5\3-8\4-\5/')
jq -n --arg version "$version" --arg homepage "$homepage" --arg bugs "$bugs" --arg serial "urn:uuid:$serial" \
  --arg time "$(date -u -d "@$epoch" +%Y-%m-%dT%H:%M:%SZ)" \
  --slurpfile files "$tmp/components" --slurpfile libraries "$tmp/libraries" \
  --slurpfile dependencies "$tmp/dependencies" '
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
        component: ({
          type: "application",
          "bom-ref": "tarn-info",
          name: "tarn-info",
          version: $version,
          description: "Prints an i.MX board'"'"'s identity from its OCOTP fuse bank",
          licenses: [{license: {id: "MIT"}}],
          purl: ("pkg:generic/tarn-info@" + ($version | @uri)),
          externalReferences: ([{type: "issue-tracker", url: $bugs}]
            + (if $homepage == "" then [] else [{type: "website", url: $homepage}] end))
        })
      },
      components: ($files + $libs),
      dependencies: ([{ref: "tarn-info", dependsOn: ($dependencies | map(.ref))}]
        + $dependencies + ($libs | map({ref: ."bom-ref", dependsOn: []})))
    }'
