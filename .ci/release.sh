#!/usr/bin/env bash
# shellcheck disable=SC2015,SC2016 # pass and fail always succeed; sed scripts in single quotes
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The release, end to end, with a throwaway signing key made for the run:
# the version each kind of tree builds (packaging/version_test.sh);
# scripts/release.sh twice (other folder, umask, time zone) with the same
# bytes, and its refusals; the download checks SECURITY.md gives, on the
# release and on tampered copies; the SBOM against the CycloneDX schema, and
# a broken one refused; the README's two commands in the tarball alone; in a
# clean Debian 12 root (mmdebstrap), the install commands of docs/install.md
# against the signed repository, then `apt-get upgrade` to a build of this
# tree with a higher version, an edited /etc/default/tarn-info and the units
# as set; piuparts on the amd64 package (install 0.1.0 from the repository,
# upgrade to this build, remove, purge); packaging/lifecycle_test.sh in a
# booted systemd-nspawn container.
set -euo pipefail
cd "$(dirname "$0")/.."


sh scripts/install-deps.sh build g++-aarch64-linux-gnu g++-arm-linux-gnueabihf gzip tar dpkg-dev file jq \
    python3-jsonschema reprepro gnupg mmdebstrap piuparts systemd-container debian-archive-keyring git
command -v npm >/dev/null || sh scripts/install-deps.sh npm

. testing/kit.sh
kit_begin release
tmp=
kit_tmpdir tmp
# check_fails NAME CMD...: CMD must fail (a check that the guard bites).
check_fails() {
    local name=$1
    shift
    if "$@" >"$tmp/out" 2>&1; then fail "$name" "the command succeeded: $*"; else pass "$name"; fi
}

# The throwaway key, in a GnuPG home of the run's own.
export GNUPGHOME=$tmp/gnupg
mkdir -m 700 "$GNUPGHOME"
# The agents gpg starts for each home of the run stop with it.
for home in gnupg verifier other-gnupg; do
    kit_cleanup env GNUPGHOME="$tmp/$home" gpgconf --kill all
done
gpg --batch --quiet --passphrase '' --quick-gen-key 'tarn-info CI throwaway key <ci@tarn-info.example.org>' \
    ed25519 sign 1d
TARN_SIGNING_KEY=$(gpg --batch --with-colons --list-secret-keys | awk -F: '/^fpr/ { print $10; exit }')
export TARN_SIGNING_KEY
version=$(sh packaging/project_version.sh)
# The run's Debian build root, shared with .ci/ship.sh's.
export TARN_DEBIAN_ROOT=${TARN_DEBIAN_ROOT:-$PWD/build/debian-root.tar}

phase "the version each kind of tree builds"
check_run "packaging/version_test.sh" sh packaging/version_test.sh

phase "release twice: other folder, umask and time zone"
mkdir -p "$tmp/a" "$tmp/second/folder of the release"
(umask 022 && TZ=UTC sh scripts/release.sh "$tmp/a/rel")
(umask 077 && TZ=Pacific/Auckland sh scripts/release.sh "$tmp/second/folder of the release/rel")
rel=$tmp/a/rel
other="$tmp/second/folder of the release/rel"
if diff -r -x SHA256SUMS.asc -x InRelease -x Release.gpg "$rel" "$other" >"$tmp/diff"; then
    pass "two releases are the same, signatures aside"
else
    fail "two releases differ:"
    cat "$tmp/diff" >&2
fi
for file in "tarn-info-$version.tar.gz" "tarn-info-$version.cdx.json" "tarn-info_${version}-1_amd64.deb" \
    "tarn-info_${version}-1_arm64.deb" "tarn-info_${version}-1_armhf.deb" "tarn-info-fleet_${version}-1_all.deb" \
    "tarn-info_${version}-1.dsc" "tarn-info_${version}.orig.tar.gz" SHA256SUMS SHA256SUMS.asc \
    tarn-info-archive-keyring.asc apt/dists/bookworm/InRelease; do
    [[ -f $rel/$file ]] && pass "the release has $file" || fail "the release lacks $file"
done
sorted=$(gzip -dc "$rel/tarn-info-$version.tar.gz" | tar -tvf - | awk '{ print $2 }' | sort -u)
[[ $sorted == 0/0 ]] && pass "the tarball's files are owned by 0/0" || fail "tarball owners: $sorted"

