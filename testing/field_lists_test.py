#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
"""Every list of the identity fields in the tree names the fields of the one
field table (nvmem/fields.txt), all of them, in its order.

The lists that are generated from the table (nvmem/tools/gen_field_table.py)
are checked there; these are the others: the tool's enumeration, the
integrations' field lists, the completions, the documents' lists and the
tests' lists of all fields. Each entry below says where a list stands; a
list that is no longer found fails too, so an entry cannot go stale. A field
added to the table fails every list here until it names the new field.

Usage: field_lists_test.py [TREE]
"""

import os
import re
import sys

M, S = re.MULTILINE, re.DOTALL
# (file, pattern whose group 1 holds one list, flags, how many lists).
LISTS = [
    ("nvmem/include/nvmem/field.h", r"enum class Field : std::uint8_t \{([^}]*)\}", 0, 1),
    ("nvmem/include/nvmem/field.h", r"kFieldTable\[\] = \{(.*?)\n\};", S, 1),
    ("nvmem/tools/gen_field_table.py", r"^FIELDS = \[(.*)\]$", M, 1),
    ("integrations/common/values.sh", r"^_tarn_fields='(.*)'$", M, 1),
    ("integrations/ansible/tarn_info.fact", r"^tarn_read (.*?) \|\|", M, 1),
    ("integrations/ansible/tarn_info.fact", r"^tarn_own_fields (.*)$", M, 1),
    ("integrations/mender/mender-inventory-tarn-info", r"^tarn_read (.*?) \|\|", M, 1),
    ("integrations/mender/mender-inventory-tarn-info", r"^tarn_own_fields (.*)$", M, 1),
    ("integrations/prometheus/prometheus-textfile", r"^tarn_read (.*?) \|\|", M, 1),
    ("integrations/prometheus/prometheus-textfile", r"^tarn_own_fields (.*)$", M, 1),
    ("integrations/ansible/tarn-info-inventory.yml", r"tarn_fields: \[(.*)\]", 0, 2),
    ("integrations/ansible/tarn-info-inventory.yml", r"left_out=\{\}, (.*?)\)\)\]", 0, 1),
    ("integrations/settings/tarn-info", r"space-separated field names \((.*?)\)", 0, 1),
    ("completion/tarn-info", r"'(cpu_id[^']*) --json --plain --nvmem'", 0, 1),
    ("completion/_tarn-info", r"^fields=\((.*?)^\)", M | S, 1),
    ("completion/tarn-info.fish", r"((?:^complete -c tarn-info -a .*\n)+)", M, 1),
    ("testing/fuse_banks.awk", r'split\("(.*?)", field_names', 0, 1),
    ("testing/fuse_banks.awk", r"std::string_view (cpu_id.*?);", 0, 1),
    ("testing/fuse-banks.txt", r"^# bank lines: bank\|NAME\|HOW IT IS MADE\|(.*)$", M, 1),
    ("README.md", r"NXP i\.MX chip: (.*?), read from", S, 1),
    ("README.md", r"^- `FIELD` is one of (.*?)\.$", M | S, 1),
    ("docs/tarn-info.1", r"in this order:\n(.*?)\nEach", S, 1),
    ("fuzz/fuzz_run.cc", r"kWords\[\] = \{(.*?)\};", S, 1),
    ("nvmem/testing/fuse_images.h", r"std::string (cpu_id.*?);", 0, 1),
    ("tarn-info/src/command_line_test.cc", r"EXPECT_EQ\(all, \(std::vector<Field>\{(.*?)\}", S, 1),
    ("tarn-info/tests/end_to_end_test.cc", r"five = \{(.*?)\}", S, 1),
    ("tarn-info/tests/json_layouts_parse.sh", r"^names = \[(.*)\]$", M, 1),
    ("tarn-info/tests/json_layouts_parse.sh", r"^all=(.*)$", M, 1),
    ("integrations/tests/lib.sh", r"^fields=\((.*)\)$", M, 1),
    ("completion/completion_test.sh", r"^all='(.*) --json", M, 1),
    ("completion/fish_completion_test.sh", r"^fields='(.*)'$", M, 1),
    ("completion/zsh_completion_test.zsh", r"^fields='(.*)'$", M, 1),
    ("bench/run.sh", r"^field_words=\((.*)\)$", M, 1),
    ("board/check.sh", r"for field in (.*?); do", 0, 1),
]


def table_fields(tree):
    with open(os.path.join(tree, "nvmem/fields.txt"), encoding="utf-8") as table:
        return [line.split("|")[1] for line in table if line.startswith("field|")]


def problems(tree, fields):
    """One text per list that does not name exactly `fields`, in order."""
    word = re.compile(r"\b(?:Field::)?(" + "|".join(map(re.escape, fields)) + r"|[a-z]+_[a-z]+)\b")
    found = []
    for path, pattern, flags, count in LISTS:
        with open(os.path.join(tree, path), encoding="utf-8") as source:
            text = source.read()
        lists = [m.group(1) for m in re.finditer(pattern, text, flags)]
        if len(lists) != count:
            found.append(f"{path}: {len(lists)} lists where /{pattern}/ should find {count}")
            continue
        for region in lists:
            names = []
            for name in word.findall(region):
                # A table of pairs (Field::cpu_id, "cpu_id") names each once.
                if name in fields and (not names or names[-1] != name):
                    names.append(name)
            if names != fields:
                found.append(f"{path}: lists {' '.join(names)}, not {' '.join(fields)}")
    return found


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    fields = table_fields(tree)
    failed = 0
    checks = 0

    def check(name, ok, details=()):
        nonlocal failed, checks
        checks += 1
        print(f"{'ok' if ok else 'not ok'} {checks} - {name}")
        for detail in details if not ok else ():
            print(f"#   {detail}")
        failed += not ok

    check("the field table names fields", len(fields) >= 5, [f"fields: {fields}"])
    found = problems(tree, fields)
    check("every list of the fields names the table's, in its order", not found, found)
    # The check itself: with a field more in the table, every list misses it.
    missed = problems(tree, fields + ["board_rev"])
    lists = sum(count for _, _, _, count in LISTS)
    check("a field added to the table fails every list", len(missed) == lists,
          [f"{len(missed)} of {lists} lists failed"])
    print(f"1..{checks}")
    print(f"# {checks - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
