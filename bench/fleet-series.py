#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
"""Writes a fleet's scraped series as OpenMetrics, for promtool's backfill.

Usage: fleet-series.py BOARDS START END STEP [prometheus] >FILE

With "prometheus", the text format VictoriaMetrics' /api/v1/import/prometheus
takes (timestamps in milliseconds, no "# EOF") instead of OpenMetrics.

One scrape every STEP seconds from START to END (Unix seconds) of BOARDS
boards: tarn_info, up and tarn_info_read_success, as prometheus-textfile and
the node exporter give them. The fleet is mostly unique boards, with the
shares of faults a large fleet may have: per 1000 boards 10 in pairs sharing
a serial number, 4 in pairs sharing a MAC address, 2 sharing a cpu_id (one
template copied onto two boards), 20 blank banks (tarn_info without identity
labels), 10 with the serial number read-locked (no serial_num label), one
board swapped halfway and one that reports two identities at once from the
middle on (a second textfile). Prints on stderr how many alerts of each kind
the shipped rules must raise, pending or firing, at the end.
"""
import sys

boards, start, end, step = (int(a) for a in sys.argv[1:5])
prometheus = sys.argv[5:] == ["prometheus"]
out = sys.stdout
# Each sample's timestamp as the format writes it.
times = [f"{t}000" if prometheus else str(t) for t in range(start, end + 1, step)]
stamps = dict(zip(range(start, end + 1, step), times))
half = start + (end - start) // 2


def identity(n):
    return {
        "cpu_id": f"{0x5EED0000 + n:08x}{n * 2654435761 % 0xFFFFFFFF:08x}",
        "reg_id": f"{0x1000 + n:08x}8e2f{n & 0xFFFF:04x}",
        "hw_variant": "0600",
        "serial_num": f"{20000000 + n:010d}",
        "mac_addr": "00:04:9f:" + ":".join(f"{n >> s & 255:02x}" for s in (16, 8, 0)),
    }


expected = dict.fromkeys(
    ["TarnInfoSharedSerial", "TarnInfoSharedMac", "TarnInfoSharedCpuId", "TarnInfoBoardChanged",
     "TarnInfoSeveralIdentities", "TarnInfoNoIdentity"], 0)


def target(n):
    return f'instance="10.{n >> 16 & 255}.{n >> 8 & 255}.{n & 255}:9100",job="fleet"'


def family(name, text):
    out.write(f"# HELP {name} {text}\n# TYPE {name} gauge\n")


family("tarn_info", "Identity of this board, read from its i.MX fuses by tarn-info.")
for n in range(boards):
    base = target(n)
    labels = identity(n)
    k = n % 1000
    periods = [(start, end, labels)]
    if k < 10:  # pairs sharing a serial number
        labels["serial_num"] = f"{90000000 + n // 2:010d}"
        expected["TarnInfoSharedSerial"] += 1
    elif k < 14:  # pairs sharing a MAC address
        labels["mac_addr"] = f"00:04:9f:dd:{n >> 9 & 255:02x}:{n >> 1 & 255:02x}"
        expected["TarnInfoSharedMac"] += 1
    elif k < 16:  # one template on two boards: every value shared
        labels = identity(n - n % 2)
        periods = [(start, end, labels)]
        for alert in ("TarnInfoSharedSerial", "TarnInfoSharedMac", "TarnInfoSharedCpuId"):
            expected[alert] += 1
    elif k < 36:  # blank banks
        periods = [(start, end, {})]
        expected["TarnInfoNoIdentity"] += 1
    elif k < 46:  # serial number read-locked
        del labels["serial_num"]
    elif k == 46:  # swapped halfway: every set field changes
        periods = [(start, half - step, labels), (half, end, identity(n + 10_000_000))]
        expected["TarnInfoBoardChanged"] += 3
    elif k == 47:  # a second identity from halfway on: one alert, no change
        periods = [(start, end, labels), (half, end, identity(n + 20_000_000))]
        expected["TarnInfoSeveralIdentities"] += 1
    for first, last, fields in periods:
        text = ",".join([base] + [f'{key}="{value}"' for key, value in fields.items()])
        out.write("".join(f"tarn_info{{{text}}} 1 {stamp}\n"
                          for t, stamp in stamps.items() if first <= t <= last))
family("up", "Whether the target answered.")
for n in range(boards):
    base = target(n)
    out.write("".join(f"up{{{base}}} 1 {t}\n" for t in times))
family("tarn_info_read_success", "Whether tarn-info read the fuses this boot.")
for n in range(boards):
    base = target(n)
    out.write("".join(f"tarn_info_read_success{{{base}}} 1 {t}\n" for t in times))
if not prometheus:
    out.write("# EOF\n")
print(" ".join(f"{name}={count}" for name, count in expected.items()), file=sys.stderr)