phase "release.sh refuses, and leaves nothing behind"
# refuse NAME MESSAGE CHANGE [ENV...]: in a clone of this commit with CHANGE
# made (a shell command), release.sh fails, says MESSAGE and leaves no folder.
git clone --quiet "$PWD" "$tmp/clone"
refuse() {
    local name=$1 message=$2 change=$3 status=0
    shift 3
    git -C "$tmp/clone" checkout --quiet --force --detach "$(git rev-parse HEAD)"
    git -C "$tmp/clone" clean -qfdx
    (cd "$tmp/clone" && sh -euc "$change")
    mkdir -p "$tmp/refused"
    env "$@" sh "$tmp/clone/scripts/release.sh" "$tmp/refused/rel" >"$tmp/out" 2>&1 || status=$?
    if ((status != 0)) && grep -q "$message" "$tmp/out" && [[ -z $(ls -A "$tmp/refused") ]]; then
        pass "refused: $name"
    else
        fail "$name: status $status, folder: $(ls -A "$tmp/refused")"
        tail -n 5 "$tmp/out" >&2
    fi
}
commit='git -c user.name=CI -c user.email=ci@tarn-info.example.org commit -qam change'
refuse "an uncommitted change" "uncommitted changes" "printf x >>README.md"
refuse "a version without its CHANGELOG section" "no section '## \\[$version\\]" \
    "sed -i 's/^## \\[$version\\] - /## [9.9.9] - /' CHANGELOG.md && $commit"
refuse "changes under Unreleased" "lists changes under Unreleased" \
    "sed -i 's/^## \\[Unreleased\\]\$/&\\n\\n- A change./' CHANGELOG.md && $commit"
refuse "no key" "TARN_SIGNING_KEY names no key" ":" TARN_SIGNING_KEY=
refuse "a key that is not there" "no secret key" ":" TARN_SIGNING_KEY=0123456789ABCDEF0123456789ABCDEF01234567
refuse "a failed build" "the release build failed" "printf 'not C++\\n' >>tarn-info/src/main.cc && $commit"

phase "a download checked as SECURITY.md says"
export verify_home=$tmp/verifier
mkdir -m 700 "$verify_home"
verify() { # verify DIR: the two commands, by someone who has imported the published key
    (cd "$1" && GNUPGHOME=$verify_home gpg --batch --verify SHA256SUMS.asc SHA256SUMS &&
        sha256sum --check --ignore-missing SHA256SUMS)
}
GNUPGHOME=$verify_home gpg --batch --quiet --import "$rel/tarn-info-archive-keyring.asc"
check_run "signature and checksums of the release" verify "$rel"
cp -r "$rel" "$tmp/tampered"
printf 'x' >>"$tmp/tampered/tarn-info-$version.tar.gz"
check_fails "a changed tarball fails the checksums" verify "$tmp/tampered"
cp -r "$rel" "$tmp/tampered-sums"
sed -i '1s/^./0/' "$tmp/tampered-sums/SHA256SUMS"
check_fails "a changed SHA256SUMS fails the signature" verify "$tmp/tampered-sums"
check_run "the apt repository's InRelease is signed by the key" \
    env GNUPGHOME="$verify_home" gpg --batch --verify "$rel/apt/dists/bookworm/InRelease"

phase "the SBOM"
check_run "the SBOM is valid CycloneDX 1.6" sh packaging/release/sbom_validate.sh "$rel/tarn-info-$version.cdx.json"
jq '.components[0].hashes[0].alg = "SHA256"' "$rel/tarn-info-$version.cdx.json" >"$tmp/broken.cdx.json"
check_fails "an SBOM with an unknown hash name is refused" sh packaging/release/sbom_validate.sh "$tmp/broken.cdx.json"
bom=$rel/tarn-info-$version.cdx.json
for arch in amd64 arm64 armhf; do
    deb=$rel/tarn-info_${version}-1_$arch.deb
    want=$(dpkg-deb -f "$deb" Built-Using | tr ',' '\n' | sed 's/^ *//; s/ (= / /; s/)$//' | sort)
    got=$(jq -r --arg ref "pkg:deb/tarn-info/tarn-info@$version-1?arch=$arch" '
        ([.components[] | {key: ."bom-ref", value: .}] | from_entries) as $c
        | .dependencies[] | select(.ref == $ref) | .dependsOn[] | "\($c[.].name) \($c[.].version)"' "$bom" | sort)
    [[ -n $want && $got == "$want" ]] && pass "SBOM: the $arch package links in its Built-Using" ||
        fail "SBOM: the $arch package depends on '$got', its Built-Using is '$want'"
    sum=$(sha256sum <"$deb" | cut -d' ' -f1)
    jq -e --arg sum "$sum" --arg name "${deb##*/}" \
        'any(.components[]; .name == $name and any(.hashes[]; .alg == "SHA-256" and .content == $sum))' \
        "$bom" >/dev/null && pass "SBOM: ${deb##*/} with its SHA-256" || fail "SBOM: no ${deb##*/} with its hash"
done
jq -e '.metadata.component | .name == "tarn-info" and .licenses[0].license.id == "MIT" and (.purl | startswith("pkg:"))' \
    "$bom" >/dev/null && pass "SBOM: the tool with its licence and package URL" || fail "SBOM: the tool's entry"

phase "the tarball alone: the README's two commands"
mkdir "$tmp/tarball"
gzip -dc "$rel/tarn-info-$version.tar.gz" | tar -xf - -C "$tmp/tarball"
src=$tmp/tarball/tarn-info-$version
[[ ! -e $src/.git ]] && pass "the tarball holds no git history" || fail "the tarball holds .git"
report=$(cd "$src" && ./scripts/run-sample.sh --plain serial_num 2>"$tmp/sample.log") || true
[[ $report == 0020481163 ]] && pass "run-sample.sh in the tarball" || { fail "run-sample.sh printed '$report'"; tail "$tmp/sample.log" >&2; }
check_run "test.sh in the tarball" sh -c "cd '$src' && ./scripts/test.sh"
note=$(readelf --notes "$src/build/release/tarn-info/tarn-info" | sed -n 's/.*Packaging Metadata: //p')
[[ $note == *"\"version\":\"$version\""* ]] && pass "the tarball builds the release version" || fail "ELF note '$note'"

phase "a build of this tree with a higher version"
# The packages .ci/ship.sh built of this tree, else built here.
if ! compgen -G "build/debs/tarn-info_*_amd64.deb" >/dev/null; then
    rm -rf build/debs
    sh packaging/build-debs.sh build/debs amd64 >/dev/null
fi
next=$(ls build/debs/tarn-info_*_amd64.deb)
next_version=$(dpkg-deb -f "$next" Version)
dpkg --compare-versions "$next_version" gt "$version" && pass "$next_version sorts after $version" ||
    fail "$next_version does not sort after $version"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) sh packaging/release/apt_repo.sh "$tmp/next/apt" "$TARN_SIGNING_KEY" "$next"

