// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "nvmem/decode.h"

#include "base/decimal.h"
#include "nvmem/field_rule.h"

namespace tarn {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The fields' places come from the one field table (nvmem/fields.txt).
std::size_t offset_of(Field field) { return field_place(field).offset; }

std::uint32_t little_endian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

std::span<const std::uint8_t> bytes_at(const FuseImage& image, std::size_t offset,
                                       std::size_t length) {
  return std::span<const std::uint8_t>(image.bytes).subspan(offset, length);
}

// The fuse word of the 4-byte group at `offset`, read little-endian.
std::uint32_t word_at(const FuseImage& image, std::size_t offset) {
  return little_endian(bytes_at(image, offset, 4));
}

// Writes `digits` hex digits of `value` at `out` and returns their end. The
// texts are built in place and made strings once, as the report's values.
char* put_hex(char* out, std::uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    *out++ = kHexDigits[(value >> shift) & 0xFU];
  }
  return out;
}

// Two fuse words from an 8-byte stretch, the lower offset first, each as 8
// hex digits: the reading of cpu_id and reg_id.
std::string word_run_text(const FuseImage& image, std::size_t offset) {
  char text[16];
  for (std::size_t group = 0; group < 2; ++group) {
    put_hex(text + group * 8, word_at(image, offset + group * 4), 8);
  }
  return std::string(text, sizeof text);
}

// The four bytes of the word at 0x88 from high to low, then the two low
// bytes of the word at 0x8C from high to low. Boards in the field print it
// this way, so the order stays even though it is not the chip maker's.
std::string mac_addr_text(const FuseImage& image) {
  std::uint8_t sequence[8];
  for (std::size_t group = 0; group < 2; ++group) {
    const std::uint32_t word = word_at(image, offset_of(Field::mac_addr) + group * 4);
    for (std::size_t i = 0; i < 4; ++i) {
      sequence[group * 4 + i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
    }
  }
  char text[17];
  char* end = text;
  constexpr std::size_t kKept[] = {0, 1, 2, 3, 6, 7};  // 4 and 5 are bytes 0x8F and 0x8E
  for (const std::size_t index : kKept) {
    if (end != text) *end++ = ':';
    end = put_hex(end, sequence[index], 2);
  }
  return std::string(text, end);
}

}  // namespace

std::string decode_field(const FuseImage& image, Field field) {
  switch (field) {
    case Field::cpu_id:
      return word_run_text(image, offset_of(Field::cpu_id));
    case Field::reg_id:
      return word_run_text(image, offset_of(Field::reg_id));
    case Field::hw_variant: {
      std::string text;
      append_unsigned(text,
                      little_endian(bytes_at(image, offset_of(Field::hw_variant),
                                             field_place(Field::hw_variant).bytes)),
                      4);
      return text;
    }
    case Field::serial_num: {
      std::string text;
      append_unsigned(text,
                      little_endian(bytes_at(image, offset_of(Field::serial_num),
                                             field_place(Field::serial_num).bytes)),
                      10);
      return text;
    }
    case Field::mac_addr:
      return mac_addr_text(image);
  }
  return std::string();
}

Report decode_report(const FuseImage& image, std::span<const Field> fields) {
  Report report;
  report.entries.reserve(fields.size());
  for (const Field field : fields) {
    report.entries.push_back(ReportEntry{field_word(field), decode_field(image, field)});
  }
  return report;
}

}  // namespace tarn
