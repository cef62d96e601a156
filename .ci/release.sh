#!/usr/bin/env bash
# shellcheck disable=SC2015,SC2016 # pass and fail always succeed; sed scripts in single quotes
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The release, end to end, with a throwaway signing key made for the run:
# the version each kind of tree builds (packaging/version_test.sh);
# scripts/release.sh twice with the same bytes, the second unsigned and
# signed apart (sign.sh), under core.autocrlf=true, tr_TR.UTF-8, umask 077,
# another folder and time zone; its refusals; the download checks SECURITY.md
# gives, the tarball's signature and the signed provenance, on the release
# and on tampered copies; the SBOM against the CycloneDX schema and each of
# its minimum elements (sbom_check.sh, which must notice each one missing);
# the licence notices in each package; the amd64 package rebuilt from the
# provenance in a fresh root; the README's two commands in the tarball
# alone; in a clean Debian 12 root (mmdebstrap), the install commands of
# docs/install.md against the signed repository, an older-dated repository
# ignored by apt, then `apt-get upgrade` to a build of this tree from an
# older-dated commit, a rollback from the pool, an edited
# /etc/default/tarn-info and the units as set; the archive key extended and
# rotated through tarn-info-archive-keyring, and Valid-Until, under faketime;
# piuparts on the amd64 package (install 0.1.0 from the repository, upgrade
# to this build, remove, purge); packaging/lifecycle_test.sh in a booted
# systemd-nspawn container.
set -euo pipefail
cd "$(dirname "$0")/.."


sh scripts/install-deps.sh build g++-aarch64-linux-gnu g++-arm-linux-gnueabihf gzip tar dpkg-dev file jq \
    python3-jsonschema gnupg mmdebstrap piuparts systemd-container debian-archive-keyring git locales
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

# The release is made from a commit that lists nothing under Unreleased: as
# docs/release.md's first step does, in a clone the changes waiting there
# go into the version's section (committed with this commit's dates).
git clone --quiet "$PWD" "$tmp/tree"
if awk '/^## / { on = ($0 ~ /^## \[?Unreleased\]?$/); next } on && /^[-*] /' CHANGELOG.md | grep -q .; then
    awk '/^## \[?Unreleased\]?$/ { print; print ""; skip = 1; next }
        skip && /^## / { skip = 0; print; for (i = 1; i <= n; i++) print held[i]; next }
        skip { if (NF || n) held[++n] = $0; next } { print }' CHANGELOG.md >"$tmp/tree/CHANGELOG.md"
    (cd "$tmp/tree" && GIT_COMMITTER_DATE=$(git log -1 --format=%cI) \
        git -c user.name=CI -c user.email=ci@tarn-info.example.org commit -qam "Release $version" \
        --date="$(git log -1 --format=%aI)")
fi
tree=$tmp/tree

phase "release twice: the second unsigned, signed apart, under the maintainer's settings"
mkdir -p "$tmp/a" "$tmp/second/folder of the release" "$tmp/home"
# The maintainer's machine: git converting line ends (core.autocrlf), a
# Turkish locale (where [a-z] does not match i), umask 077, another zone.
git config --file "$tmp/home/.gitconfig" core.autocrlf true
mkdir "$tmp/locales"
localedef -i tr_TR -f UTF-8 "$tmp/locales/tr_TR.UTF-8" 2>/dev/null || true
[[ -d $tmp/locales/tr_TR.UTF-8 ]] && pass "a tr_TR.UTF-8 locale to release under" || fail "localedef made no tr_TR.UTF-8"
(umask 022 && TZ=UTC sh "$tree/scripts/release.sh" "$tmp/a/rel")
rel=$tmp/a/rel
other="$tmp/second/folder of the release/rel"
(umask 077 && TZ=Pacific/Auckland HOME=$tmp/home LOCPATH=$tmp/locales LANG=tr_TR.UTF-8 \
    TARN_ARCHIVE_KEYRING=$rel/tarn-info-archive-keyring.asc sh "$tree/scripts/release.sh" --unsigned "$other")
[[ $(HOME=$tmp/home git -C "$tree" config core.autocrlf) == true ]] && pass "git converted line ends for that release" ||
    fail "the home's core.autocrlf is not seen"
check_run "sign.sh signs the unsigned release" sh packaging/release/sign.sh release "$other" "$TARN_SIGNING_KEY"
if diff -r -x SHA256SUMS.asc -x InRelease -x Release.gpg -x '*.tar.gz.asc' -x '*.intoto.jsonl' "$rel" "$other" >"$tmp/diff"; then
    pass "the two releases are the same, signatures aside"