phase "install from the signed repository in a clean Debian 12, then upgrade"
mmdebstrap --quiet --variant=apt --include=ca-certificates,curl,gpg,systemd,systemd-sysv,dbus \
    bookworm "$tmp/debian12.tar.gz" http://deb.debian.org/debian
mkdir "$tmp/apt-root"
tar -xzf "$tmp/debian12.tar.gz" -C "$tmp/apt-root"
mkdir -p "$tmp/published"
cp -r "$rel/apt" "$rel/tarn-info-archive-keyring.asc" "$tmp/published/"
# docs/install.md's commands, as written but for the address.
sed -n '/<!-- repository-commands -->/,/<!-- end -->/p' docs/install.md | sed -n '/^```sh$/,/^```$/p' |
    sed '/^```/d; s|^url=.*|url=file:///srv/tarn-info|' >"$tmp/install-commands.sh"
[[ -s $tmp/install-commands.sh ]] && pass "docs/install.md shows the repository commands" || fail "no commands in docs/install.md"
# in_root CMD: a shell command in the Debian root, with the published folder
# at /srv/tarn-info, in a mount and PID namespace of its own (so every mount
# goes when it ends).
in_root() {
    unshare --mount --pid --fork --mount-proc="$tmp/apt-root/proc" sh -euc '
        mount --bind /dev "$2/dev"
        mount --bind "$1" "$2/srv/tarn-info"
        exec chroot "$2" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
            DEBIAN_FRONTEND=noninteractive sh -euc "$3"' \
        sh "$tmp/published" "$tmp/apt-root" "$1"
}
# Only the release's repository: the package needs nothing from Debian's.
rm -f "$tmp/apt-root/etc/apt/sources.list" "$tmp/apt-root/etc/apt/sources.list.d/"*
mkdir -p "$tmp/apt-root/srv/tarn-info"
cp "$tmp/install-commands.sh" "$tmp/apt-root/root/install-commands.sh"
check_run "docs/install.md's commands install $version-1" in_root "sh -eu /root/install-commands.sh && dpkg-query -W -f='\${Version}' tarn-info | grep -qx '$version-1'"
other_home=$tmp/other-gnupg
mkdir -m 700 "$other_home"
GNUPGHOME=$other_home gpg --batch --quiet --passphrase '' --quick-gen-key other ed25519 sign 1d
GNUPGHOME=$other_home gpg --batch --armor --export other >"$tmp/published/other-key.asc"
check_fails "apt refuses the repository signed by another key" in_root "
    cp /srv/tarn-info/other-key.asc /usr/share/keyrings/tarn-info-archive-keyring.asc
    apt-get update -o APT::Update::Error-Mode=any 2>&1"
