// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Field decoding of any fuse image with any field list. Input: one flag byte
// (bit 0: values only), 256 image bytes (missing ones are zero), then one
// byte per requested field (its value modulo 5 picks the field).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "nvmem/decode.h"
#include "nvmem/field.h"
#include "nvmem/fuse_image.h"
#include "support/check.h"

namespace {

// Empty text passes, so callers that need content check the size as well.
bool all_of(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::string_view kDigits = "0123456789";

void check_value(tarn::Field field, const std::string& value) {
  FUZZ_CHECK(all_of(value, "0123456789abcdef:"));
  switch (field) {
    case tarn::Field::cpu_id:
    case tarn::Field::reg_id:
      FUZZ_CHECK(value.size() == 16);
      FUZZ_CHECK(all_of(value, kHex));
      return;
    case tarn::Field::serial_num:
      FUZZ_CHECK(value.size() == 10);
      FUZZ_CHECK(all_of(value, kDigits));
      return;
    case tarn::Field::hw_variant:
      // Two bytes: at most 65535, padded to four digits.
      FUZZ_CHECK(value.size() == 4 || value.size() == 5);
      FUZZ_CHECK(all_of(value, kDigits));
      // Both strings have five digits here, so comparing them as text orders them as numbers:
      // "65536" is refused.
      FUZZ_CHECK(value.size() == 4 || value <= "65535");
      return;
    case tarn::Field::mac_addr:
      FUZZ_CHECK(value.size() == 17);
      // Colons belong at indexes 2, 5, 8, 11 and 14, which leaves six pairs of lowercase hex
      // digits.
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i % 3 == 2) {
          FUZZ_CHECK(value[i] == ':');
        } else {
          FUZZ_CHECK(kHex.find(value[i]) != std::string_view::npos);
        }
      }
      return;
  }
  // Every case above returns, so only a value that none of them names gets here.
  FUZZ_CHECK(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The corpus' first byte was the values-only flag, which decoding no
  // longer takes; it is passed over so that the images keep their offsets.
  ++data;
  --size;
  tarn::FuseImage image{};
  const std::size_t image_bytes = std::min(size, tarn::kFuseImageSize);
  std::memcpy(image.bytes.data(), data, image_bytes);
  std::vector<tarn::Field> fields;
  for (std::size_t i = image_bytes; i < size; ++i) {
    fields.push_back(static_cast<tarn::Field>(data[i] % tarn::kDefaultFields.size()));
  }

  const tarn::Report report = tarn::decode_report(image, fields);
  FUZZ_CHECK(report.entries.size() == fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const tarn::ReportEntry& entry = report.entries[i];
    FUZZ_CHECK(entry.key == tarn::field_word(fields[i]));
    check_value(fields[i], entry.value);
    FUZZ_CHECK(tarn::decode_field(image, fields[i]) == entry.value);
  }
  return 0;
}
