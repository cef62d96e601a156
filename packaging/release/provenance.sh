#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Writes the release's build record as an in-toto statement of SLSA v1
# provenance to standard output: the files of the release folder (tarball,
# packages, the source package, SBOM) as subjects with their SHA-256; as
# external parameters the source commit, the version, SOURCE_DATE_EPOCH, the
# repository's Date and the previous repository's Release the release
# follows (what a rebuild gives scripts/release.sh: TARN_RELEASE_DATE and
# --previous); as resolved
# dependencies the tarball and, per architecture, the exact Debian packages
# of the compiler, binutils, CMake, Ninja and dpkg, and the linked libraries'
# packages with their .deb's SHA-256 (build_record.sh). Nothing in it
# depends on when or where it is made. sign.sh wraps it in a signed envelope.
# Usage: provenance.sh VERSION COMMIT EPOCH REPO_DATE HOMEPAGE RECORDS_DIR PREVIOUS_RELEASE|'' STAGE
# Needs jq, sha256sum.
# shellcheck source=packaging/release/common.sh
. "$(dirname -- "$0")/common.sh"

[ "$#" -eq 8 ] || {
  printf 'usage: provenance.sh VERSION COMMIT EPOCH REPO_DATE HOMEPAGE RECORDS_DIR PREVIOUS_RELEASE|"" STAGE\n' >&2
  exit 2
}
version=$1 commit=$2 epoch=$3 repo_date=$4 homepage=${5%/} records=$6 previous=$7 stage=$8
digest() { sha256sum <"$1" | cut -d' ' -f1; }

subjects=$(cd "$stage" && for file in tarn-info-*.tar.gz ./*.deb ./*.dsc ./*.debian.tar.xz ./*.orig.tar.gz tarn-info-*.cdx.json; do
  [ -f "$file" ] && jq -cn --arg name "${file#./}" --arg sum "$(digest "$file")" '{name: $name, digest: {sha256: $sum}}'
done | jq -cs 'sort_by(.name)')
previous_json=null
if [ -n "$previous" ]; then
  previous_json=$(jq -cn --arg sum "$(digest "$previous")" '{name: "dists/bookworm/Release", digest: {sha256: $sum}}')
fi
tarball=$(cd "$stage" && ls tarn-info-*.tar.gz)

jq -n --arg version "$version" --arg commit "$commit" --argjson epoch "$epoch" --argjson date "$repo_date" \
  --arg homepage "$homepage" --argjson subjects "$subjects" --argjson previous "$previous_json" \
  --arg tarball "$tarball" --arg tarball_sum "$(digest "$stage/$tarball")" \
  --argjson all "$(jq -s 'sort_by(.architecture)' "$records"/*.json)" '
  def deb($arch; $role): {uri: ("pkg:deb/debian/" + .package + "@" + (.version | @uri) + "?arch=" + .architecture),
    annotations: {target: $arch, role: $role}} + (if .sha256 then {digest: {sha256: .sha256}} else {} end);
  {
    _type: "https://in-toto.io/Statement/v1",
    subject: $subjects,
    predicateType: "https://slsa.dev/provenance/v1",
    predicate: {
      buildDefinition: {
        buildType: ($homepage + "/release/build-type/v1"),
        externalParameters: {
          source: {uri: ("git+" + $homepage + "/tarn-info.git"), digest: {gitCommit: $commit}},
          version: $version,
          script: "scripts/release.sh",
          sourceDateEpoch: $epoch,
          releaseDate: $date,
          previousRelease: $previous
        },
        internalParameters: {locale: "C", umask: "022",
          presets: ["release", "release-arm64", "release-armhf"],
          compilerVersions: ($all | map({key: .architecture, value: .compiler_version}) | from_entries)},
        resolvedDependencies: ([{uri: ("git+" + $homepage + "/tarn-info.git@" + $commit), digest: {gitCommit: $commit}},
            {name: $tarball, digest: {sha256: $tarball_sum}}]
          + [$all[] | .architecture as $arch | (.tools[] | deb($arch; "tool")), (.linked[] | deb($arch; "linked"))])
      },
      runDetails: {
        builder: {id: ($homepage + "/release/builder/scripts-release.sh"), version: {"tarn-info": $version}},
        metadata: {invocationId: ($commit + "/" + $version)}
      }
    }
  }'
