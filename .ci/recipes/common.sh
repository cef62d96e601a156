# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # shares its variables with the files that source it
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What the Buildroot and the bitbake runs of .ci/recipes.sh share: the host's
# tools, the snapshots unpacked into the cache, the sources as a release
# carries them and the local git site both fetch from, the tree's own
# installations (the reference for the file lists), and the jobs that run
# side by side. Sourced after the kit's kit_begin; sets root, cache, work,
# src, version, repo and srcrev.

# Buildroot's host tools, check-package's, and oe-core's host tools.
recipes_host() {
  sh scripts/install-deps.sh build g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user fakeroot \
    git make rsync bc cpio unzip wget file patch perl bzip2 xz-utils patchelf pkgconf \
    python3-magic flake8 \
    python3 gawk diffstat chrpath lz4 zstd rpcsvc-proto locales
  # oe-core's host check wants an en_US.UTF-8 locale.
  if ! locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
    sed -i 's/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    locale-gen >/dev/null
  fi
  # Buildroot and bitbake want the system's tools, not those of a user's
  # Python or tool manager earlier in PATH.
  export PATH=/usr/sbin:/usr/bin:/sbin:/bin
  export LC_ALL=C.UTF-8
  cache=$root/build/recipes
  mkdir -p "$cache"
  # Buildroot asks git for its own version; its snapshot has no history, and
  # git must not find the checkout's above it.
  export GIT_CEILING_DIRECTORIES=$cache
}

# recipes_unpack SNAPSHOTS: the snapshots, checked, unpacked once into the
# cache.
recipes_unpack() {
  (cd "$1" && sha256sum --quiet -c SHA256SUMS)
  local sum file name
  while read -r sum file; do
    name=${file%.tar.xz}
    if [[ ! -f $cache/$name/.unpacked-$sum ]]; then
      rm -rf "${cache:?}/$name"
      mkdir -p "$cache/$name"
      tar -xJf "$1/$file" -C "$cache/$name" --strip-components=1
      touch "$cache/$name/.unpacked-$sum"
    fi
  done <"$1/SHA256SUMS"
  work=$cache/run
  rm -rf "$work"
  mkdir -p "$work"
}

# The sources as a release carries them: the working tree without history
# or build folders; and the project's repository as both build systems fetch
# it: branch main, the release tag. The commit's date is that of the tree's
# last commit, so the archive Buildroot makes of it is the same on every run
# of one commit.
recipes_sources() {
  src=$work/src
  mkdir -p "$src"
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [[ -e $f ]] && printf '%s\0' "$f"
  done | tar --null -cf - -T - | tar -xf - -C "$src"
  version=$(sh packaging/project_version.sh "$root")
  # The snapshot is tagged as the release of the project version, which
  # lists nothing under Unreleased: the changes since go, as a release moves
  # them out of there (the build refuses a version that is both released and
  # still to come).
  awk '/^## \[Unreleased\]/ { print; skip = 1; next } /^## / { skip = 0 } !skip' CHANGELOG.md >"$src/CHANGELOG.md"
  repo=$work/tarn-info.git
  (
    cd "$src"
    export GIT_AUTHOR_NAME=CI GIT_AUTHOR_EMAIL=ci@example.org GIT_COMMITTER_NAME=CI GIT_COMMITTER_EMAIL=ci@example.org
    GIT_AUTHOR_DATE=$(git -C "$root" log -1 --format=%cI 2>/dev/null || printf '2026-01-01T00:00:00Z')
    export GIT_AUTHOR_DATE GIT_COMMITTER_DATE=$GIT_AUTHOR_DATE
    git init -q -b main .
    git add -A
    git commit -q -m "tarn-info $version"
    git tag "$version"
    git clone -q --bare . "$repo"
    rm -rf .git
  )
  srcrev=$(git -C "$repo" rev-parse "$version^{commit}")
}

