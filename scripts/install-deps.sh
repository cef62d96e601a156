#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Installs, with apt-get, whichever of the Debian packages a task needs are
# missing. Usage: install-deps.sh build|test|PACKAGE...
set -eu

packages=""
for want in "$@"; do
  case "$want" in
    build) packages="$packages g++ cmake ninja-build" ;;
    test) packages="$packages g++ cmake ninja-build libgtest-dev libgmock-dev googletest python3 jq unicode-data bash-completion zsh fish mandoc busybox perl" ;;
    *) packages="$packages $want" ;;
  esac
done

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
printf 'install-deps: installing with apt-get:%s\n' "$missing" >&2
export DEBIAN_FRONTEND=noninteractive
# dpkg's lock is waited for (DPkg::Lock::Timeout), but the update takes the
# lock of the package lists without waiting, and fails at once while another
# apt updates them: try again, for as long as the install would wait.
waited=0
until said=$($as_root env LC_ALL=C apt-get -o DPkg::Lock::Timeout=900 update -qq 2>&1); do
  case "$said" in
    *"Could not get lock"*) ;;
    *)
      printf '%s\n' "$said" >&2
      exit 1
      ;;
  esac
  if [ "$waited" -ge 900 ]; then
    printf '%s\ninstall-deps: the package lists stayed locked for %s s\n' "$said" "$waited" >&2
    exit 1
  fi
  [ "$waited" -gt 0 ] || printf 'install-deps: another apt holds the package lists; waiting\n' >&2
  sleep 3
  waited=$((waited + 3))
done
# Its warnings, if any.
[ -z "$said" ] || printf '%s\n' "$said" >&2
# shellcheck disable=SC2086 # the list is meant to split into words
$as_root apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $missing >/dev/null
