#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Signs what scripts/release.sh --unsigned made, with the key KEY of the
# caller's GnuPG home: on the machine that holds the key, away from the one
# that built the release. Only signatures are added; no other file changes.
#   sign.sh apt DIR KEY       an apt repository (apt_repo.sh): InRelease and
#                             Release.gpg beside dists/bookworm/Release
#   sign.sh release DIR KEY   a release folder: its apt/ repository, the
#                             tarball's tarn-info-VERSION.tar.gz.asc, the
#                             provenance statement as a signed in-toto
#                             envelope (tarn-info-VERSION.intoto.jsonl, DSSE),
#                             and SHA256SUMS.asc
# The envelope's signature is an OpenPGP signature over DSSE's
# pre-authentication encoding of the statement; provenance_verify.sh checks it.
# Needs gpg, base64, jq.
# shellcheck source=packaging/release/common.sh
. "$(dirname -- "$0")/common.sh"

[ "$#" -eq 3 ] || die "usage: sign.sh apt|release DIR KEY"
mode=$1 dir=$2 key=$3
gpg --batch --list-secret-keys -- "$key" >/dev/null 2>&1 ||
  die "no secret key '$key' in ${GNUPGHOME:-$HOME/.gnupg}"
sign() { gpg --batch --yes --quiet --local-user "$key" "$@"; }

sign_apt() {
  release=$1/dists/bookworm/Release
  [ -f "$release" ] || die "$release does not exist"
  sign --armor --detach-sign --output "$release.gpg" "$release"
  sign --clearsign --output "$1/dists/bookworm/InRelease" "$release"
}

# pae TYPE FILE: DSSE's pre-authentication encoding of FILE's bytes.
pae() {
  printf 'DSSEv1 %s %s %s ' "$(printf '%s' "$1" | wc -c | tr -d ' ')" "$1" "$(wc -c <"$2" | tr -d ' ')"
  cat -- "$2"
}

case $mode in
  apt) sign_apt "$dir" ;;
  release)
    [ -f "$dir/SHA256SUMS" ] || die "$dir holds no SHA256SUMS: not a release folder"
    sign_apt "$dir/apt"
    set -- "$dir"/tarn-info-*.tar.gz
    [ -f "$1" ] || die "$dir holds no tarball"
    sign --armor --detach-sign --output "$1.asc" "$1"
    for statement in "$dir"/tarn-info-*.provenance.json; do
      [ -f "$statement" ] || die "$dir holds no provenance statement"
      type=application/vnd.in-toto+json
      tmp=$(mktemp "${TMPDIR:-/tmp}/tarn-pae.XXXXXX")
      pae "$type" "$statement" >"$tmp"
      signature=$(sign --detach-sign --output - "$tmp" | base64 -w0)
      rm -f -- "$tmp"
      fingerprint=$(gpg --batch --with-colons --list-secret-keys -- "$key" | awk -F: '/^fpr/ { print $10; exit }')
      jq -cn --arg type "$type" --arg payload "$(base64 -w0 <"$statement")" --arg keyid "$fingerprint" \
        --arg sig "$signature" '{payloadType: $type, payload: $payload, signatures: [{keyid: $keyid, sig: $sig}]}' \
        >"${statement%.provenance.json}.intoto.jsonl"
    done
    sign --armor --detach-sign --output "$dir/SHA256SUMS.asc" "$dir/SHA256SUMS"
    ;;
  *) die "usage: sign.sh apt|release DIR KEY" ;;
esac