else
    fail "two releases differ:"
    cat "$tmp/diff" >&2
fi
for file in "tarn-info-$version.tar.gz" "tarn-info-$version.tar.gz.asc" "tarn-info-$version.cdx.json" \
    "tarn-info-$version.provenance.json" "tarn-info-$version.intoto.jsonl" "tarn-info_${version}-1_amd64.deb" \
    "tarn-info_${version}-1_arm64.deb" "tarn-info_${version}-1_armhf.deb" "tarn-info-archive-keyring_${version}_all.deb" \
    "tarn-info-fleet_${version}-1_all.deb" "tarn-info_${version}-1.dsc" "tarn-info_${version}.orig.tar.gz" \
    licenses/amd64/NOTICE licenses/arm64/NOTICE licenses/armhf/NOTICE SHA256SUMS SHA256SUMS.asc \
    tarn-info-archive-keyring.asc apt/dists/bookworm/InRelease; do
    [[ -f $rel/$file ]] && pass "the release has $file" || fail "the release lacks $file"
done
sorted=$(gzip -dc "$rel/tarn-info-$version.tar.gz" | tar -tvf - | awk '{ print $2 }' | sort -u)
[[ $sorted == 0/0 ]] && pass "the tarball's files are owned by 0/0" || fail "tarball owners: $sorted"

phase "release.sh refuses, and leaves nothing behind"
# refuse NAME MESSAGE CHANGE [ENV...]: in a clone of this commit with CHANGE
# made (a shell command), release.sh fails, says MESSAGE and leaves no folder.
git clone --quiet "$tree" "$tmp/clone"
refuse() {
    local name=$1 message=$2 change=$3 status=0
    shift 3
    git -C "$tmp/clone" checkout --quiet --force --detach "$(git -C "$tree" rev-parse HEAD)"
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
mkdir "$tmp/crlf-home"
printf '* text eol=crlf\n' >"$tmp/crlf-home/attributes"
git config --file "$tmp/crlf-home/.gitconfig" core.attributesFile "$tmp/crlf-home/attributes"
refuse "an attributes file that changes line ends in the archive" "differs from the commit's files" ":" \
    HOME="$tmp/crlf-home"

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
check_run "the tarball's detached signature, as uscan checks it" \
    env GNUPGHOME="$verify_home" gpg --batch --verify "$rel/tarn-info-$version.tar.gz.asc" "$rel/tarn-info-$version.tar.gz"
check_run "the signed provenance, by the key alone" sh packaging/release/provenance_verify.sh \
    "$other/tarn-info-$version.intoto.jsonl" "$rel/tarn-info-archive-keyring.asc"
jq -c '.payload |= (@base64d | sub("\"sourceDateEpoch\":"; "\"sourceDateEpoch\":1") | @base64)' \
    "$rel/tarn-info-$version.intoto.jsonl" >"$tmp/tampered.intoto.jsonl"
check_fails "a changed provenance statement fails its signature" sh packaging/release/provenance_verify.sh \
    "$tmp/tampered.intoto.jsonl" "$rel/tarn-info-archive-keyring.asc"
cmp -s <(sh packaging/release/provenance_verify.sh "$rel/tarn-info-$version.intoto.jsonl" "$rel/tarn-info-archive-keyring.asc") \
    "$rel/tarn-info-$version.provenance.json" && pass "the envelope holds the release's provenance.json" ||
    fail "the envelope's statement is not provenance.json"
statement=$rel/tarn-info-$version.provenance.json
[[ $(jq -r .predicate.buildDefinition.externalParameters.source.digest.gitCommit "$statement") == "$(git -C "$tree" rev-parse HEAD)" ]] &&
    pass "provenance: the source commit" || fail "provenance: not the source commit"
for arch in amd64 arm64 armhf; do
    for role in tool linked; do
        count=$(jq --arg a "$arch" --arg r "$role" '[.predicate.buildDefinition.resolvedDependencies[]
            | select(.annotations.target == $a and .annotations.role == $r)] | length' "$statement")
        ((count >= 3)) && pass "provenance: $arch's ${role}s ($count packages)" || fail "provenance: $arch has $count ${role}s"
    done
    for want in cmake ninja-build dpkg binutils- g++-12 libc6-dev libstdc++-12-dev; do
        jq -e --arg a "$arch" --arg w "pkg:deb/debian/$want" 'any(.predicate.buildDefinition.resolvedDependencies[];
            .annotations.target == $a and (.uri | startswith($w)) and (.uri | test("@[0-9]")))' "$statement" >/dev/null &&
            pass "provenance: $arch names $want with its version" || fail "provenance: $arch lacks $want"
    done
