#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Checks the Yocto and Buildroot recipes against the tree, as far as that can
# be done without bitbake or Buildroot: their versions are the project
# version, their licence checksums and hashes are those of the real files,
# they name the same licence files, and those cover every licence in
# LICENSES/. .ci/recipes.sh tries them in the real build systems.
# Usage: recipes_test.sh [SOURCE_DIR]
set -u
root=${1:-$(dirname "$0")/..}
# shellcheck source=testing/kit.sh
. "$root/testing/kit.sh"
kit_begin recipes_test
version=$(sh "$root/packaging/project_version.sh" "$root") || die "no project version"
tmp= && kit_tmpdir tmp

# Prints the licence identifiers in a licence expression, one a line, sorted:
# the words that are neither operators nor parenthesised remarks.
licence_ids() {
  echo "$1" | sed 's/([^)]*)//g' | tr '&|,' '   ' | tr -s ' ' '\n' | grep -v -x -e '' -e and -e or | sort -u
}
# The licences of what the tree installs, by their SPDX identifiers.
sh "$root/packaging/product_licences.sh" "$root" >"$tmp/tree-licences" || die "packaging/product_licences.sh failed"

# --- Yocto ---
: >"$tmp/bb-files"
recipes=$(cd "$root/packaging/yocto" && ls -- *.bb 2>/dev/null)
bb=$root/packaging/yocto/tarn-info_$version.bb
if [ "$recipes" != "tarn-info_$version.bb" ]; then
  fail "packaging/yocto holds '$recipes', not one recipe tarn-info_$version.bb"
fi
if [ -f "$bb" ]; then
  # The value of a variable, continuation lines joined.
  bb_value() {
    sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$bb" |
      sed -n "s/^$1[[:space:]]*=[[:space:]]*\"\\(.*\\)\"[[:space:]]*\$/\\1/p"
  }
  licence=$(bb_value LICENSE)
  licence_ids "$licence" >"$tmp/bb-licences"
  cmp -s "$tmp/bb-licences" "$tmp/tree-licences" ||
    fail "Yocto LICENSE = \"$licence\" does not name exactly the licences of LICENSES/"
  for entry in $(bb_value LIC_FILES_CHKSUM); do
    path=${entry#file://}
    path=${path%%;*}
    md5=$(echo "$entry" | sed -n 's/.*;md5=\([0-9a-f]*\).*/\1/p')
    case $entry in
      *beginline=* | *endline=*) fail "LIC_FILES_CHKSUM entry $entry: line ranges are not checked here" ;;
    esac
    echo "$path" >>"$tmp/bb-files"
    if [ ! -f "$root/$path" ]; then
      fail "LIC_FILES_CHKSUM names $path, which the tree lacks"
    elif [ "$(md5sum <"$root/$path" | cut -d' ' -f1)" != "$md5" ]; then
      fail "LIC_FILES_CHKSUM md5 of $path is '$md5', the file's is $(md5sum <"$root/$path" | cut -d' ' -f1)"
    fi
  done
  sort -u -o "$tmp/bb-files" "$tmp/bb-files"
  grep -qx LICENSE "$tmp/bb-files" || fail "LIC_FILES_CHKSUM does not cover LICENSE"
  for name in SRC_URI SRCREV SUMMARY EXTRA_OECMAKE; do
    grep -q "^${name}[[:space:]]*?*=" "$bb" || fail "the Yocto recipe does not set $name"
  done
  # Newer releases stop on a recipe that sets S to where it is anyway; the
  # source is unpacked into ${BP}, the default S of every release.
  grep -q '^S[[:space:]]*?*=' "$bb" && fail "the Yocto recipe sets S"
  case $(bb_value SRC_URI) in
    *";destsuffix=\${BP}"*) ;;
    *) fail "SRC_URI does not unpack into \${BP}" ;;
  esac
  grep -q '^HOMEPAGE[[:space:]]*?*=[[:space:]]*""' "$bb" && fail "the Yocto recipe sets an empty HOMEPAGE"
  grep -qx 'inherit cmake bash-completion systemd' "$bb" || fail "the Yocto recipe does not inherit cmake bash-completion systemd"
  case $(bb_value EXTRA_OECMAKE) in
    *-DBUILD_TESTING=OFF*) ;;
    *) fail "EXTRA_OECMAKE does not turn the tests off" ;;
  esac
fi

kit_count
[ "$kit_failed" -gt 0 ] || pass "the Yocto recipe: version $version, licences, their checksums, its variables"
failures_before=$kit_failed

# --- Buildroot ---
br=$root/packaging/buildroot/tarn-info
mk_value() {
  sed -n "s/^TARN_INFO_$1[[:space:]]*=[[:space:]]*//p" "$br/tarn-info.mk"
}
[ "$(mk_value VERSION)" = "$version" ] ||
  fail "TARN_INFO_VERSION is '$(mk_value VERSION)', the project version is $version"
