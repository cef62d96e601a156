#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Writes, as one JSON object, what built one architecture's release binary,
# in the spirit of Debian's .buildinfo: the Debian packages, with their exact
# versions, of the compiler (driver, cc1plus), the assembler and linker
# (binutils), CMake, Ninja and dpkg, and of every package the linker took a
# file from (the build's linked-packages list, as Built-Using has it), each
# of those with the SHA-256 of its .deb as the archive lists it. The
# provenance statement and the SBOM are made from it.
# Usage: build_record.sh ARCH BUILD_DIR
# Needs dpkg-query, apt-cache, jq.
# shellcheck source=packaging/release/common.sh
. "$(dirname -- "$0")/common.sh"

[ "$#" -eq 2 ] || die "usage: build_record.sh ARCH BUILD_DIR"
arch=$1 build=$2
cache=$build/CMakeCache.txt
linked=$build/packaging/linked-packages
[ -f "$cache" ] || die "$cache does not exist"
[ -f "$linked" ] || die "$linked does not exist: not a static release build"
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n1)
[ -n "$cxx" ] || die "$build names no C++ compiler"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-record.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP

# owner PROGRAM: the package that holds PROGRAM (a path, or a name on PATH,
# after links), as NAME[:ARCH].
owner() {
  case $1 in /*) path=$1 ;; *) path=$(command -v "$1") || die "no $1 on PATH" ;; esac
  path=$(readlink -f -- "$path") || die "cannot resolve $1"
  found=$(dpkg-query -S "$path" 2>/dev/null | sed -n '1s/: .*//p' | sed 's/,.*//')
  [ -n "$found" ] || die "no package holds $path"
  printf '%s\n' "$found"
}
# package_json NAME[:ARCH]: {package, version, architecture}.
package_json() {
  dpkg-query -W -f='${Package}\t${Version}\t${Architecture}\n' "$1" | head -n1 |
    jq -cR 'split("\t") | {package: .[0], version: .[1], architecture: .[2]}'
}

for program in "$cxx" "$("$cxx" -print-prog-name=cc1plus)" "$("$cxx" -print-prog-name=ld)" \
  "$("$cxx" -print-prog-name=as)" cmake ninja dpkg dpkg-deb; do
  owner "$program" >>"$tmp/owners"
done
tools=$(sort -u "$tmp/owners" | while IFS= read -r package; do package_json "$package"; done | jq -cs 'sort_by(.package)')

cut -f1 "$linked" | sort -u >"$tmp/linked"
: >"$tmp/libraries"
while IFS= read -r package; do
    line=$(dpkg-query -W -f='${Package}\t${Version}\t${Architecture}\n' "$package" | head -n1)
    name=$(printf '%s' "$line" | cut -f1)
    version=$(printf '%s' "$line" | cut -f2)
    package_arch=$(printf '%s' "$line" | cut -f3)
    # The .deb's hash, from the archive's package lists (the machine's apt
    # cache of it as a fallback): the bytes the build took the code from.
    sha256=$(apt-cache show "$name:$package_arch=$version" 2>/dev/null | sed -n 's/^SHA256: //p' | head -n1)
    if [ -z "$sha256" ]; then
      deb=/var/cache/apt/archives/${name}_$(printf '%s' "$version" | sed 's/:/%3a/')_$package_arch.deb
      [ -f "$deb" ] || die "$name $version ($package_arch) is in neither the archive's lists nor apt's cache; apt-get update?"
      sha256=$(sha256sum <"$deb" | cut -d' ' -f1)
    fi
    source=$(grep "^$package	" "$linked" | head -n1 | cut -f2)
    jq -cn --arg package "$name" --arg version "$version" --arg arch "$package_arch" --arg sha256 "$sha256" \
      --arg source "$source" '{package: $package, version: $version, architecture: $arch, sha256: $sha256,
        source: ($source | sub(" \\(=.*"; "")), source_version: ($source | capture("\\(= (?<v>[^)]+)\\)").v)}' \
    >>"$tmp/libraries"
done <"$tmp/linked"
libraries=$(jq -cs 'sort_by(.package)' "$tmp/libraries")

jq -n --arg arch "$arch" --arg compiler "$("$cxx" -dumpfullversion)" --argjson tools "$tools" \
  --argjson libraries "$libraries" \
  '{architecture: $arch, compiler_version: $compiler, tools: $tools, linked: $libraries}'
