#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
"""Makes the fuse banks of a simulated fleet and the alerts it must raise.

Usage: fleet-sim-banks.py BOARDS DIR

Writes DIR/bNNN/sys/bus/nvmem/devices/imx-ocotp0/nvmem and .../soc0/soc_id
for each board (a board whose read must fail gets no nvmem file), DIR/swap.bin
(the board that is put behind the swapped board's instance mid-run), and
DIR/plan with one line per board: "INDEX ADDRESS KIND". DIR/expected holds
the alerts the fleet must raise once the swap and the stopped exporter have
happened, one "ALERTNAME INSTANCE LABEL=VALUE" line each, sorted; DIR/
expected-read-failed the TarnInfoReadFailed lines of the boards whose read
fails; DIR/values the board's own cpu_id, serial_num and mac_addr before the
swap ("INDEX CPU_ID SERIAL_NUM MAC_ADDR", "-" for a value left out). The
values are worked out here from the bytes written, by the fuse layout, not by
asking tarn-info, so a fault in the chain shows as a difference.
"""
import os
import sys

boards = int(sys.argv[1])
out = sys.argv[2]

# What is planted, in board order; every other board is unique.
plants = (
    ["serial-pair"] * 2
    + ["serial-triple"] * 3
    + ["cpu-pair"] * 2
    + ["mac-pair"] * 2
    + ["template"] * 2
    + ["blank"] * 4
    + ["erased"] * 2
    + ["all-locked"] * 3
    + ["serial-locked"] * 3
    + ["imx8mm"] * 3
    + ["no-fuses"] * 2
    + ["swap"]
    + ["down"]
)
if boards < len(plants) + 2:
    sys.exit(f"fleet-sim-banks: need at least {len(plants) + 2} boards")
kinds = plants + ["unique"] * (boards - len(plants))


def address(index):
    # 10.231.0.0/16 inside the step's own namespaces; .255.254 is the hub.
    return f"10.231.{index // 250}.{index % 250 + 1}"


def instance(index):
    return f"{address(index)}:9100"


class Bank:
    def __init__(self, n):
        # Unique values from the board's number n: nothing blank, nothing
        # that reads as read-locked.
        self.image = bytearray(256)
        self.cpu(0x5EED0000 + n, 0x0A000000 + n * 2654435761 % 0xFFFFFF)
        self.reg(0x00001000 + n, 0x8E2F0000 + n)
        self.put(0xA4, (0x0258 << 16).to_bytes(4, "little"))
        self.serial(20000000 + n * 7)
        self.mac(bytes([0x00, 0x04, 0x9F, 0x10, n >> 8 & 0xFF, n & 0xFF]))

    def put(self, offset, data):
        self.image[offset:offset + len(data)] = data

    def cpu(self, first, second):
        self.put(0x04, first.to_bytes(4, "little") + second.to_bytes(4, "little"))

    def reg(self, first, second):
        self.put(0x98, first.to_bytes(4, "little") + second.to_bytes(4, "little"))

    def serial(self, value):
        self.put(0xA0, value.to_bytes(4, "little"))

    def mac(self, six):
        # The text's bytes come from 0x8B, 0x8A, 0x89, 0x88, 0x8D, 0x8C.
        for offset, byte in zip((0x8B, 0x8A, 0x89, 0x88, 0x8D, 0x8C), six):
            self.image[offset] = byte

    def values(self):
        b = self.image

        def word(o):
            return int.from_bytes(b[o:o + 4], "little")

        return {
            "cpu_id": f"{word(0x04):08x}{word(0x08):08x}",
            "serial_num": f"{word(0xA0):010d}",
            "mac_addr": ":".join(f"{b[o]:02x}" for o in (0x8B, 0x8A, 0x89, 0x88, 0x8D, 0x8C)),
        }


def write_bank(index, kind, bank):
    root = os.path.join(out, f"b{index:03d}")
    nvmem = os.path.join(root, "sys/bus/nvmem/devices/imx-ocotp0")
    soc = os.path.join(root, "sys/devices/soc0")
    os.makedirs(nvmem)
    os.makedirs(soc)
    with open(os.path.join(soc, "soc_id"), "w") as f:
        f.write("i.MX8MM\n" if kind == "imx8mm" else "i.MX6Q\n")
    if kind != "no-fuses":
        with open(os.path.join(nvmem, "nvmem"), "wb") as f:
            f.write(bank)


os.makedirs(out, exist_ok=True)
shared = {"serial_num": {}, "cpu_id": {}, "mac_addr": {}}
expected = []
read_failed = []
first = {}
fields = ["cpu_id", "serial_num", "mac_addr"]
with open(os.path.join(out, "plan"), "w") as plan, open(os.path.join(out, "values"), "w") as values:
    for index, kind in enumerate(kinds, start=1):
        plan.write(f"{index} {address(index)} {kind}\n")
        bank = Bank(index)
        first.setdefault(kind, index)
        own = ["cpu_id", "serial_num", "mac_addr"]
        if kind in ("serial-pair", "serial-triple"):
            bank.serial(90000000 + first[kind])
        elif kind == "cpu-pair":
            bank.cpu(0xC0FFEE00, 0x00000001)
        elif kind == "mac-pair":
            bank.mac(bytes([0x00, 0x04, 0x9F, 0xDD, 0x00, 0x01]))
        elif kind == "template":
            bank = Bank(first[kind])
        elif kind == "blank":
            bank.image = bytearray(256)
            own = []
        elif kind == "erased":
            bank.image = bytearray(b"\xff" * 256)
            own = []
        elif kind == "all-locked":
            bank.image = bytearray(b"\xda\xba\xda\xba" * 64)
            own = []
        elif kind == "serial-locked":
            bank.put(0xA0, b"\xda\xba\xda\xba")
            own = ["cpu_id", "mac_addr"]
        elif kind == "imx8mm":
            # The i.MX8MM keeps other words where serial and MAC would be:
            # the same on these boards, and never labels.
            bank.serial(12345)
            bank.mac(bytes(6))
            own = ["cpu_id"]
        elif kind == "no-fuses":
            own = []
            read_failed.append(index)
        if kind == "swap":
            # The instance reports this board before the swap; the board it
            # gets is unique too, and every identity field changes.
            after = Bank(boards + 100)
            with open(os.path.join(out, "swap.bin"), "wb") as f:
                f.write(after.image)
            for field, value in after.values().items():
                expected.append(f"TarnInfoBoardChanged {instance(index)} {field}={value}")
        if kind == "down":
            expected.append(f"TarnInfoExporterDown {instance(index)} job=fleet")
        if kind in ("blank", "erased", "all-locked"):
            expected.append(f"TarnInfoNoIdentity {instance(index)} job=fleet")
        write_bank(index, kind, bank.image)
        own_values = [bank.values()[f] if f in own else "-" for f in fields]
        values.write(" ".join([str(index)] + own_values) + "\n")
        for field in own:
            shared[field].setdefault(bank.values()[field], []).append(index)

names = {
    "serial_num": "TarnInfoSharedSerial",
    "cpu_id": "TarnInfoSharedCpuId",
    "mac_addr": "TarnInfoSharedMac",
}
for field, by_value in shared.items():
    for value, indices in by_value.items():
        if len(indices) > 1:
            expected += [f"{names[field]} {instance(i)} {field}={value}" for i in indices]

with open(os.path.join(out, "expected"), "w") as f:
    f.write("".join(line + "\n" for line in sorted(expected)))
with open(os.path.join(out, "expected-read-failed"), "w") as f:
    f.write("".join(f"TarnInfoReadFailed {instance(i)}\n" for i in read_failed))