# The tree's own installation, the reference for the file lists: installed
# from one native build with every part (what a system with systemd gets),
# without the units, without the integrations, and with the switches the
# documented Buildroot fragment and Yocto bbappend set (init scripts for
# BusyBox, or units); each also as the board component alone
# (installs-VARIANT-board.txt), which Buildroot installs without its fleet
# option.
native_install() {
  local build=$work/native
  cmake -S "$src" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$build"
  local variant options settings component name
  local fragment=packaging/buildroot/examples/tarn-info.fragment bbappend=packaging/yocto/examples/tarn-info_%.bbappend
  for variant in full no-units plain busybox-on systemd-on; do
    # The recipes leave Debian's initramfs-tools hook out: their images boot
    # with the init= wrapper instead, unless switched on.
    settings=(-DTARN_BOARD_NAME= -DTARN_OMIT_FIELDS= -DTARN_TEXTFILE_DIR=LOCALSTATE/lib/prometheus/node-exporter
      -DTARN_SITE_KEY= -DTARN_INIT_SCRIPTS=)
    case $variant in
      full) options=(-DTARN_INTEGRATIONS=ON -DTARN_SYSTEMD_UNITS=ON -DTARN_INITRAMFS_TOOLS=OFF) ;;
      no-units) options=(-DTARN_INTEGRATIONS=ON -DTARN_SYSTEMD_UNITS=OFF -DTARN_INITRAMFS_TOOLS=OFF) ;;
      plain) options=(-DTARN_INTEGRATIONS=OFF) ;;
      busybox-on)
        options=(-DTARN_INTEGRATIONS=ON -DTARN_SYSTEMD_UNITS=OFF -DTARN_INITRAMFS_TOOLS=OFF
          "-DTARN_INIT_SCRIPTS=hostname;textfile;hwrevision")
        settings=()
        for name in BOARD_NAME OMIT_FIELDS TEXTFILE_DIR SITE_KEY; do
          settings+=("-DTARN_$name=$(sed -n "s/^BR2_PACKAGE_TARN_INFO_$name=\"\(.*\)\"$/\1/p" "$fragment")")
        done
        ;;
      systemd-on)
        options=(-DTARN_INTEGRATIONS=ON -DTARN_SYSTEMD_UNITS=ON -DTARN_INITRAMFS_TOOLS=ON -DTARN_INIT_SCRIPTS=)
        settings=()
        for name in BOARD_NAME OMIT_FIELDS TEXTFILE_DIR SITE_KEY; do
          settings+=("-DTARN_$name=$(sed -n "s/^TARN_$name = \"\(.*\)\"$/\1/p" "$bbappend")")
        done
        ;;
    esac
    cmake "${options[@]}" "${settings[@]}" "$build" >/dev/null
    for component in all board; do
      rm -rf "${build:?}/$variant-$component"
      if [[ $component == all ]]; then
        DESTDIR=$build/$variant-$component cmake --install "$build" >/dev/null
      else
        DESTDIR=$build/$variant-$component cmake --install "$build" --component board >/dev/null
      fi
    done
    (cd "$build/$variant-all" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$work/installs-$variant.txt"
    (cd "$build/$variant-board" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) \
      >"$work/installs-$variant-board.txt"
  done
}

# The reference itself: the tree installs units, and the options leave out
# what they say.
native_installs_differ() {
  local units
  units=$(grep -c '^usr/lib/systemd/system/.*\.service$' "$work/installs-full.txt" || true)
  ((units > 0)) && ! grep -q '^usr/lib/systemd/' "$work/installs-no-units.txt" &&
    ! grep -q '^usr/lib/tarn-info/' "$work/installs-plain.txt"
}

# start_job NAME CMD...: CMD in the background, in a process group of its
# own so that stop_jobs ends it with everything it started; its output in
# $work/NAME.log, $work/NAME.done when it succeeded.
declare -A job_pid
start_job() {
  local name=$1
  shift
  set -m
  (
    set -e
    "$@"
    printf '%s\n' "$(($(date +%s) - kit_started))" >"$work/$name.done"
  ) >"$work/$name.log" 2>&1 &
  job_pid[$name]=$!
  set +m
}

# stop_jobs: ends the jobs still running (a clean-up: on an interrupt or a
# failure of the script itself).
stop_jobs() {
  local name
  for name in "${!job_pid[@]}"; do
    kill -TERM -- "-${job_pid[$name]}" 2>/dev/null || :
  done
}

# wait_job NAME: waits for it; a failure is a failed check with its log's end.
wait_job() {
  if wait "${job_pid[$1]}"; then
    pass "$1: the job ran (done at $(cat "$work/$1.done") s)"
  else
    fail "$1: the job failed; the end of its log:" "$(tail -n 40 "$work/$1.log")"
  fi
  unset "job_pid[$1]"
}

# check_job NAME CMD...: the checks of a job that ran, as one check; what
# the job and CMD found is shown either way.
check_job() {
  local name=$1 status=0
  shift
  [[ -e $work/$name.done ]] || return 0
  "$@" >"$work/$name/check.log" 2>&1 || status=$?
  sed 's/^/  /' "$work/$name/result" "$work/$name/check.log" 2>/dev/null || true
  check "$name: what it built is what the tree says (exit status of its checks)" 0 "$status"
}

# recipes_armhf_package PACKAGE: Debian's armhf PACKAGE, downloaded once and
# unpacked (not installed) into the cache; prints the folder. Adds armhf as a
# foreign architecture of dpkg where it is not one yet, as the board step
# does, and says so.
recipes_armhf_package() {
  local folder=$cache/debs/$1
  if [[ ! -e $folder.stamp ]]; then
    if ! dpkg --print-foreign-architectures | grep -qx armhf; then
      printf 'recipes: adding armhf as a foreign architecture of this machine'"'"'s dpkg, to download %s (undo with dpkg --remove-architecture armhf)\n' "$1" >&2
      dpkg --add-architecture armhf
    fi
    apt-cache show "$1:armhf" >/dev/null 2>&1 || apt-get -o DPkg::Lock::Timeout=900 update -qq >&2
    rm -rf "$folder" "$cache/debs/$1"_*.deb
    mkdir -p "$cache/debs"
    # apt's own user cannot write into a checkout below root's home.
    (cd "$cache/debs" && apt-get -o APT::Sandbox::User=root download -q "$1:armhf" >&2)
    dpkg-deb -x "$cache/debs/$1"_*.deb "$folder"
    touch "$folder.stamp"
  fi
  printf '%s\n' "$folder"
}

# recipes_busybox_armhf: Debian's static armhf busybox; prints its path.
recipes_busybox_armhf() {
  printf '%s/bin/busybox\n' "$(recipes_armhf_package busybox-static)"
}
