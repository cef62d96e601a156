#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Checks one boot's serial log against the same binary under qemu-arm on
# file copies of the same fuses: for every case, standard output, standard
# error and exit status must be equal byte for byte. Also checks that the
# driver's file holds exactly the image preloaded for it, that the fixtures'
# runs give their expected reports, and that the kernel's
# /sys/devices/soc0/serial_number is cpu_id with its two words swapped, in
# upper case, and that the Ethernet driver took the MAC cell's bytes in file
# order. Prints one line per case and per bank.
#
# A bank whose controller shows its error flag (IMAGE-error-flag) has no
# counterpart on disk: the driver refuses to read it, so every run must end
# with the diagnostic of a read failing with EPERM.
#
# Usage: check.sh MACHINE SERIAL_LOG IMAGES_DIR TARN_INFO CASES SOURCE_TREE WORK
set -eu
machine=$1 log=$2 images=$3 tool=$4 cases=$5 tree=$6 work=$7
rm -rf "$work"
mkdir -p "$work/guest"
chmod 755 "$work"
# The references run from other directories.
work=$(cd "$work" && pwd) images=$(cd "$images" && pwd) tree=$(cd "$tree" && pwd)
# Failures are counted in a file, since some are found in pipelines.
bad() {
  echo "$machine: FAIL $*"
  echo "$*" >>"$work/failed"
}

# The framed lines, one file per case and stream; hex bytes one a line.
tr -d '\r' <"$log" | sed -n 's/^@@tarn //p' | awk -v dir="$work/guest" '
  $1 == "image" { print > (dir "/images"); next }
  $1 == "case" { name = dir "/" $2 "." $3; printf "" > (name ".out"); printf "" > (name ".err"); next }
  $1 == "out" || $1 == "err" { for (i = 2; i <= NF; i++) print $i >> (name "." $1); next }
  $1 == "status" { print $2 > (name ".status"); next }
  { print > (dir "/other") }
'
grep -q '^done$' "$work/guest/other" 2>/dev/null || bad "the guest never printed its end marker"
grep '^error ' "$work/guest/other" 2>/dev/null | while read -r line; do echo "$machine: guest $line"; done
if [ ! -s "$work/guest/images" ]; then
  bad "no fuse bank was bound"
  exit 1
fi

# The tool and the copies must be reachable by nobody.
cp "$tool" "$work/tarn-info"
chmod 755 "$work/tarn-info"

# reference IMAGE_FILE USER ROOTFS ARGS...: the run on the host, into ref.*
reference() {
  copy=$1 user=$2 rootfs=$3
  shift 3
  root=$work/root
  rm -rf "$root"
  mkdir -p "$root/sys/bus/nvmem/devices/imx-ocotp0"
  cp "$copy" "$root/sys/bus/nvmem/devices/imx-ocotp0/nvmem"
  chmod -R a+rX "$root"
  (
    cd "$root"
    case $rootfs in
      unset | slash) export ROOTFS_BASE="$root" ;;
      empty) export ROOTFS_BASE= ;;
      missing) export ROOTFS_BASE=/no/such/root ;;
    esac
    if [ "$user" = nobody ]; then
      exec setpriv --reuid=65534 --regid=65534 --clear-groups qemu-arm "$work/tarn-info" "$@"
    fi
    exec qemu-arm "$work/tarn-info" "$@"
  ) >"$work/ref.stdout" 2>"$work/ref.stderr" && status=0 || status=$?
  od -An -v -tx1 "$work/ref.stdout" | tr -s ' ' '\n' | sed '/^$/d' >"$work/ref.out"
  od -An -v -tx1 "$work/ref.stderr" | tr -s ' ' '\n' | sed '/^$/d' >"$work/ref.err"
  echo "$status" >"$work/ref.status"
}

# What a run gives when the driver refuses the read.
refused() {
  : >"$work/ref.out"
  echo 1 >"$work/ref.status"
  echo 'NVMem(ReadFile(Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" }))' |
    od -An -v -tx1 | tr -s ' ' '\n' | sed '/^$/d'
}

shown() { xxd -r -p "$1" | sed 's/^/    | /'; }

while read -r _ image device mode size owner md5; do
  device=${device#device=} mode=${mode#mode=} size=${size#size=} owner=${owner#owner=} md5=${md5#md5=}
  echo "$machine: bank $image on $device: mode $mode, $size bytes, owner $owner"
  # The file the driver gives: the image, then the zero words up to its size.
  source=${image%-read-only}
  source=$images/${source%-error-flag}.bin
  [ "$image" = stock ] && source=/dev/null
  copy=$work/$image.copy
  head -c 256 "$source" >"$copy"
  truncate -s "$size" "$copy"
  case $image in
    *-error-flag) ;;
    *)
      [ "$(md5sum <"$copy" | cut -d' ' -f1)" = "$md5" ] ||
        bad "$image: the driver's file is not the preloaded image padded with zeros"
      ;;
  esac
  grep -v '^#' "$cases" | while read -r name scope user rootfs args; do
    [ -n "$name" ] || continue
    [ "$scope" = all ] || [ "$scope" = "$image" ] || continue
    guest=$work/guest/$image.$name
    if [ ! -e "$guest.status" ]; then
      bad "$image $name: no result from the guest"
      continue
    fi
    case $image in
      *-error-flag) refused >"$work/ref.err" ;;
      *)
        # shellcheck disable=SC2086 # the arguments are words
        reference "$copy" "$user" "$rootfs" $args
        ;;
    esac
    verdict=ok
    for stream in out err status; do
      cmp -s "$guest.$stream" "$work/ref.$stream" || verdict="differs in std$stream"
    done
    echo "$machine: $image $name: $verdict (exit $(cat "$guest.status"))"
    if [ "$verdict" != ok ]; then
      echo "    guest stdout:"; shown "$guest.out"
      echo "    guest stderr:"; shown "$guest.err"
      echo "    qemu-arm on a file: status $(cat "$work/ref.status")"; shown "$work/ref.out"; shown "$work/ref.err"
      bad "$image $name"
    fi
    # The real boards' runs must also give the reports written beside them.
    for layout in report:txt json:json; do
      if [ "$name" = "${layout%:*}" ] && [ -e "$tree/nvmem/testing/boards/$image.${layout#*:}" ]; then
        xxd -r -p "$guest.out" | cmp -s - "$tree/nvmem/testing/boards/$image.${layout#*:}" ||
          bad "$image $name: not the report in nvmem/testing/boards"
      fi
    done
  done
