#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The installed documentation stands on its own: every reference in it leads
# to something the package holds. Followed, in the Markdown files of
# /usr/share/doc/tarn-info and in the manual page:
# - links: a file beside the document, and an anchor a heading of the target;
# - paths in backquotes (Markdown) or set as a file name (.I, .IR, .B in the
#   manual page): an absolute path of this package's (one naming tarn) must
#   be a file, folder or link of the package, a relative one a file or folder
#   beside the document (a path that starts with a variable, such as
#   $ROOTFS_BASE/..., or a placeholder in capitals is a pattern, and what
#   the running system makes, below /run, /proc, /sys, /dev or /tmp, is no
#   package's file);
# - sections named in the text: `README, "Heading"`, `integrations.md's
#   "Heading"`, and `the manual page's NAME` with NAME a section (.SH) or,
#   after it in double quotes, a subsection (.SS) of the page.
# Usage: package_docs_test.sh TREE   (a package unpacked with dpkg-deb -x)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin package_docs_test

[ $# -eq 1 ] || die "usage: package_docs_test.sh TREE"
tree=$1
doc=$tree/usr/share/doc/tarn-info
man=$tree/usr/share/man/man1/tarn-info.1.gz
[ -d "$doc" ] || die "$doc is not a folder"
kit_tmpdir work
# shellcheck disable=SC2154 # kit_tmpdir set it
gzip -dc "$man" >"$work/page" || die "$man does not decompress"

# Each heading's anchor as GitHub makes it: lower case, spaces to dashes,
# punctuation other than - and _ dropped.
anchors() {
  awk '/^```/ { fenced = !fenced } !fenced && /^#+ / {
    sub(/^#+ /, ""); s = tolower($0); gsub(/[^a-z0-9 _-]/, "", s); gsub(/ /, "-", s); print s }' "$1"
}
headings() { awk '/^```/ { fenced = !fenced } !fenced && /^#+ / { sub(/^#+ /, ""); print }' "$1"; }
man_sections() { sed -n 's/^\.S[HS] //p' "$work/page" | sed 's/^"\(.*\)"$/\1/'; }

# A reference is one line "KIND<TAB>TARGET<TAB>DOCUMENT".
: >"$work/refs"
for file in "$doc"/*.md; do
  name=$(basename "$file")
  # Text outside fenced blocks, with each paragraph on one line, so that a
  # reference broken over two lines is still seen whole.
  awk '/^```/ { fenced = !fenced; print ""; next } !fenced { printf "%s%s", $0, ($0 == "" ? "\n" : " ") } END { print "" }' \
    "$file" | tr -s ' ' >"$work/text"
  {
    grep -o '\]([^)]*)' "$work/text" | sed 's/^](//; s/)$//' |
      while IFS= read -r link; do printf 'link\t%s\t%s\n' "$link" "$name"; done
    # shellcheck disable=SC2016 # Markdown's backquotes
    grep -o '`[^` ]*/[^` ]*`' "$work/text" | tr -d '`' |
      while IFS= read -r path; do printf 'path\t%s\t%s\n' "$path" "$name"; done
    grep -oE "(README|[A-Za-z0-9_.-]+\\.md)('s|,) \"[^\"]+\"" "$work/text" |
      sed -E "s/^([^',]+)('s|,) \"(.*)\"\$/\\1|\\3/" |
      while IFS= read -r pair; do printf 'heading\t%s\t%s\n' "$pair" "$name"; done
    grep -oE "manual page's [A-Z]+( [A-Z]+)*( section)?(,? \"[^\"]+\")?" "$work/text" |
      sed -E "s/^manual page's ([A-Z]+( [A-Z]+)*).*/\\1/" |
      while IFS= read -r section; do printf 'section\t%s\t%s\n' "$section" "$name"; done
    grep -oE "manual page's [A-Z]+( [A-Z]+)*( section)?,? \"[^\"]+\"" "$work/text" |
      sed -E 's/^.*"([^"]+)"$/\1/' |
      while IFS= read -r section; do printf 'section\t%s\t%s\n' "$section" "$name"; done
  } >>"$work/refs"
done
sed -n 's/^\.\(I\|IR\|B\|BR\) \(\/[^ ]*\).*/\2/p' "$work/page" |
  while IFS= read -r path; do printf 'path\t%s\ttarn-info.1\n' "$path"; done >>"$work/refs"

# exists_in DIR PATH: PATH (a trailing / or /* allowed) is in DIR, as a file,
# a folder or a link (whose target may be made at run time).
exists_in() {
  target=${2%/\*}
  target=${target%/}
  [ -e "$1/$target" ] || [ -L "$1/$target" ]
}

tab=$(printf '\t')
while IFS="$tab" read -r kind target document; do
  what="$document: $kind $target"
  case $kind in
    link)
      case $target in *://*) continue ;; esac
      file=${target%%#*}
      anchor=
      case $target in *'#'*) anchor=${target#*#} ;; esac
      [ -n "$file" ] || file=$document
      if [ ! -f "$doc/$file" ]; then
        fail "$what" "no $file in /usr/share/doc/tarn-info"
      elif [ -n "$anchor" ] && ! anchors "$doc/$file" | grep -qxF -- "$anchor"; then
        fail "$what" "$file has no heading with the anchor #$anchor"
      else
        pass "$what"
      fi
      ;;
    path)
      # NAME=VALUE: the value; PLACEHOLDER/...: a pattern.
      case $target in [A-Za-z_]*=*) target=${target#*=} ;; esac
      # What the kernel and the running system make (below / or ROOTFS_BASE)
      # is no file of a package.
      case $target in
        '$'* | '~'* | *'://'* | *'<'* | *'{'* | [A-Z][A-Z]*/*) continue ;;
        /run/* | /run | /proc/* | /sys/* | /dev/* | /tmp/* | run/* | proc/* | sys/* | dev/*) continue ;;
        /*)
          case $target in *tarn*) ;; *) continue ;; esac
          if exists_in "$tree" "$target"; then pass "$what"; else fail "$what" "the package has no $target"; fi
          ;;
        *)
          if exists_in "$doc" "$target"; then pass "$what"; else
            fail "$what" "no $target in /usr/share/doc/tarn-info: a file of the source tree?"
          fi
          ;;
      esac
      ;;
    heading)
      file=${target%%|*}
      heading=${target#*|}
      [ "$file" != README ] || file=README.md
      if [ -f "$doc/$file" ] && headings "$doc/$file" | grep -qxF -- "$heading"; then pass "$what"; else
        fail "$what" "the installed $file has no heading \"$heading\""
      fi
      ;;
    section)
      if man_sections | grep -qxF -- "$target"; then pass "$what"; else
        fail "$what" "the manual page has no section or subsection \"$target\""
      fi
      ;;
  esac
done <"$work/refs"
finish
