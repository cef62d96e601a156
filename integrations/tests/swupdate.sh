#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Debian's SWUpdate checks signed test images (`swupdate -c -i`) against the
# /etc/hwrevision that the installed swupdate-hwrevision wrote with its
# defaults. Each run has a private mount namespace with an overlay over /etc
# whose changes land in $WORK, so the machine's /etc is never written:
# /etc/default/tarn-info there names the board.
#   - sample: the file is "tarn-test 0258"; an image for revision 0258 is
#     accepted, one for 0259 only is refused with SWUpdate's own message;
#   - a bank whose hw_variant is read-locked: the script refuses, so there is
#     no /etc/hwrevision and even an image listing the locked word's 47834
#     is refused; over an older file, the old file stays.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
read_expected
make_banks

script=$STAGE/usr/lib/tarn-info/swupdate-hwrevision
etc_before=$(ls -la /etc/hwrevision /etc/default/tarn-info 2>&1)
mkdir -p "$WORK/tmp" "$WORK/images"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=tarn-info-test \
  -addext extendedKeyUsage=emailProtection -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null

# image NAME REVISION...: a signed image for those hardware revisions,
# installing one file (never written by a check).
image() {
  local name=$1 dir=$WORK/images/$1
  shift
  mkdir -p "$dir"
  printf 'payload\n' >"$dir/payload.txt"
  local revisions
  revisions=$(printf '"%s", ' "$@")
  cat >"$dir/sw-description" <<EOF
software =
{
	version = "1.0.0";
	description = "tarn-info test image";
	hardware-compatibility: [ ${revisions%, } ];
	files: (
		{
			filename = "payload.txt";
			path = "$WORK/installed.txt";
			sha256 = "$(sha256sum "$dir/payload.txt" | cut -d' ' -f1)";
		}
	);
};
EOF
  openssl cms -sign -in "$dir/sw-description" -out "$dir/sw-description.sig" -signer "$WORK/cert.pem" \
    -inkey "$WORK/key.pem" -outform DER -nosmimecap -binary
  (cd "$dir" && printf '%s\n' sw-description sw-description.sig payload.txt |
    cpio -o -H crc --quiet) >"$WORK/$name.swu"
}
image own "$hw_variant"
image other 0259
image locked 47834

# run ROOT OLD IMAGE: in a private /etc, with /etc/hwrevision OLD ("" for
# none) beforehand, runs the script with ROOTFS_BASE=ROOT and then SWUpdate's
# check of IMAGE. Prints the script's status and output, the file, and
# SWUpdate's status; SWUpdate's log goes to $WORK/swupdate.log.
run() {
  rm -rf "$WORK/upper" "$WORK/overlay-work"
  mkdir -p "$WORK/upper/default" "$WORK/overlay-work"
  printf 'TARN_BOARD_NAME=tarn-test\n' >"$WORK/upper/default/tarn-info"
  [[ -z $2 ]] || printf '%s\n' "$2" >"$WORK/upper/hwrevision"
  # shellcheck disable=SC2016 # expanded by the inner shell
  ROOTFS_BASE=$1 TMPDIR=$WORK/tmp unshare --mount --propagation private bash -c '
    work=$1 script=$2 image=$3
    mount -t overlay tarn-etc -o "lowerdir=/etc,upperdir=$work/upper,workdir=$work/overlay-work" /etc || exit
    [ -e /etc/hwrevision ] || [ ! -e "$work/upper/hwrevision" ] || exit
    out=$("$script" 2>&1)
    printf "%s|%s|%s|" "$?" "$out" "$(cat /etc/hwrevision 2>/dev/null || echo no file)"
    timeout 60 swupdate -c -l 5 -i "$image" -k "$work/cert.pem" >"$work/swupdate.log" 2>&1
    printf "%s\n" "$?"' run "$WORK" "$script" "$3"
}

result=$(run "$SAMPLE_ROOT" "" "$WORK/own.swu")
check "sample: the file is written, an image for its revision is accepted" \
  "0|swupdate-hwrevision: /etc/hwrevision: tarn-test $hw_variant|tarn-test $hw_variant|0" "$result"
log=$(cat "$WORK/swupdate.log")
check_contains "sample: SWUpdate checked the file's board and revision" \
  "Hardware tarn-test Revision: $hw_variant" "$log"
check_contains "sample: SWUpdate accepted the image" "SWUPDATE successful" "$log"
grep -e 'check_hw_compatibility' -e 'SWUPDATE successful' "$WORK/swupdate.log" | sed 's/^/    /'

result=$(run "$SAMPLE_ROOT" "" "$WORK/other.swu")
check "sample: an image for another revision is refused" \
  "0|swupdate-hwrevision: /etc/hwrevision: tarn-test $hw_variant|tarn-test $hw_variant|1" "$result"
log=$(cat "$WORK/swupdate.log")
check_contains "sample: SWUpdate's own message" "SW not compatible with hardware" "$log"
grep -e 'check_hw_compatibility' -e ERROR "$WORK/swupdate.log" | sed 's/^/    /'

bank locked
want_line="swupdate-hwrevision: hw_variant ${value[hw_variant]} is read-locked (its fuse word reads 0xBADABADA); /etc/hwrevision left as it is"
result=$(run "$root" "" "$WORK/locked.swu")
check "locked: no /etc/hwrevision, so even an image for the locked word's value is refused" \
  "1|$want_line|no file|1" "$result"
log=$(cat "$WORK/swupdate.log")
check_contains "locked: SWUpdate finds no hardware revision" "Hardware compatibiliy not found" "$log"
check_contains "locked: and refuses the image" "SW not compatible with hardware" "$log"
grep -e ERROR -e 'compatibiliy' "$WORK/swupdate.log" | sed 's/^/    /'
result=$(run "$root" "tarn-test $hw_variant" "$WORK/own.swu")
check "locked, over an older file: the old file stays, its image is still accepted" \
  "1|$want_line|tarn-test $hw_variant|0" "$result"
check "no check installed the payload, the machine's /etc is as it was" "no|$etc_before" \
  "$([[ -e $WORK/installed.txt ]] && echo yes || echo no)|$(ls -la /etc/hwrevision /etc/default/tarn-info 2>&1)"

finish