[ "$(mk_value SITE_METHOD)" = git ] || fail "TARN_INFO_SITE_METHOD is not git"
# pkg-cmake passes it already.
grep -q 'BUILD_TESTING' "$br/tarn-info.mk" && fail "tarn-info.mk passes BUILD_TESTING, which pkg-cmake passes"
# Buildroot builds its own cmake when the host's is older than the package
# says it needs; the tree's minimum decides.
minimum=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9]*\)\.\([0-9]*\).*/\1_\2/p' "$root/CMakeLists.txt")
grep -qx "[[:space:]]*select BR2_HOST_CMAKE_AT_LEAST_$minimum" "$br/Config.in" ||
  fail "Config.in does not select BR2_HOST_CMAKE_AT_LEAST_$minimum, the tree's cmake_minimum_required"
licence=$(mk_value LICENSE)
licence_ids "$licence" >"$tmp/br-licences"
cmp -s "$tmp/br-licences" "$tmp/tree-licences" ||
  fail "TARN_INFO_LICENSE = $licence does not name exactly the licences of LICENSES/"
mk_value LICENSE_FILES | tr -s ' ' '\n' | grep -v '^$' | sort -u >"$tmp/br-files"
cmp -s "$tmp/br-files" "$tmp/bb-files" ||
  fail "TARN_INFO_LICENSE_FILES ($(tr '\n' ' ' <"$tmp/br-files")) and LIC_FILES_CHKSUM ($(tr '\n' ' ' <"$tmp/bb-files")) name other files"
while read -r path; do
  line=$(grep -E "^sha256 +[0-9a-f]{64} +$path\$" "$br/tarn-info.hash")
  if [ -z "$line" ]; then
    fail "tarn-info.hash has no sha256 line for $path"
  elif [ "$(echo "$line" | tr -s ' ' | cut -d' ' -f2)" != "$(sha256sum <"$root/$path" | cut -d' ' -f1)" ]; then
    fail "tarn-info.hash: the sha256 of $path is not the file's"
  fi
done <"$tmp/br-files"
# Every other hash line is for the source archive of this version, in the
# name Buildroot gives archives made from git.
grep -E '^[a-z0-9]+ ' "$br/tarn-info.hash" | while read -r _ _ file; do
  grep -qxF "$file" "$tmp/br-files" || [ "$file" = "tarn-info-$version-git4.tar.gz" ] ||
    echo "$file"
done >"$tmp/stray"
[ -s "$tmp/stray" ] && fail "tarn-info.hash has lines for $(tr '\n' ' ' <"$tmp/stray")(not this version's archive)"
grep -Ev '^(#|$)' "$br/tarn-info.hash" | grep -Ev '^[a-z0-9]+ {2}[0-9a-f]+ {2}[^ ]+$' >"$tmp/malformed"
[ -s "$tmp/malformed" ] && fail "tarn-info.hash lines not of the form 'type  hash  file': $(cat "$tmp/malformed")"
# The oldest GCC is the same in the dependency and in the comment shown when
# it is not met.
depends=$(sed -n 's/^[[:space:]]*depends on BR2_TOOLCHAIN_GCC_AT_LEAST_\([0-9]*\).*/\1/p' "$br/Config.in")
comment=$(sed -n 's/^comment ".*gcc >= \([0-9]*\)".*/\1/p' "$br/Config.in")
unmet=$(grep -c "!BR2_TOOLCHAIN_GCC_AT_LEAST_$depends\$" "$br/Config.in")
if [ -z "$depends" ] || [ "$depends" != "$comment" ] || [ "$unmet" != 1 ]; then
  fail "Config.in: depends on gcc >= '$depends', its comment says '$comment'"
fi
grep -q '^[[:space:]]*depends on BR2_INSTALL_LIBSTDCPP' "$br/Config.in" ||
  fail "Config.in does not depend on BR2_INSTALL_LIBSTDCPP"

# The Yocto recipe hands every unit of the tree to the systemd class, but
# one without [Install], which the tree enables itself (a .wants link).
for unit in "$root"/integrations/*/tarn-info-*.service.in; do
  grep -q -x '\[Install\]' "$unit" || continue
  unit=${unit##*/}
  unit=${unit%.in}
  grep -q "^SYSTEMD_SERVICE:.*[\" ]${unit}[\" ]" "$bb" || fail "$bb: no SYSTEMD_SERVICE names $unit"
done

kit_count
[ "$kit_failed" -gt "$failures_before" ] ||
  pass "the Buildroot package: version $version, the licence files and their hashes, Config.in"
finish
