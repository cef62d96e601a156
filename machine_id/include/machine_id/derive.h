// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The machine ID a board gets from its unique ID: a stored contract, the
// same in every version since 0.1.0 (machine_id/testing/derived-0.1.0.txt):
//
//   digest = HMAC-SHA256(key, message)
//   id     = the first 16 bytes of digest, byte 6 set to (byte 6 & 0x0F) |
//            0x40 and byte 8 to (byte 8 & 0x3F) | 0x80
//
// so the ID is a version 4, variant 1 UUID, as machine-id(5) says systemd's
// own new IDs are, printed as 32 lower-case hex digits. The message is the
// 16 characters of cpu_id as tarn-info prints it, or, on a chip whose unique
// ID is the kernel's soc0/serial_number, "chip_uid:" and that text: never
// the same bytes as a cpu_id, so no chip_uid board can get an i.MX6 board's
// ID. The key is the site key's bytes, or the project's fixed key.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarn {

inline constexpr std::string_view kProjectKey = "tarn-info machine-id";
inline constexpr std::string_view kChipUidPrefix = "chip_uid:";
inline constexpr std::size_t kMachineIdDigits = 32;

using MachineIdText = std::array<char, kMachineIdDigits>;

MachineIdText derive_machine_id(std::span<const std::uint8_t> key, std::string_view message);

// 16 lower-case hex digits: a cpu_id as tarn-info prints it.
bool is_cpu_id_text(std::string_view text);

// A chip_uid as the kernel prints it: 16 or 32 upper-case hex digits, not
// all 0, and not read-locked (no BADABADA in it).
bool is_chip_uid_text(std::string_view text);

// A word derive-machine-id takes: a cpu_id, or "chip_uid:" and a chip_uid.
bool is_machine_id_message(std::string_view word);

// 32 lower-case hex digits with the version 4 and variant 1 bits: the form
// of every ID derive_machine_id gives (and of systemd's random ones).
bool is_machine_id_text(std::string_view text);

}  // namespace tarn