done
jq -e '[.subject[].name] | contains(["tarn-info-'"$version"'.tar.gz", "tarn-info_'"$version"'-1_armhf.deb", "tarn-info-'"$version"'.cdx.json"])' \
    "$statement" >/dev/null && pass "provenance: the tarball, packages and SBOM as subjects" || fail "provenance: subjects"

phase "the SBOM"
check_run "the SBOM is valid CycloneDX 1.6" sh packaging/release/sbom_validate.sh "$rel/tarn-info-$version.cdx.json"
jq '.components[0].hashes[0].alg = "SHA256"' "$rel/tarn-info-$version.cdx.json" >"$tmp/broken.cdx.json"
check_fails "an SBOM with an unknown hash name is refused" sh packaging/release/sbom_validate.sh "$tmp/broken.cdx.json"
bom=$rel/tarn-info-$version.cdx.json
check_run "the SBOM names each minimum element, and each check bites" sh packaging/release/sbom_check.sh --mutations "$bom"
LOCPATH=$tmp/locales LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 sh packaging/release/sbom_check.sh "$bom" >/dev/null &&
    pass "the SBOM check under tr_TR.UTF-8" || fail "the SBOM check under tr_TR.UTF-8"
for arch in amd64 arm64 armhf; do
    deb=$rel/tarn-info_${version}-1_$arch.deb
    want=$(dpkg-deb -f "$deb" Built-Using | tr ',' '\n' | sed 's/^ *//; s/ (= / /; s/)$//' | sort)
    # Package, its executable, the binary packages linked in, their sources.
    got=$(jq -r --arg ref "pkg:deb/tarn-info/tarn-info@$version-1?arch=$arch" '
        ([.components[] | {key: ."bom-ref", value: .}] | from_entries) as $c
        | ([.dependencies[] | {key: .ref, value: .dependsOn}] | from_entries) as $d
        | $d[$ref][] | $d[.][] | select(startswith("pkg:deb/debian/")) | $d[.][] | "\($c[.].name) \($c[.].version)"' "$bom" | sort -u)
    exe=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/tarn-info | sha256sum | cut -d' ' -f1)
    jq -e --arg sum "$exe" --arg arch "$arch" 'any(.components[]; .name == "/usr/bin/tarn-info"
        and .properties[0].value == $arch and any(.hashes[]; .content == $sum))' "$bom" >/dev/null &&
        pass "SBOM: the $arch executable with its own hash" || fail "SBOM: no $arch executable with its hash"
    [[ -n $want && $got == "$want" ]] && pass "SBOM: the $arch package links in its Built-Using" ||
        fail "SBOM: the $arch package depends on '$got', its Built-Using is '$want'"
    mkdir -p "$tmp/unpacked/$arch"
    dpkg-deb -x "$deb" "$tmp/unpacked/$arch"
    check_run "the $arch package carries the licence notices" sh packaging/static_notices_test.sh "$tmp/unpacked/$arch" "$deb"
    check_run "the release's licenses/$arch are the package's" \
        diff -r "$rel/licenses/$arch" "$tmp/unpacked/$arch/usr/share/licenses/tarn-info"
    check_run "the $arch package gives the security address" \
        grep -q 'security@tarn-info.example.org' "$tmp/unpacked/$arch/usr/share/doc/tarn-info/README.md"
    sum=$(sha256sum <"$deb" | cut -d' ' -f1)
    jq -e --arg sum "$sum" --arg name "${deb##*/}" \
        'any(.components[]; .name == $name and any(.hashes[]; .alg == "SHA-256" and .content == $sum))' \
        "$bom" >/dev/null && pass "SBOM: ${deb##*/} with its SHA-256" || fail "SBOM: no ${deb##*/} with its hash"
done
jq -e '.metadata.component | .name == "tarn-info" and (.licenses[0].expression | test("^MIT AND")) and (.purl | startswith("pkg:"))' \
    "$bom" >/dev/null && pass "SBOM: the tool with its licence and package URL" || fail "SBOM: the tool's entry"

