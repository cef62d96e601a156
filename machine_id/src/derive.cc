// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "machine_id/derive.h"

#include "machine_id/sha256.h"

namespace tarn {
namespace {

// Derives the ID with one HMAC and judges texts by their length and alphabet. A word that starts
// with the chip_uid prefix is judged only as a chip_uid, any other only as a cpu_id.
// derive_machine_id checks neither key nor message, so a caller that wants only valid messages
// asks is_machine_id_message first.
bool all_of(std::string_view text, bool (*digit)(char)) {
  for (const char c : text) {
    if (!digit(c)) return false;
  }
  return true;
}

bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool upper_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool zero(char c) { return c == '0'; }

}  // namespace

MachineIdText derive_machine_id(std::span<const std::uint8_t> key, std::string_view message) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
  Sha256Digest digest = hmac_sha256(key, std::span<const std::uint8_t>(bytes, message.size()));
  // Byte 6 becomes digits 12 and 13, byte 8 digits 16 and 17: 0xA7 in byte 6 gives "47", 0xFF in
  // byte 8 gives "bf".
  digest[6] = static_cast<std::uint8_t>((digest[6] & 0x0FU) | 0x40U);
  digest[8] = static_cast<std::uint8_t>((digest[8] & 0x3FU) | 0x80U);
  static constexpr char kDigits[] = "0123456789abcdef";
  MachineIdText text{};
  for (std::size_t i = 0; i < kMachineIdDigits / 2; ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0xFU];
  }
  return text;
}

bool is_cpu_id_text(std::string_view text) { return text.size() == 16 && all_of(text, lower_hex); }

bool is_chip_uid_text(std::string_view text) {
  return (text.size() == 16 || text.size() == 32) && all_of(text, upper_hex) &&
         !all_of(text, zero) && text.find("BADABADA") == std::string_view::npos;
}

bool is_machine_id_message(std::string_view word) {
  if (word.starts_with(kChipUidPrefix)) return is_chip_uid_text(word.substr(kChipUidPrefix.size()));
  return is_cpu_id_text(word);
}

bool is_machine_id_text(std::string_view text) {
  // The length test comes first because it keeps text[12] and text[16] inside the text.
  return text.size() == kMachineIdDigits && all_of(text, lower_hex) && text[12] == '4' &&
         (text[16] == '8' || text[16] == '9' || text[16] == 'a' || text[16] == 'b');
}

}  // namespace tarn
