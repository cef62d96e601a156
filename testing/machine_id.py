#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
"""The machine ID derive-machine-id documents, worked out independently of it.

Usage: machine_id.py KEY CPU_ID [KEY CPU_ID ...]
KEY is a key file, or "-" for the project's key. CPU_ID is a cpu_id (16
lower-case hex digits) or chip_uid:HEX (HEX the kernel's soc0/serial_number:
16 or 32 upper-case hex digits, not all 0, no BADABADA). Prints one ID a
pair, in order: HMAC-SHA256 of the word's characters, its first 16 bytes,
with the version 4 and variant 1 bits set, in lower-case hex.
"""
import hashlib
import hmac
import re
import sys

PROJECT_KEY = b"tarn-info machine-id"


def machine_id(key, cpu_id):
    digest = bytearray(hmac.new(key, cpu_id.encode(), hashlib.sha256).digest()[:16])
    digest[6] = (digest[6] & 0x0F) | 0x40
    digest[8] = (digest[8] & 0x3F) | 0x80
    return digest.hex()


def is_message(word):
    if word.startswith("chip_uid:"):
        uid = word[len("chip_uid:"):]
        return (re.fullmatch(r"[0-9A-F]{16}|[0-9A-F]{32}", uid) is not None
                and uid.strip("0") != "" and "BADABADA" not in uid)
    return re.fullmatch(r"[0-9a-f]{16}", word) is not None


def main(args):
    if not args or len(args) % 2:
        sys.exit("usage: machine_id.py KEY CPU_ID [KEY CPU_ID ...]")
    for key_file, cpu_id in zip(args[::2], args[1::2]):
        if not is_message(cpu_id):
            sys.exit(f"machine_id.py: {cpu_id!r} is neither a cpu_id nor chip_uid:HEX")
        if key_file == "-":
            key = PROJECT_KEY
        else:
            with open(key_file, "rb") as key_bytes:
                key = key_bytes.read()
        print(machine_id(key, cpu_id))


if __name__ == "__main__":
    main(sys.argv[1:])