phase "a rebuild from the provenance: the tarball alone in a clean Debian 12 root"
# amd64 only (with the server package), to keep the step short: each
# architecture takes as long. The root is the run's own (TARN_DEBIAN_ROOT).
check_run "the amd64 packages, rebuilt with the provenance's package versions, are the same" \
    sh packaging/release/rebuild.sh "$rel" amd64
cp -r "$rel" "$tmp/other-source"
jq '.subject |= map(if .name | endswith(".tar.gz") then .digest.sha256 = ("0" * 64) else . end)' \
    "$rel/tarn-info-$version.provenance.json" >"$tmp/other-source/tarn-info-$version.provenance.json"
rm "$tmp/other-source/tarn-info-$version.intoto.jsonl"
check_fails "a rebuild refuses a tarball that is not the provenance's" sh packaging/release/rebuild.sh "$tmp/other-source" amd64
check_fails "a rebuild refuses a statement that is not the signed one" sh -c "
    cp '$rel/tarn-info-$version.intoto.jsonl' '$tmp/other-source/' && sh packaging/release/rebuild.sh '$tmp/other-source' amd64"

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
# The next build's commit dated a day before the release's: with the
# release's repository as the previous one its Date still goes forward;
# without (the fault it guards against) it goes back.
release_date=$(date -u -d "$(sed -n 's/^Date: //p' "$rel/apt/dists/bookworm/Release")" +%s)
SOURCE_DATE_EPOCH=$((release_date - 86400)) sh packaging/release/apt_repo.sh --previous "$rel/apt" "$tmp/next/apt" \
    "$TARN_SIGNING_KEY" "$next"
SOURCE_DATE_EPOCH=$((release_date - 86400)) sh packaging/release/apt_repo.sh "$tmp/stale/apt" "$TARN_SIGNING_KEY" "$next"
next_date=$(date -u -d "$(sed -n 's/^Date: //p' "$tmp/next/apt/dists/bookworm/Release")" +%s)
((next_date == release_date + 1)) && pass "an older-dated commit's repository is dated a second after the last" ||
    fail "the next repository's Date is $next_date, the release's $release_date"
grep -q '^Valid-Until: ' "$tmp/next/apt/dists/bookworm/Release" && pass "the repository has a Valid-Until" ||
    fail "no Valid-Until"

phase "install from the signed repository in a clean Debian 12, then upgrade"
mmdebstrap --quiet --variant=apt --include=ca-certificates,curl,gpg,systemd,systemd-sysv,dbus,faketime \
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
publish() { rm -rf "$tmp/published/apt" && cp -r "$1" "$tmp/published/apt"; }
publish "$tmp/stale/apt"
check_run "apt ignores a repository dated before the one it saw (no upgrade)" in_root "apt-get update -qq 2>&1 &&
    apt-cache policy tarn-info | grep -qx '  Candidate: $version-1'"
publish "$tmp/next/apt"
check_run "apt-get upgrade to $next_version, from an older-dated commit" in_root "apt-get update -qq && apt-get upgrade -y -qq >/dev/null &&
    dpkg-query -W -f='\${Version}' tarn-info | grep -qx '$next_version'"
check_run "the pool keeps $version: a rollback, and back" in_root "
    apt-get install -y -qq --allow-downgrades tarn-info=$version-1 >/dev/null &&
    dpkg-query -W -f='\${Version}' tarn-info | grep -qx '$version-1' && apt-get upgrade -y -qq >/dev/null &&
    dpkg-query -W -f='\${Version}' tarn-info | grep -qx '$next_version'"

check_run "the edit to /etc/default/tarn-info survives" in_root "grep -qx 'TARN_HOSTNAME_PREFIX=edited-' /etc/default/tarn-info"
check_run "the enabled unit stays enabled" in_root "test -L /etc/systemd/system/multi-user.target.wants/tarn-info-textfile.service"
check_run "the disabled units stay disabled" in_root "! ls /etc/systemd/system/*/tarn-info-hostname.service /etc/systemd/system/*/tarn-info-hwrevision.service 2>/dev/null"
check_run "remove keeps the enablement, purge removes it" in_root "apt-get remove -y -qq tarn-info >/dev/null &&
    test -L /etc/systemd/system/multi-user.target.wants/tarn-info-textfile.service &&
    apt-get purge -y -qq tarn-info >/dev/null && ! find /etc/systemd/system | grep tarn-info"

phase "the archive key extended and rotated, through the keyring package; the repository's expiry"
# apt's methods run as _apt, where libfaketime does not take; as root it does.
later() { printf "TZ=UTC faketime '%s' apt-get -o APT::Sandbox::User=root update -o APT::Update::Error-Mode=any" "$1"; }
check_run "the keyring package is installed from the repository" in_root "
    dpkg-query -W -f='\${Status}' tarn-info-archive-keyring | grep -q 'install ok installed'"
