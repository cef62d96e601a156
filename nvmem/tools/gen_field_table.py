#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
"""Makes the board's-own rule of C++ and of the shell from nvmem/fields.txt.

Writes nvmem/src/field_table.inc (the fields' places and forms and the chip
table, for nvmem's rule) and the generated block of
integrations/common/values.sh (the chip lists and the form check of
tarn_own). With --check it writes nothing: it fails, naming the file, when
either is not what the table gives, or when the README, the manual page or
docs/integrations.md name other chips than the table where they say which
fields fit.

The outputs are committed, so that a build (a Yocto or Buildroot recipe too)
needs no Python; ctest runs --check.
"""

import argparse
import os
import re
import sys

TREE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLE = "nvmem/fields.txt"
CXX_OUT = "nvmem/src/field_table.inc"
SHELL_OUT = "integrations/common/values.sh"
SHELL_BEGIN = ("# ---- Generated from nvmem/fields.txt by nvmem/tools/gen_field_table.py;"
               " do not edit")
SHELL_END = "# ---- End of the generated part"
# The field order of the tool (nvmem/include/nvmem/field.h's enumeration).
FIELDS = ["cpu_id", "reg_id", "hw_variant", "serial_num", "mac_addr"]
ID_SOURCES = {"-": "none", "cpu_id": "cpu_id", "chip_uid": "chip_uid"}
# Where each document names the chips that keep all fields and those that
# keep cpu_id only: the start of that paragraph or table row.
DOCS = [
    ("README.md", "- On i.MX6Q", "- On i.MX7D"),
    ("docs/tarn-info.1", "On i.MX6Q", "On i.MX7D"),
    ("docs/integrations.md", "  | `i.MX6Q`", "  | `i.MX7D`"),
]
FORM = re.compile(r"^[0-9a-f:?]+$")


def die(message):
    sys.exit(f"gen_field_table.py: {message}")


