# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
"""What bitbake -e expanded for tarn-info, against the tree's own install.

Usage: bitbake_env.py OUT WORK PRODUCT_LICENCES COMMON_LICENCES VERSION REPO INSTALL_MD

OUT holds env-sysvinit.txt and env-systemd.txt (bitbake -e with each init
manager, the switches off) and env-switched.txt (systemd, every switch on:
the documented bbappend and initramfs-tools); WORK the tree's installs
(installs-full.txt, installs-no-units.txt, installs-systemd-on.txt).
Files are given to packages as package.bbclass does: each to the first
package in PACKAGES with a FILES entry that matches it or a folder above it.
The packages' files are checked against INSTALL_MD's Yocto table too
(install_tables.py). Prints one "FAIL ..." line per fault, appends what it
found to OUT/result, and exits 1 on any fault.
"""
import fnmatch
import os
import re
import sys

import install_tables

PN = "tarn-info"
UNIT_DIR = "usr/lib/systemd/system/"


def read_env(path):
    env = {}
    pattern = re.compile(r'^(?:export )?([A-Za-z0-9_:\-${}.]+)="(.*)"$')
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            m = pattern.match(line.rstrip("\n"))
            if m:
                env[m.group(1)] = m.group(2).replace('\\"', '"')
    return env


def words(value):
    return value.split()


def read_lines(path):
    with open(path, encoding="utf-8") as lines:
        return [line.strip() for line in lines if line.strip()]


JOBS = ("hostname", "textfile", "hwrevision")
# The init= wrapper goes with the tool, and so do its other names.
BOOT_PATH = tuple("/usr/lib/tarn-info/" + f
                  for f in ("init", "machine-id-setup", "derive-machine-id",
                            "wait-for-fuses", "machine-id-check"))
FLEET = ("/usr/share/tarn-info/prometheus/", "/usr/share/tarn-info/ansible/")


def wanted(path):
    """The package a file of the tree's install belongs in."""
    if path == "/usr/bin/tarn-info" or path in BOOT_PATH:
        return PN
    if path.startswith(FLEET):
        return PN + "-fleet"
    for job in JOBS:
        if path.endswith("/tarn-info-%s.service" % job):
            return "%s-%s" % (PN, job)
    if path.startswith(("/usr/share/man/", "/usr/share/doc/")):
        return PN + "-doc"
    for shell, folder in (("bash", "bash-completion"), ("zsh", "zsh"),
                          ("fish", "fish")):
        if path.startswith("/usr/share/%s/" % folder):
            return "%s-%s-completion" % (PN, shell)
    return PN + "-integrations"


def package_of(env, packages, path):
    for package in packages:
        for pattern in words(env.get("FILES:" + package, "")):
            if (fnmatch.fnmatchcase(path, pattern)
                    or path.startswith(pattern.rstrip("/") + "/")):
                return package
    return None


