#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Checks a release's signed provenance, tarn-info-VERSION.intoto.jsonl (an
# in-toto DSSE envelope whose signature is an OpenPGP signature over DSSE's
# pre-authentication encoding), against the release key KEY.asc alone, with
# gpgv, and writes the statement it holds to standard output. Exit status 1
# when the signature is not good or the envelope is not in-toto's.
# Usage: provenance_verify.sh ENVELOPE.intoto.jsonl KEY.asc
# Needs gpg (gpgv), base64, jq.
# shellcheck source=packaging/release/common.sh
. "$(dirname -- "$0")/common.sh"

[ "$#" -eq 2 ] || die "usage: provenance_verify.sh ENVELOPE.intoto.jsonl KEY.asc"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-provenance.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP

type=$(jq -r .payloadType "$1") || die "$1 is not JSON"
[ "$type" = application/vnd.in-toto+json ] || die "$1: payloadType is '$type', not in-toto's"
jq -r .payload "$1" | base64 -d >"$tmp/statement" || die "$1: the payload is not base64"
jq -r '.signatures[0].sig // empty' "$1" | base64 -d >"$tmp/sig" || die "$1: the signature is not base64"
[ -s "$tmp/sig" ] || die "$1 holds no signature"
{
  printf 'DSSEv1 %s %s %s ' "$(printf '%s' "$type" | wc -c | tr -d ' ')" "$type" "$(wc -c <"$tmp/statement" | tr -d ' ')"
  cat "$tmp/statement"
} >"$tmp/pae"
gpg --batch --quiet --dearmor <"$2" >"$tmp/keyring.gpg" || die "$2 is not an OpenPGP key"
gpgv --quiet --keyring "$tmp/keyring.gpg" "$tmp/sig" "$tmp/pae" 2>"$tmp/gpgv.log" || {
  cat "$tmp/gpgv.log" >&2
  die "$1: the signature is not good"
}
jq -e '._type == "https://in-toto.io/Statement/v1" and .predicateType == "https://slsa.dev/provenance/v1"' \
  "$tmp/statement" >/dev/null || die "$1: not an in-toto statement of SLSA v1 provenance"
cat "$tmp/statement"
