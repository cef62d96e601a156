// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/utf8.h"

namespace tarn {
namespace {

// What a lead byte promises: the sequence length and the range its second
// byte must fall in. The narrower second-byte ranges after E0, ED, F0 and F4
// are what rule out overlong forms, surrogates and code points past U+10FFFF.
struct LeadByte {
  std::size_t length;  // 0: the byte cannot start a sequence
  unsigned char second_min;
  unsigned char second_max;
  unsigned char payload_mask;
};

constexpr LeadByte lead_byte(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF, 0x1F};
  if (b == 0xE0) return {3, 0xA0, 0xBF, 0x0F};
  if (b == 0xED) return {3, 0x80, 0x9F, 0x0F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF, 0x0F};
  if (b == 0xF0) return {4, 0x90, 0xBF, 0x07};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF, 0x07};
  if (b == 0xF4) return {4, 0x80, 0x8F, 0x07};
  // Continuation bytes, the overlong leads C0 and C1, and F5..FF.
  return {0, 0, 0, 0};
}

unsigned char byte_at(std::string_view bytes, std::size_t pos) {
  return static_cast<unsigned char>(bytes[pos]);
}

}  // namespace

DecodedChar decode_utf8_char(std::string_view bytes, std::size_t pos) {
  if (pos >= bytes.size()) return {kReplacementChar, 0, false};
  const unsigned char first = byte_at(bytes, pos);
  if (first < 0x80) return {first, 1, true};
  const LeadByte lead = lead_byte(first);
  if (lead.length == 0) return {kReplacementChar, 1, false};

  char32_t cp = first & lead.payload_mask;
  unsigned char min = lead.second_min;
  unsigned char max = lead.second_max;
  for (std::size_t i = 1; i < lead.length; ++i) {
    // The bytes accepted so far are the maximal subpart; the one that breaks
    // the sequence is left to start the next.
    if (pos + i >= bytes.size()) return {kReplacementChar, i, false};
    const unsigned char b = byte_at(bytes, pos + i);
    if (b < min || b > max) return {kReplacementChar, i, false};
    cp = (cp << 6) | (b & 0x3Fu);
    min = 0x80;
    max = 0xBF;
  }
  return {cp, lead.length, true};
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (byte_at(bytes, pos) < 0x80) {
      ++pos;
      continue;
    }
    const DecodedChar c = decode_utf8_char(bytes, pos);
    if (!c.valid) return false;
    pos += c.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);

  std::string out;
  out.reserve(bytes.size() + 2 * kReplacementCharUtf8.size());
  std::size_t run_start = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const DecodedChar c = decode_utf8_char(bytes, pos);
    if (!c.valid) {
      out.append(bytes.substr(run_start, pos - run_start));
      out.append(kReplacementCharUtf8);
      run_start = pos + c.length;
    }
    pos += c.length;
  }
  out.append(bytes.substr(run_start));
  return out;
}

}  // namespace tarn