def check_init(init, env, installs, tree_licences, common, version, repo,
               fail):
    where = "%s: " % init
    # LICENSE: the licences of what the tree installs, each one oe-core
    # knows.
    ids = sorted(set(re.findall(r"[A-Za-z0-9.+\-]+", env.get("LICENSE", ""))))
    if ids != tree_licences:
        fail(where + "LICENSE = %r, the tree has %s"
             % (env.get("LICENSE"), tree_licences))
    for i in ids:
        if not os.path.exists(os.path.join(common, i)):
            fail(where + "oe-core has no common licence %s" % i)
    # SRC_URI: the configured repository, branch main, unpacked into ${BP}.
    src_uri = env.get("SRC_URI", "")
    if src_uri != ("git://%s;protocol=file;branch=main;destsuffix=tarn-info-%s"
                   % (repo, version)):
        fail(where + "SRC_URI = %r" % src_uri)
    # Features: the systemd class removes the units where systemd is not a
    # distro feature, and keeps them where it is.
    features = words(env.get("DISTRO_FEATURES", ""))
    rminit = words(env.get("RMINITDIR", ""))
    switched = init == "switched"
    if switched:
        if "systemd" not in features:
            fail(where + "systemd is not in DISTRO_FEATURES")
        image = installs["systemd-on"]
    elif init == "systemd":
        if "systemd" not in features:
            fail(where + "systemd is not in DISTRO_FEATURES")
        image = installs["full"]
    else:
        if "systemd" in features or "rm_systemd_unitdir" not in rminit:
            fail(where + "the units would not be removed: DISTRO_FEATURES %s,"
                 " RMINITDIR %s" % (features, rminit))
        image = installs["no-units"]
    unit_dir = env.get("systemd_system_unitdir", "")
    if ("-DTARN_SYSTEMD_UNIT_DIR=%s" % unit_dir
            not in words(env.get("EXTRA_OECMAKE", ""))):
        fail(where + "EXTRA_OECMAKE %r does not put the units in %s"
             % (env.get("EXTRA_OECMAKE"), unit_dir))
    # Units and their drop-in folders keep their place below the unit folder.
    image = ["/" + f if not f.startswith(UNIT_DIR)
             else unit_dir + "/" + f[len(UNIT_DIR):] for f in image]
    # PACKAGES and FILES: where each installed file goes.
    packages = words(env.get("PACKAGES", ""))
    split = {}
    for path in image:
        got = package_of(env, packages, path)
        split.setdefault(got, []).append(path)
        if got != wanted(path):
            fail(where + "%s goes to %s, not %s" % (path, got, wanted(path)))
    # SYSTEMD_*: every unit the tree installs, each in its package, enabled
    # when its switch is on.
    # A unit the tree enables itself, by a link in a .wants folder, is no
    # job's: the systemd class has nothing to enable.
    enabled = set(os.path.basename(f) for f in installs["full"]
                  if f.startswith(UNIT_DIR) and ".wants/" in f)
    units = sorted(os.path.basename(f) for f in installs["full"]
                   if f.startswith(UNIT_DIR) and f.endswith(".service")
                   and "/" not in f[len(UNIT_DIR):]
                   and os.path.basename(f) not in enabled)
    unit_packages = ["%s-%s" % (PN, job) for job in JOBS]
    if sorted(words(env.get("SYSTEMD_PACKAGES", ""))) != sorted(unit_packages):
        fail(where + "SYSTEMD_PACKAGES = %r" % env.get("SYSTEMD_PACKAGES"))
    service = sorted(w for p in unit_packages
                     for w in words(env.get("SYSTEMD_SERVICE:" + p, "")))
    if service != units:
        fail(where + "SYSTEMD_SERVICE of %s names %s, the tree installs %s"
             % (unit_packages, service, units))
    for job, package in zip(JOBS, unit_packages):
        want = "enable" if switched else "disable"
        got = env.get("SYSTEMD_AUTO_ENABLE:" + package)
        if got != want:
            fail(where + "SYSTEMD_AUTO_ENABLE:%s = %r, not %s" % (package, got, want))
        if PN + "-integrations" not in words(env.get("RDEPENDS:" + package, "")):
            fail(where + "RDEPENDS:%s lacks %s-integrations" % (package, PN))
    # The settings go to CMake as the bbappend gives them.
    oecmake = env.get("EXTRA_OECMAKE", "")
    for var, default in (("TARN_BOARD_NAME", ""), ("TARN_OMIT_FIELDS", ""),
                         ("TARN_TEXTFILE_DIR", "/var/lib/prometheus/node-exporter"),
                         ("TARN_SITE_KEY", "")):
        value = env.get(var, "")
        if not switched and value != default:
            fail(where + "%s = %r, not %r with the switches off" % (var, value, default))
        if "-D%s='%s'" % (var, value) not in oecmake:
            fail(where + "EXTRA_OECMAKE %r does not pass %s" % (oecmake, var))
    hook = "-DTARN_INITRAMFS_TOOLS=%s" % ("ON" if switched else "OFF")
    if hook not in words(oecmake):
        fail(where + "EXTRA_OECMAKE %r lacks %s" % (oecmake, hook))
    # RDEPENDS: the scripts need the binary and a /bin/sh; the binary
    # needs no shell; the completion needs bash-completion.
    base_utils = env.get("VIRTUAL-RUNTIME_base-utils", "")
    rdepends = words(env.get("RDEPENDS:%s-integrations" % PN, ""))
    if PN not in rdepends or not base_utils or base_utils not in rdepends:
        fail(where + "RDEPENDS:%s-integrations = %s, not %s and the /bin/sh"
             " of %s" % (PN, rdepends, PN, base_utils))
    if base_utils and base_utils in words(env.get("RDEPENDS:" + PN, "")):
        fail(where + "RDEPENDS:%s pulls in %s" % (PN, base_utils))
    completion_var = "RDEPENDS:%s-bash-completion" % PN
    if "bash-completion" not in words(env.get(completion_var, "")):
        fail(where + "%s lacks bash-completion" % completion_var)
    found = ["LICENSE=%s" % env.get("LICENSE"), "SRC_URI=%s" % src_uri,
             "PACKAGES=%s" % " ".join(packages)]
    for p in packages:
        if split.get(p):
            files = " ".join(words(env.get("FILES:" + p, "")))
            if p == PN:
                files = "..."
            found.append("FILES:%s=%s -> %s" % (p, files, " ".join(split[p])))
    for v in (["SYSTEMD_PACKAGES"]
              + ["SYSTEMD_AUTO_ENABLE:" + p for p in unit_packages]
              + ["RDEPENDS:%s-integrations" % PN, completion_var]):
        found.append("%s=%s" % (v, env.get(v, "")))
    return ["%s: %s" % (init, line) for line in found], split


def main(argv):
    out, work, product_licences, common, version, repo, install_md = argv[1:]
    failures = []
    installs = {}
    for name in ("full", "no-units", "systemd-on"):
        path = os.path.join(work, "installs-%s.txt" % name)
        installs[name] = read_lines(path)
    tree_licences = sorted(read_lines(product_licences))
    found = []
    splits = []
    folders = set()
    for init in ("sysvinit", "systemd", "switched"):
        env = read_env(os.path.join(out, "env-%s.txt" % init))
        lines, split = check_init(init, env, installs, tree_licences, common,
                                  version, repo, failures.append)
        found += lines
        splits.append({p: paths for p, paths in split.items() if p})
        folders.add(env.get("TARN_TEXTFILE_DIR", ""))
    failures += install_tables.yocto(install_md, splits, sorted(folders))
    with open(os.path.join(out, "result"), "a", encoding="utf-8") as result:
        for line in found:
            print(line, file=result)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
