#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# ctest: LABELS root NEEDS swupdate openssl
# Debian's SWUpdate checks signed test images (`swupdate -c -i`) against the
# hardware revision the installed swupdate-hwrevision wrote with its
# defaults, on a read-only root: each run has a private mount namespace with
# /etc (an overlay whose changes land in $WORK, holding
# /etc/default/tarn-info that names the board) and /var/lib read-only, and a
# fresh /run with the folder the unit's RuntimeDirectory= makes. SWUpdate is
# started by Debian's own /usr/lib/swupdate/swupdate.sh, which sources the
# installed conf.d file that hands it /run/tarn-info/hwrevision as -H.
#   - sample: the file is "tarn-test 0258"; an image for revision 0258 is
#     accepted, one for 0259 only is refused with SWUpdate's own message;
#   - the all-locked bank, whose hw_variant is read-locked: the script
#     refuses, so there is no revision and even an image listing the
#     read-locked word's 47834 is
#     refused; an older file of this boot is removed, so its image is
#     refused too;
#   - an image without Debian's wrapper links /etc/hwrevision to the file:
#     the script writes through the link and plain swupdate reads it.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
kit_begin swupdate
read_expected
make_banks

script=$STAGE/usr/lib/tarn-info/swupdate-hwrevision
etc_before=$(ls -la /etc/hwrevision /etc/default/tarn-info 2>&1 || true)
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
image all-locked 47834

# update_check ROOT OLD IMAGE [FILE]: on the read-only root, with
# /run/tarn-info/hwrevision OLD ("" for none) beforehand, runs the script
# with ROOTFS_BASE=ROOT (and FILE, if given, else its defaults) and then
# SWUpdate's check of IMAGE: through Debian's swupdate.sh without FILE, plain
# swupdate with it. Prints the script's status and output, the file under
# /run, and SWUpdate's status; SWUpdate's log goes to $WORK/swupdate.log.
update_check() {
  rm -rf "$WORK/upper" "$WORK/overlay-work"
  mkdir -p "$WORK/upper/default" "$WORK/overlay-work"
  printf 'TARN_BOARD_NAME=tarn-test\n' >"$WORK/upper/default/tarn-info"
  if [[ -n ${4-} ]]; then ln -s /run/tarn-info/hwrevision "$WORK/upper/hwrevision"; fi
  # shellcheck disable=SC2016 # expanded by the inner shell
  ROOTFS_BASE=$1 TMPDIR=$WORK/tmp unshare --mount --propagation private bash -c '
    work=$1 script=$2 old=$3 image=$4 file=$5
    mount -t overlay tarn-etc -o "ro,lowerdir=/etc,upperdir=$work/upper,workdir=$work/overlay-work" /etc || exit
    mount --bind /var/lib /var/lib && mount -o remount,bind,ro /var/lib || exit
    mount -t tmpfs tarn-run /run && mkdir -m 755 /run/tarn-info || exit
    [ -z "$old" ] || printf "%s\n" "$old" >/run/tarn-info/hwrevision
    # What this root lets a unit write: nothing under /etc or /var/lib.
    if touch /etc/tarn-probe 2>/dev/null || touch /var/lib/tarn-probe 2>/dev/null; then exit 1; fi
    status=0
    out=$("$script" ${file:+"$file"} 2>&1) || status=$?
    printf "%s|%s|%s|" "$status" "$out" "$(cat /run/tarn-info/hwrevision 2>/dev/null || echo no file)"
    status=0
    if [ -n "$file" ]; then
      timeout 60 swupdate -c -l 5 -i "$image" -k "$work/cert.pem" >"$work/swupdate.log" 2>&1 || status=$?
    else
      SWUPDATE_EXTRA_ARGS="-c -l 5 -i $image -k $work/cert.pem" timeout 60 /usr/lib/swupdate/swupdate.sh \
        >"$work/swupdate.log" 2>&1 || status=$?
    fi
    printf "%s\n" "$status"' update_check "$WORK" "$script" "$2" "$3" "${4-}"
}

written="swupdate-hwrevision: /run/tarn-info/hwrevision: tarn-test $hw_variant"
result=$(update_check "$SAMPLE_ROOT" "" "$WORK/own.swu")
check "sample: the file is written under /run, an image for its revision is accepted" \
  "0|$written|tarn-test $hw_variant|0" "$result"
log=$(cat "$WORK/swupdate.log")
# There is no /etc/hwrevision: the revision came from the conf.d file's -H.
check_contains "sample: SWUpdate checked the board and revision" \
  "Hardware tarn-test Revision: $hw_variant" "$log"
check_contains "sample: SWUpdate accepted the image" "SWUPDATE successful" "$log"
grep -e 'check_hw_compatibility' -e 'SWUPDATE successful' "$WORK/swupdate.log" | sed 's/^/    /' || true

result=$(update_check "$SAMPLE_ROOT" "" "$WORK/other.swu")
check "sample: an image for another revision is refused" \
  "0|$written|tarn-test $hw_variant|1" "$result"
log=$(cat "$WORK/swupdate.log")
check_contains "sample: SWUpdate's own message" "SW not compatible with hardware" "$log"
grep -e 'check_hw_compatibility' -e ERROR "$WORK/swupdate.log" | sed 's/^/    /' || true

bank all-locked
refusal="swupdate-hwrevision: hw_variant ${value[hw_variant]} is read-locked (its fuse word reads 0xBADABADA)"
result=$(update_check "$root" "" "$WORK/all-locked.swu")
check "all-locked: no revision, so even an image for the read-locked word's value is refused" \
  "1|$refusal; no /run/tarn-info/hwrevision written|no file|1" "$result"
log=$(cat "$WORK/swupdate.log")
check_contains "all-locked: SWUpdate finds no hardware revision" "Hardware compatibiliy not found" "$log"
check_contains "all-locked: and refuses the image" "SW not compatible with hardware" "$log"
grep -e ERROR -e 'compatibiliy' "$WORK/swupdate.log" | sed 's/^/    /' || true
# A revision written earlier (another board's, or this one's before its
# hw_variant stopped reading) would let SWUpdate install an image meant for
# it: the failed read removes it.
result=$(update_check "$root" "tarn-test $hw_variant" "$WORK/own.swu")
check "all-locked, over an older file: the old file is removed, and its image refused" \
  "1|$refusal; /run/tarn-info/hwrevision removed|no file|1" "$result"

result=$(update_check "$SAMPLE_ROOT" "" "$WORK/own.swu" /etc/hwrevision)
check "/etc/hwrevision linked to /run: written through the link, plain swupdate accepts the image" \
  "0|swupdate-hwrevision: /etc/hwrevision: tarn-test $hw_variant|tarn-test $hw_variant|0" "$result"
check_contains "/etc/hwrevision linked to /run: SWUpdate read the revision" \
  "Hardware tarn-test Revision: $hw_variant" "$(cat "$WORK/swupdate.log")"
check "no check installed the payload, the machine's /etc is as it was" "no|$etc_before" \
  "$([[ -e $WORK/installed.txt ]] && echo yes || echo no)|$(ls -la /etc/hwrevision /etc/default/tarn-info 2>&1)"

finish
