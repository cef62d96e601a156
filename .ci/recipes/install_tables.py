# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
"""docs/install.md's tables of what the recipes install, against what they install.

Usage: install_tables.py buildroot INSTALL_MD TEXTFILE_DIR... -- FILES_LIST...

The table between "<!-- install table: NAME -->" and "<!-- end of install
table -->" names files in backticks: an absolute path, a folder (ending in
/), a pattern with * or a path below TEXTFILE_DIR, the textfile folder
setting. Every file installed must be named by its row (Yocto: the row of
its package; Buildroot: any row), and every path the table names must be
installed by one of the configurations checked. Prints one "FAIL ..." line
per fault and returns their count.
"""
import fnmatch
import re
import sys


def table(markdown, name):
    """The rows of the table NAME: a list of (first cell, names in backticks)."""
    with open(markdown, encoding="utf-8") as text:
        lines = text.read().split("\n")
    start = lines.index("  <!-- install table: %s -->" % name)
    end = lines.index("  <!-- end of install table -->", start)
    rows = []
    for line in lines[start + 1:end]:
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 2 or set(cells[0]) <= set("-") or cells[0] in ("package", "configuration"):
            continue
        rows.append((cells[0], re.findall(r"`([^`]+)`", cells[1])))
    return rows


def named(entry, path, textfile_dirs):
    for folder in textfile_dirs:
        entry_here = entry.replace("TEXTFILE_DIR", folder)
        if entry_here == path or fnmatch.fnmatchcase(path, entry_here):
            return True
        if entry_here.endswith("/") and path.startswith(entry_here):
            return True
    return False


def paths_of(entries):
    return [e for e in entries if e.startswith(("/", "TEXTFILE_DIR/"))]


def check(rows_for, installed, textfile_dirs, where):
    """rows_for(path): the entries that may name path. Returns the faults."""
    faults = []
    for path in sorted(installed):
        if not any(named(e, path, textfile_dirs) for e in paths_of(rows_for(path))):
            faults.append("%s: %s is installed and not in the table" % (where, path))
    return faults


def unnamed(rows, installed, textfile_dirs, where):
    faults = []
    for _, entries in rows:
        for entry in paths_of(entries):
            if not any(named(entry, path, textfile_dirs) for path in installed):
                faults.append("%s: the table names %s, which no configuration checked installs"
                              % (where, entry))
    return faults


def yocto(markdown, splits, textfile_dirs):
    """splits: one {package: [path]} per configuration."""
    rows = table(markdown, "yocto")

    def rows_for_package(package):
        return [e for first, entries in rows
                if package in re.findall(r"`([^`]+)`", first) for e in entries]
    faults = []
    installed = set()
    for split in splits:
        for package, paths in split.items():
            installed.update(paths)
            faults += check(lambda _, p=package: rows_for_package(p), paths, textfile_dirs,
                            "install.md, Yocto, package %s" % package)
    return sorted(set(faults)) + unnamed(rows, installed, textfile_dirs, "install.md, Yocto")


def buildroot(markdown, lists, textfile_dirs):
    rows = table(markdown, "buildroot")
    every = [e for _, entries in rows for e in entries]
    installed = set()
    for name in lists:
        with open(name, encoding="utf-8") as files:
            installed.update("/" + line.strip() for line in files if line.strip())
    return (check(lambda _: every, installed, textfile_dirs, "install.md, Buildroot")
            + unnamed(rows, installed, textfile_dirs, "install.md, Buildroot"))


def main(argv):
    if len(argv) < 4 or argv[1] != "buildroot" or "--" not in argv:
        sys.exit(__doc__)
    split = argv.index("--")
    faults = buildroot(argv[2], argv[split + 1:], argv[3:split])
    for fault in faults:
        print("FAIL " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
