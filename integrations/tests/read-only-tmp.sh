#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# ctest: LABELS root debian-root network NEEDS mmdebstrap systemd-nspawn
# The hardened units on an image whose /tmp and /var/tmp cannot be written,
# as on a read-only Yocto or Buildroot root before (or without) a tmpfs
# there: a Debian 12 root (mmdebstrap) holding the installed tree, booted
# read-only under systemd-nspawn with /tmp remounted read-only, starts each
# unit on the sample's fuses and checks that it runs its script rather than
# failing at NAMESPACE (status 226); the host name unit names the container.
# The same boot starts copies of the units with the sandbox that needed
# /tmp (PrivateDevices=yes, PrivateTmp=yes), which must fail there: that is
# the fault this guards against; and each of the two options alone, which
# shows PrivateDevices= is the one that needs /tmp. Run by integrations/tests/run.sh.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
kit_begin read-only-tmp
read_expected

root=$WORK/root
mkdir "$root"
# TARN_DEBIAN12_TARBALL: a root made before by the same mmdebstrap call.
if [[ -n ${TARN_DEBIAN12_TARBALL:-} ]]; then
  tar -xzf "$TARN_DEBIAN12_TARBALL" -C "$root"
else
  mmdebstrap --quiet --variant=apt --include=systemd,systemd-sysv,dbus bookworm "$root" http://deb.debian.org/debian
fi
cp -a "$STAGE/." "$root/"
mkdir -p "$root/srv/fuses"
cp -a "$SAMPLE_ROOT/." "$root/srv/fuses/"
units=(tarn-info-hostname.service tarn-info-textfile.service tarn-info-hwrevision.service)
# The units read the sample's fuses: a drop-in of the image's own, as an
# integrator might add one, that the shared sandbox leaves in place.
for unit in "${units[@]}"; do
  mkdir -p "$root/etc/systemd/system/$unit.d"
  printf '[Service]\nEnvironment=ROOTFS_BASE=/srv/fuses\n' >"$root/etc/systemd/system/$unit.d/fuses.conf"
done
printf 'TARN_BOARD_NAME=test-board\n' >>"$root/etc/default/tarn-info"
# A board without a name of its own, which the host name unit then names.
rm -f "$root/etc/hostname"
# The sandbox as it was: each unit with PrivateDevices= and PrivateTmp= back.
for unit in "${units[@]}"; do
  old=${unit/tarn-info-/tarn-old-}
  sed 's/^\[Service\]$/&\nPrivateDevices=yes\nPrivateTmp=yes/' "$root/usr/lib/systemd/system/$unit" \
    >"$root/etc/systemd/system/$old"
  mkdir "$root/etc/systemd/system/$old.d"
  cp "$root/etc/systemd/system/$unit.d/fuses.conf" "$root/etc/systemd/system/$old.d/"
done

# And each of the two alone, on the textfile unit.
for option in PrivateDevices PrivateTmp; do
  variant=tarn-$option-textfile.service
  sed "s/^\[Service\]\$/&\n$option=yes/" "$root/usr/lib/systemd/system/tarn-info-textfile.service" \
    >"$root/etc/systemd/system/$variant"
  mkdir "$root/etc/systemd/system/$variant.d"
  cp "$root/etc/systemd/system/tarn-info-textfile.service.d/fuses.conf" "$root/etc/systemd/system/$variant.d/"
done

# The boot's test: /tmp read-only (nspawn mounts a tmpfs there; /var/tmp is
# on the read-only root), then each unit started, its result recorded.
cat >"$root/usr/local/sbin/read-only-tmp-check" <<'SCRIPT'
#!/bin/sh
mount -o remount,ro /tmp
{
  if touch /tmp/probe 2>/dev/null || touch /var/tmp/probe 2>/dev/null; then
    echo "writable"
  else
    echo "read-only"
  fi
  for unit in tarn-info-hostname tarn-info-textfile tarn-info-hwrevision \
      tarn-old-hostname tarn-old-textfile tarn-old-hwrevision tarn-PrivateDevices-textfile tarn-PrivateTmp-textfile; do
    systemctl start "$unit.service" >/dev/null 2>&1
    printf '%s %s %s\n' "$unit" "$(systemctl show -P Result "$unit.service")" \
      "$(systemctl show -P ExecMainStatus "$unit.service")"
  done
  hostname
  cat /run/tarn-info/hwrevision 2>&1
  grep -c '^tarn_info{' /run/tarn-info/tarn_info.prom 2>&1
} >/srv/result/result 2>&1
systemctl poweroff
SCRIPT
chmod 755 "$root/usr/local/sbin/read-only-tmp-check"
cat >"$root/etc/systemd/system/read-only-tmp-check.service" <<'UNIT'
[Unit]
After=multi-user.target
[Service]
Type=oneshot
ExecStart=/usr/local/sbin/read-only-tmp-check
[Install]
WantedBy=multi-user.target
UNIT
ln -s /etc/systemd/system/read-only-tmp-check.service "$root/etc/systemd/system/multi-user.target.wants/"
mkdir "$WORK/result" "$root/srv/result"
# Without systemd on the host: no machine registration or scope unit, and
# the tmpfs nspawn wants for /run/systemd/nspawn in a mount namespace of its
# own (this test runs in one already).
mkdir -p /run/systemd/nspawn
mount -t tmpfs tmpfs /run/systemd/nspawn
timeout 180 systemd-nspawn --quiet --register=no --keep-unit --boot --read-only -D "$root" --hostname=localhost \
  --bind="$WORK/result:/srv/result" >"$WORK/boot.log" 2>&1 </dev/null || true
result=$(cat "$WORK/result/result" 2>/dev/null || true)
if [[ -z $result ]]; then
  fail "the container booted and ran the check" "$(tail -n 20 "$WORK/boot.log")"
  finish
fi
printf '%s\n' "$result" | sed 's/^/    /'
line() { sed -n "$1p" <<<"$result"; }
check "/tmp and /var/tmp are read-only in the container" read-only "$(line 1)"
check "the host name unit runs its script" "tarn-info-hostname success 0" "$(line 2)"
check "the textfile unit runs its script" "tarn-info-textfile success 0" "$(line 3)"
check "the revision unit runs its script" "tarn-info-hwrevision success 0" "$(line 4)"
for n in 5 6 7; do
  check_contains "with PrivateDevices= and PrivateTmp= the unit fails at NAMESPACE: $(line "$n" | cut -d' ' -f1)" \
    " exit-code 226" "$(line "$n")"
done
check_contains "PrivateDevices= alone needs a writable /tmp" "tarn-PrivateDevices-textfile exit-code 226" "$(line 8)"
# systemd 252 copes with a read-only /tmp for PrivateTmp= by itself; the
# shared sandbox makes /tmp inaccessible all the same, which also holds
# where /tmp is a link to a tmpfs not mounted yet.
check "PrivateTmp= alone starts" "tarn-PrivateTmp-textfile success 0" "$(line 9)"
check "the host name is the sample's serial number" "imx-$serial_num" "$(line 10)"
check "the revision file holds the board name and hw_variant" "test-board $hw_variant" "$(line 11)"
check "the node exporter's file holds the identity" 1 "$(line 12)"
finish