check_contains "apt says the signature's key is not the one named" NO_PUBKEY "$(cat "$tmp/out")"
# The administrator's changes, then the next build in the repository.
check_run "the administrator edits /etc/default/tarn-info and enables one unit" in_root "
    printf 'TARN_HOSTNAME_PREFIX=edited-\n' >>/etc/default/tarn-info
    systemctl enable tarn-info-textfile.service
    cp /srv/tarn-info/tarn-info-archive-keyring.asc /usr/share/keyrings/"
rm -rf "$tmp/published/apt" && cp -r "$tmp/next/apt" "$tmp/published/apt"
check_run "apt-get upgrade to $next_version" in_root "apt-get update -qq && apt-get upgrade -y -qq >/dev/null &&
    dpkg-query -W -f='\${Version}' tarn-info | grep -qx '$next_version'"
check_run "the edit to /etc/default/tarn-info survives" in_root "grep -qx 'TARN_HOSTNAME_PREFIX=edited-' /etc/default/tarn-info"
check_run "the enabled unit stays enabled" in_root "test -L /etc/systemd/system/multi-user.target.wants/tarn-info-textfile.service"
check_run "the disabled units stay disabled" in_root "! ls /etc/systemd/system/*/tarn-info-hostname.service /etc/systemd/system/*/tarn-info-hwrevision.service 2>/dev/null"
check_run "remove keeps the enablement, purge removes it" in_root "apt-get remove -y -qq tarn-info >/dev/null &&
    test -L /etc/systemd/system/multi-user.target.wants/tarn-info-textfile.service &&
    apt-get purge -y -qq tarn-info >/dev/null && ! find /etc/systemd/system | grep tarn-info"

phase "piuparts: $version from the repository, upgraded to $next_version, removed, purged"
piuparts_run() {
    piuparts -b "$tmp/debian12.tar.gz" -d bookworm -m http://deb.debian.org/debian --tmpdir "$tmp" \
        --bindmount "$tmp/published" \
        --extra-repo "deb [signed-by=$tmp/published/tarn-info-archive-keyring.asc] file://$tmp/published/apt bookworm main" \
        "$next" >"$tmp/piuparts.log" 2>&1
}
# The repository holds the release again, which piuparts installs first.
rm -rf "$tmp/published/apt" && cp -r "$rel/apt" "$tmp/published/apt"
check_run "piuparts" piuparts_run
grep -E 'INFO: PASS|ERROR: FAIL|Unpacking tarn-info' "$tmp/piuparts.log" || tail -n 20 "$tmp/piuparts.log"

phase "the maintainer scripts on a booted systemd (systemd-nspawn -b)"
mkdir "$tmp/boot-root" "$tmp/lifecycle"
tar -xzf "$tmp/debian12.tar.gz" -C "$tmp/boot-root"
cp "$rel/tarn-info_${version}-1_amd64.deb" "$next" packaging/lifecycle_test.sh testing/kit.sh "$tmp/lifecycle/"
cat >"$tmp/boot-root/etc/systemd/system/tarn-lifecycle.service" <<UNIT
[Unit]
Description=tarn-info lifecycle test
After=multi-user.target
[Service]
Type=oneshot
ExecStart=/bin/sh -c 'sh /srv/lifecycle/lifecycle_test.sh /srv/lifecycle/tarn-info_${version}-1_amd64.deb /srv/lifecycle/${next##*/} >/srv/lifecycle/result 2>&1; systemctl poweroff'
[Install]
WantedBy=multi-user.target
UNIT
ln -s /etc/systemd/system/tarn-lifecycle.service "$tmp/boot-root/etc/systemd/system/multi-user.target.wants/"
# Without systemd on the host: no machine registration and no scope unit of
# its own (--register=no --keep-unit), and the tmpfs nspawn wants for
# /run/systemd/nspawn in a mount namespace of its own.
if [[ ! -d /run/systemd/nspawn ]]; then
    mkdir -p /run/systemd/nspawn
    kit_cleanup rmdir /run/systemd/nspawn
fi
timeout 180 unshare --mount --propagation private sh -c '
    mount -t tmpfs tmpfs /run/systemd/nspawn &&
    exec systemd-nspawn --quiet --register=no --keep-unit --boot -D "$1" --bind="$2:/srv/lifecycle"' \
    sh "$tmp/boot-root" "$tmp/lifecycle" >"$tmp/boot.log" 2>&1 </dev/null || true
if [[ -s $tmp/lifecycle/result ]]; then
    cat "$tmp/lifecycle/result"
    tail -n1 "$tmp/lifecycle/result" | grep -q ' 0 failed$' && pass "lifecycle_test.sh in the booted container" ||
        fail "lifecycle_test.sh in the booted container"
else
    echo "the container did not boot here (no result); its log's end:" >&2
    tail -n 15 "$tmp/boot.log" >&2
    fail "lifecycle_test.sh could not run in a booted container"
fi

finish
