#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Makes SWUpdate images for the booted board's check in DIR, signed with KEY
# and CERT (the image's /etc/swupdate/cert.pem): own.swu for the hardware
# revision OWN, other.swu for OTHER, each installing one file to /run (never
# written by a check).
#
# Usage: swupdate-images.sh DIR KEY CERT OWN OTHER
set -euo pipefail
dir=$1 key=$2 cert=$3
shift 3
mkdir -p "$dir/src"
printf 'payload\n' >"$dir/src/payload.txt"
for pair in "own|$1" "other|$2"; do
  name=${pair%%|*} hardware=${pair#*|}
  cat >"$dir/src/sw-description" <<DESCRIPTION
software =
{
	version = "1.0.0";
	description = "tarn-info board image";
	hardware-compatibility: [ "$hardware" ];
	files: (
		{
			filename = "payload.txt";
			path = "/run/tarn-test/installed.txt";
			sha256 = "$(sha256sum "$dir/src/payload.txt" | cut -d' ' -f1)";
		}
	);
};
DESCRIPTION
  openssl cms -sign -in "$dir/src/sw-description" -out "$dir/src/sw-description.sig" \
    -signer "$cert" -inkey "$key" -outform DER -nosmimecap -binary
  (cd "$dir/src" && printf '%s\n' sw-description sw-description.sig payload.txt |
    cpio -o -H crc --quiet) >"$dir/$name.swu"
done
rm -rf "$dir/src"