check_fails "without an extension, once the key has expired apt refuses" in_root "$(later '+3 days') 2>&1"
check_contains "gpgv says EXPKEYSIG" EXPKEYSIG "$(cat "$tmp/out")"
# repository_with_keyring NAME VERSION KEY KEYS.asc: the published repository
# again, with a keyring package of KEYS.asc, signed by KEY.
repository_with_keyring() {
    SOURCE_DATE_EPOCH=$release_date sh packaging/release/keyring_package.sh "$2" "$4" "CI <ci@tarn-info.example.org>" "$tmp/$1"
    SOURCE_DATE_EPOCH=$release_date sh packaging/release/apt_repo.sh --previous "$tmp/published/apt" "$tmp/$1/apt" "$3" \
        "$tmp/$1/tarn-info-archive-keyring_$2_all.deb"
    publish "$tmp/$1/apt"
}
gpg --batch --quiet --quick-set-expire "$TARN_SIGNING_KEY" 3y
gpg --batch --armor --export "$TARN_SIGNING_KEY" >"$tmp/extended.asc"
repository_with_keyring extended "$next_version+1" "$TARN_SIGNING_KEY" "$tmp/extended.asc"
check_run "the extended key reaches the root with apt-get upgrade" in_root "apt-get update -qq && apt-get upgrade -y -qq >/dev/null"
check_run "with it, apt takes the repository after the old expiry" in_root "$(later '+3 days') -qq"
until=$(date -u -d "$(sed -n 's/^Valid-Until: //p' "$tmp/published/apt/dists/bookworm/Release")" +%s)
at() { date -u -d "@$1" '+%Y-%m-%d %H:%M:%S'; }
check_run "a day before its Valid-Until apt still takes the repository" in_root "$(later "$(at $((until - 86400)))") -qq"
check_fails "a day after, apt refuses it (a replay of an old repository)" in_root "$(later "$(at $((until + 86400)))") 2>&1"
check_contains "apt says it has expired" "is expired" "$(cat "$tmp/out")"
gpg --batch --quiet --passphrase '' --quick-gen-key 'tarn-info CI next key <ci@tarn-info.example.org>' ed25519 sign 3y
new_key=$(gpg --batch --with-colons --list-secret-keys 'CI next key' | awk -F: '/^fpr/ { print $10; exit }')
gpg --batch --armor --export "$TARN_SIGNING_KEY" "$new_key" >"$tmp/both.asc"
repository_with_keyring both "$next_version+2" "$TARN_SIGNING_KEY" "$tmp/both.asc"
check_run "a keyring with the old and the new key reaches the root" in_root "apt-get update -qq && apt-get upgrade -y -qq >/dev/null"
cp "$tmp/apt-root/usr/share/keyrings/tarn-info-archive-keyring.asc" "$tmp/keyring-after-rotation.asc"
gpg --batch --armor --export "$new_key" >"$tmp/new.asc"
repository_with_keyring rotated "$next_version+3" "$new_key" "$tmp/new.asc"
check_run "the repository signed by the new key alone: apt takes it, and the new keyring" in_root "
    apt-get update -qq -o APT::Update::Error-Mode=any && apt-get upgrade -y -qq >/dev/null &&
    dpkg-query -W -f='\${Version}' tarn-info-archive-keyring | grep -qx '$next_version+3'"
cp "$tmp/extended.asc" "$tmp/apt-root/usr/share/keyrings/tarn-info-archive-keyring.asc"
check_fails "a root that kept the key copied at install refuses it" in_root "apt-get update -o APT::Update::Error-Mode=any 2>&1"
check_contains "apt says the new key is missing" NO_PUBKEY "$(cat "$tmp/out")"

phase "piuparts: $version from the repository, upgraded to $next_version, removed, purged"
piuparts_run() {
    piuparts -b "$tmp/debian12.tar.gz" -d bookworm -m http://deb.debian.org/debian --tmpdir "$tmp" \
        --bindmount "$tmp/published" \
        --extra-repo "deb [signed-by=$tmp/published/tarn-info-archive-keyring.asc] file://$tmp/published/apt bookworm main" \
        "$next" >"$tmp/piuparts.log" 2>&1
}
# The repository holds the release again, which piuparts installs first.
publish "$rel/apt"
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