def read_table(tree):
    fields, chips = {}, []
    with open(os.path.join(tree, TABLE), encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            where = f"{TABLE} line {number}"
            parts = line.split("|")
            if parts[0] == "field" and len(parts) == 8:
                _, name, offset, size, words, locked, unburnt, burnt = parts
                if name not in FIELDS or name in fields:
                    die(f"{where}: field {name!r} is not one of {FIELDS} or comes twice")
                forms = locked.split()
                for form in forms + [unburnt, burnt]:
                    if not FORM.match(form):
                        die(f"{where}: {form!r} is not a printed form")
                fields[name] = {
                    "offset": int(offset, 16),
                    "bytes": int(size),
                    "words": words,
                    "locked": forms,
                    "unburnt": unburnt,
                    "burnt": burnt,
                }
            elif parts[0] == "chip" and len(parts) == 4:
                _, soc_id, own, source = parts
                own_fields = FIELDS if own == "all" else own.split()
                if any(f not in FIELDS for f in own_fields) or not soc_id or " " in soc_id:
                    die(f"{where}: a chip line needs one soc_id and known fields")
                if source not in ID_SOURCES:
                    die(f"{where}: the machine ID comes from one of {sorted(ID_SOURCES)}")
                if (source == "cpu_id") != ("cpu_id" in own_fields):
                    die(f"{where}: the machine ID comes from cpu_id exactly where cpu_id"
                        " is the board's own")
                if any(c["soc_id"] == soc_id for c in chips):
                    die(f"{where}: {soc_id} comes twice")
                chips.append({"soc_id": soc_id, "own": own_fields, "source": source})
            else:
                die(f"{where}: not a field or chip line")
    if sorted(fields) != sorted(FIELDS):
        die(f"{TABLE} needs a field line for each of {FIELDS}")
    return fields, chips


def chip_groups(chips):
    """The two lists the shell rule has: chips that keep all fields, chips
    that keep only cpu_id. A chip keeping another set has no place there."""
    all_fields, cpu_id_only, chip_uid = [], [], []
    for chip in chips:
        if chip["own"] == FIELDS:
            all_fields.append(chip["soc_id"])
        elif chip["own"] == ["cpu_id"]:
            cpu_id_only.append(chip["soc_id"])
        elif chip["own"]:
            die(f"{chip['soc_id']}: the shell rule knows chips with all fields or only cpu_id")
        if chip["source"] == "chip_uid":
            chip_uid.append(chip["soc_id"])
    return all_fields, cpu_id_only, chip_uid


def cxx_strings(forms):
    return "{" + ", ".join(f'"{form}"' for form in forms) + "}"


def make_cxx(fields, chips):
    out = [
        "// SPDX-FileCopyrightText: 2026 The tarn-info developers",
        "// SPDX-License-Identifier: MIT",
        "// Generated from nvmem/fields.txt by nvmem/tools/gen_field_table.py; do not edit.",
        "// Included by nvmem/src/field_rule.cc, inside namespace tarn::field_table.",
        "",
        "// By Field, in the enumeration's order.",
        "inline constexpr FieldPlace kPlaces[] = {",
    ]
    for name in FIELDS:
        f = fields[name]
        out.append(f"    {{0x{f['offset']:02X}, {f['bytes']}}},"
                   f"  // {name}: fuse words {f['words']}")
    out.append("};")
    for name in FIELDS:
        locked = cxx_strings(fields[name]["locked"])
        out.append(f"inline constexpr std::string_view k_{name}_locked[] = {locked};")
    out.append("inline constexpr FieldForms kForms[] = {")
    for name in FIELDS:
        f = fields[name]
        out.append(f'    {{k_{name}_locked, "{f["unburnt"]}", "{f["burnt"]}"}},')
    out.append("};")
    out.append("inline constexpr unsigned kEveryField = (1U << kFieldCount) - 1;")
    out.append("inline constexpr ChipEntry kChips[] = {")
    for chip in chips:
        if chip["own"] == FIELDS:
            bits = "kEveryField"
        else:
            bits = " | ".join(f"field_bit(Field::{name})" for name in chip["own"]) or "0"
        out.append(f'    {{"{chip["soc_id"]}", {bits}, IdSource::{ID_SOURCES[chip["source"]]}}},')
    out.append("};")
    return "\n".join(out) + "\n"


def shell_alternatives(words, indent):
    """A case pattern list of WORDS, wrapped as shfmt leaves it."""
    lines, line = [], indent
    for i, word in enumerate(words):
        piece = word + (" | " if i + 1 < len(words) else ")")
        if len(line) + len(piece) > 100 and line.strip():
            lines.append(line.rstrip() + " \\")
            line = indent + "  "
        line += piece
    lines.append(line)
    return "\n".join(lines)


def make_shell_block(fields, chips):
    all_fields, cpu_id_only, chip_uid = chip_groups(chips)
    locked = [f"{n}:{form}" for n in FIELDS for form in fields[n]["locked"]]
    unburnt = [f"{n}:{fields[n]['unburnt']}" for n in FIELDS]
    burnt = [f"{n}:{fields[n]['burnt']}" for n in FIELDS]
    return "\n".join([
        SHELL_BEGIN,
        "# The chip table: the kernel's soc_id texts of the chips on which every",
        "# field, or only cpu_id, is the board's own; and those whose unique ID is",
        "# the kernel's soc0/serial_number (chip_uid) instead.",
        f"_tarn_chips_all_fields='{' '.join(all_fields)}'",
        f"_tarn_chips_cpu_id_only='{' '.join(cpu_id_only)}'",
        f"_tarn_chips_chip_uid='{' '.join(chip_uid)}'",
        "# _tarn_form_why FIELD:VALUE: sets tarn_why when VALUE, in the form",
        "# tarn-info prints FIELD, is read-locked or blank; else empties it.",
        "_tarn_form_why() {",
        "  tarn_why=",
        "  case $1 in",
        shell_alternatives(locked, "    "),
        '      tarn_why="is read-locked (its fuse word reads 0xBADABADA)"',
        "      ;;",
        shell_alternatives(unburnt, "    "),
        '      tarn_why="is blank (never burnt: every byte 0x00)"',
        "      ;;",
        shell_alternatives(burnt, "    "),
        '      tarn_why="is blank (every byte 0xFF)"',
        "      ;;",
        "  esac",
        "}",
        SHELL_END,
    ]) + "\n"


def with_shell_block(text, block):
    begin = text.find(SHELL_BEGIN)
    end = text.find(SHELL_END)
    if begin < 0 or end < begin:
        die(f"{SHELL_OUT} has no generated block ({SHELL_BEGIN!r} ... {SHELL_END!r})")
    end = text.index("\n", end) + 1
    return text[:begin] + block + text[end:]


def doc_chips(path, start):
    """The i.MX names of the paragraph (or table row) starting with START."""
    with open(path, encoding="utf-8") as doc:
        lines = doc.read().split("\n")
    for i, line in enumerate(lines):
        if line.startswith(start):
            found = [line]
            for more in lines[i + 1:]:
                if more == "" or more.startswith((".PP", "- ", "On ", "  |")):
                    break
                found.append(more)
            return sorted(re.findall(r"i\.MX[0-9A-Z]*", " ".join(found)))
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="write nothing, fail on a difference")
    parser.add_argument("--tree", default=TREE, help="the source tree (default: this script's)")
    args = parser.parse_args()
    fields, chips = read_table(args.tree)
    cxx = make_cxx(fields, chips)
    shell_path = os.path.join(args.tree, SHELL_OUT)
    with open(shell_path, encoding="utf-8", newline="") as f:
        shell_now = f.read()
    shell = with_shell_block(shell_now, make_shell_block(fields, chips))
    cxx_path = os.path.join(args.tree, CXX_OUT)
    if not args.check:
        with open(cxx_path, "w", encoding="utf-8") as f:
            f.write(cxx)
        with open(shell_path, "w", encoding="utf-8", newline="") as f:
            f.write(shell)
        return
    problems = []
    try:
        with open(cxx_path, encoding="utf-8") as f:
            cxx_now = f.read()
    except OSError:
        cxx_now = None
    if cxx_now != cxx:
        problems.append(f"{CXX_OUT} is not what {TABLE} gives")
    if shell_now != shell:
        problems.append(f"the generated block of {SHELL_OUT} is not what {TABLE} gives")
    all_fields, cpu_id_only, _ = chip_groups(chips)
    for doc, all_start, cpu_start in DOCS:
        path = os.path.join(args.tree, doc)
        for start, want in ((all_start, all_fields), (cpu_start, cpu_id_only)):
            got = doc_chips(path, start)
            if got != sorted(want):
                problems.append(f"{doc}: the part starting {start.strip()!r} names {got},"
                                f" the table {sorted(want)}")
    for problem in problems:
        print(f"gen_field_table.py: {problem}", file=sys.stderr)
    if problems:
        sys.exit("gen_field_table.py: run nvmem/tools/gen_field_table.py and commit what it writes"
                 if any(TABLE in p for p in problems) else "gen_field_table.py: mend the documents")


if __name__ == "__main__":
    main()
