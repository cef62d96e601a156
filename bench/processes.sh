#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# How many processes one run of each integration script starts, counted by
# strace as the fork, vfork, clone and clone3 calls that made a process (the
# script's own shell not counted), under busybox sh, dash and bash, on the
# sample with a settings file that sets TARN_BOARD_NAME. The goal: at most 6
# per run. Prints a Markdown table (the one in docs/integrations.md comes from
# here) and whether the goal is met.
#
# Usage: bash bench/processes.sh   (as root: the scripts run in a private
# mount namespace where /usr/bin and /usr/lib show the installed tree)
# Exit status: 0 the goal met; 3 missed; 1 the bench could not run.
# TARN_BENCH_BUILD names the build folder (default build/bench); it is
# configured with the release preset.
set -euo pipefail
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh build strace busybox dash
if [ "$(id -u)" -ne 0 ]; then
  echo "bench: run as root: the scripts run in a private mount namespace" >&2
  exit 1
fi
build=${TARN_BENCH_BUILD:-build/bench}
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" >"$build/build.log" || {
  cat "$build/build.log" >&2
  exit 1
}
work=$(mktemp -d /tmp/tarn-processes.XXXXXX)
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null
printf 'TARN_BOARD_NAME=tarn-bench\n' >"$work/settings"
mkdir "$work/textfile"
ln -s "$work/linked-hwrevision" "$work/link"
goal=6

# count SHELL SCRIPT ARG...: the processes one run starts.
count() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  ROOTFS_BASE=$PWD/examples/rootfs unshare --mount --uts --propagation private bash -c '
    stage=$1 settings=$2 log=$3
    shift 3
    mount -t overlay tarn-lib -o "lowerdir=$stage/usr/lib:/usr/lib" /usr/lib &&
      mount -t overlay tarn-bin -o "lowerdir=$stage/usr/bin:/usr/bin" /usr/bin &&
      mount -t tmpfs tarn-default /etc/default && cp "$settings" /etc/default/tarn-info &&
      hostname localhost || exit
    strace -f -qq -o "$log" -e trace=fork,vfork,clone,clone3 "$@" >/dev/null 2>&1 || true' \
    count "$work/stage" "$work/settings" "$work/strace" "$@"
  # A call that made a process returns its id; a thread would share the
  # address space (CLONE_VM without CLONE_VFORK), which no tool here starts.
  grep -cE '^[0-9]+ +(fork|vfork|clone3?)\(.*= [0-9]+$' "$work/strace" || true
}

lib=$work/stage/usr/lib/tarn-info
scripts=(
  "prometheus-textfile|$lib/prometheus-textfile $work/textfile"
  "swupdate-hwrevision|$lib/swupdate-hwrevision $work/hwrevision"
  "swupdate-hwrevision through a link|$lib/swupdate-hwrevision $work/link"
  "set-hostname|$lib/set-hostname"
  "rauc-system-info|$lib/rauc-system-info"
  "mender-inventory-tarn-info|$work/stage/usr/share/mender/inventory/mender-inventory-tarn-info"
  "mender-device-identity|$work/stage/usr/share/doc/tarn-info/examples/mender-device-identity"
  "tarn_info.fact|$work/stage/etc/ansible/facts.d/tarn_info.fact"
)
shells=("busybox sh" dash bash)
missed=0
printf '| script | %s |\n|---|%s\n' "$(printf '%s | ' "${shells[@]}" | sed 's/ | $//')" \
  "$(printf -- '---|%.0s' "${shells[@]}")"
for entry in "${scripts[@]}"; do
  name=${entry%%|*}
  read -r -a command <<<"${entry#*|}"
  row="| \`$name\` |"
  for shell in "${shells[@]}"; do
    # shellcheck disable=SC2086 # the shell's words
    n=$(count $shell "${command[@]}")
    row+=" $n |"
    ((n <= goal)) || missed=1
  done
  printf '%s\n' "$row"
done
if ((missed)); then
  echo "goal missed: a script started more than $goal processes in a run"
  exit 3
fi
echo "goal met: every script starts at most $goal processes in a run"