done <"$work/guest/images"

# The kernel's unique ID is the first OCOTP node's, the sample's; the guest
# converted cpu_id as the manual page does, and so does the host.
serial=$(sed -n 's/^soc serial_number=\([^ ]*\) .*/\1/p' "$work/guest/other")
converted=$(sed -n 's/^soc .* converted=//p' "$work/guest/other")
cpu_id=$(xxd -r -p "$work/guest/sample.plain.out" | sed -n 1p)
on_host=$(echo "${cpu_id#????????}${cpu_id%????????}" | tr a-f A-F)
if [ -n "$serial" ] && [ "$serial" = "$converted" ] && [ "$serial" = "$on_host" ]; then
  echo "$machine: soc0 serial_number $serial = cpu_id $cpu_id, words swapped, upper case"
else
  bad "soc0 serial_number is '$serial'; cpu_id $cpu_id converts to '$converted' in the guest, '$on_host' here"
fi

# The Ethernet driver's address from the MAC cell (bytes 0x88 to 0x8D): the
# kernel takes them in file order, unlike U-Boot.
# shellcheck disable=SC2046 # four words
set -- $(sed -n 's/^ethernet \([^ ]*\) address=\([^ ]*\) uboot=\([^ ]*\) file=\([^ ]*\)$/\1 \2 \3 \4/p' "$work/guest/other")
if [ "$#" -eq 4 ]; then
  bytes=$(xxd -s 0x88 -l 6 -p "$images/$1.bin" | sed 's/\(..\)/\1:/g; s/:$//')
  if [ "$2" = "$bytes" ] && [ "$4" = "$bytes" ]; then
    echo "$machine: Ethernet address from the $1 bank's MAC cell $2 = bytes 0x88-0x8D in file order (U-Boot's order: $3)"
  else
    bad "Ethernet address '$2' from the $1 bank's MAC cell: bytes 0x88-0x8D are $bytes, the file-order conversion gave '$4'"
  fi
else
  bad "no Ethernet address from the guest"
fi

# What the kernel writes in /sys/devices/soc0/soc_id, exactly, and which of
# the sample's fields the installed values.sh takes for the board's own there:
# all five on the i.MX6 chips, only cpu_id on the i.MX7D.
# The fields are the fuse-bank table's for the sample on that chip.
case $machine in
  sabrelite) chip=i.MX6Q ;;
  mcimx6ul-evk) chip=i.MX6UL ;;
  mcimx7d-sabre) chip=i.MX7D ;;
  *) chip="" ;;
esac
# shellcheck source=testing/fuse_banks.sh
. "$tree/testing/fuse_banks.sh"
fuse_banks_at "$tree"
fits=$(fuse_bank_own sample "$chip") || fits=""
soc_id=$(sed -n 's/^soc_id //p' "$work/guest/other")
if [ "$soc_id" = "$(printf '%s\n' "$chip" | od -An -v -tx1 | tr -d ' \n')" ]; then
  mkdir -p "$work/soc/sys/devices/soc0"
  printf '%s' "$soc_id" | xxd -r -p >"$work/soc/sys/devices/soc0/soc_id"
  # The sample's values, then the rule in a shell of its own, from the
  # library as the package installs it beside the binary.
  set --
  for field in cpu_id reg_id hw_variant serial_num mac_addr; do
    set -- "$@" "$field" "$(qemu-arm "$work/tarn-info" --plain "$field" --nvmem "$work/sample.copy")"
  done
  # shellcheck disable=SC2016 # expanded by the inner shell
  own=$(ROOTFS_BASE=$work/soc sh -c '
    . "$1"
    shift
    while [ "$#" -gt 1 ]; do
      if tarn_own "$1" "$2"; then printf " %s" "$1"; fi
      shift 2
    done' sh "${tool%/bin/tarn-info}/lib/tarn-info/values.sh" "$@")
  if [ "${own# }" = "$fits" ]; then
    echo "$machine: soc0 soc_id \"$chip\": the integrations take the sample's $fits for the board's own"
  else
    bad "soc0 soc_id \"$chip\": the integrations take the sample's \"${own# }\" for the board's own, not \"$fits\""
  fi
else
  bad "soc0 soc_id is the bytes '$soc_id', not \"$chip\" and a line end"
fi

[ ! -e "$work/failed" ]
