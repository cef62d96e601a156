// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "nvmem/decode.h"

#include <gtest/gtest.h>

#include <set>

#include "fuse_images.h"

namespace tarn {
namespace {

using testing::FieldValues;
using testing::image_a;
using testing::image_all_burnt;
using testing::image_b;
using testing::image_unburnt;
using testing::kValuesA;
using testing::kValuesAllBurnt;
using testing::kValuesB;
using testing::kValuesUnburnt;
using testing::put;

// Holds decode_field to a byte-by-byte map of the fuse image. Known images fix the printed values;
// then single bytes are flipped, first those outside the fields, which must change nothing, then
// those inside, which must change their own field alone. The offsets are written out here instead
// of coming from field_place, so moving a field in the field table makes these tests fail.
// decode_report comes last, for order, repeats and an empty request.
std::string value_of(const FuseImage& image, Field field) { return decode_field(image, field); }

TEST(DecodeField, KnownImages) {
  struct Case {
    const char* name;
    FuseImage image;
    FieldValues values;
  };
  const Case cases[] = {
      {"A (byte = offset)", image_a(), kValuesA},
      {"B (typical)", image_b(), kValuesB},
      {"all burnt", image_all_burnt(), kValuesAllBurnt},
      {"unburnt", image_unburnt(), kValuesUnburnt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(value_of(c.image, Field::cpu_id), c.values.cpu_id);
    EXPECT_EQ(value_of(c.image, Field::reg_id), c.values.reg_id);
    EXPECT_EQ(value_of(c.image, Field::hw_variant), c.values.hw_variant);
    EXPECT_EQ(value_of(c.image, Field::serial_num), c.values.serial_num);
    EXPECT_EQ(value_of(c.image, Field::mac_addr), c.values.mac_addr);
  }
}

TEST(DecodeField, HwVariantIsPaddedToFourDigitsButNeverCut) {
  // Four digits is a minimum width, so 10000 keeps all five. 0x0102 is stored as bytes 02 01 and
  // must print as 258, padded; read in the wrong order it would be 513.
  const std::pair<std::uint16_t, const char*> cases[] = {
      {7, "0007"}, {9999, "9999"}, {10000, "10000"}, {0x0102, "0258"}};
  for (const auto& [value, text] : cases) {
    FuseImage image{};
    put(image, 0xA6, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
    EXPECT_EQ(value_of(image, Field::hw_variant), text);
  }
}

TEST(DecodeField, BytesOutsideTheFieldsChangeNothing) {
  // 0x8E and 0x8F belong to the MAC's second word but are dropped.
  const std::set<std::size_t> used = [] {
    std::set<std::size_t> offsets;
    for (std::size_t o = 0x04; o < 0x0C; ++o) offsets.insert(o);
    for (std::size_t o = 0x88; o < 0x8E; ++o) offsets.insert(o);
    // This range covers two adjoining fields: reg_id up to 0x9F and serial_num from 0xA0 to 0xA3.
    for (std::size_t o = 0x98; o < 0xA4; ++o) offsets.insert(o);
    offsets.insert(0xA6);
    offsets.insert(0xA7);
    return offsets;
  }();
  const FuseImage base = image_b();
  for (std::size_t offset = 0; offset < kFuseImageSize; ++offset) {
    if (used.count(offset) != 0) continue;
    FuseImage changed = base;
    // XOR with a non-zero value changes the byte whatever it held, so no offset is tested with an
    // unchanged image.
    changed.bytes[offset] ^= 0xA5;
    for (const Field field : kDefaultFields) {
      ASSERT_EQ(value_of(changed, field), value_of(base, field))
          << "offset " << offset << " changed " << field_word(field);
    }
  }
}

TEST(DecodeField, EveryUsedByteShowsInItsField) {
  // The converse: flipping a used byte changes exactly its own field.
  const std::pair<Field, std::vector<std::size_t>> layout[] = {
      {Field::cpu_id, {4, 5, 6, 7, 8, 9, 10, 11}},
      {Field::mac_addr, {0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D}},
      {Field::reg_id, {0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F}},
      {Field::serial_num, {0xA0, 0xA1, 0xA2, 0xA3}},
      {Field::hw_variant, {0xA6, 0xA7}},
  };
  const FuseImage base = image_a();
  for (const auto& [owner, offsets] : layout) {
    for (const std::size_t offset : offsets) {
      FuseImage changed = base;
      changed.bytes[offset] ^= 0x01;
      for (const Field field : kDefaultFields) {
        // One comparison checks both directions: the owner's text must differ and the text of the
        // other four fields must stay the same.
        EXPECT_EQ(value_of(changed, field) != value_of(base, field), field == owner)
            << "offset " << offset << ", field " << field_word(field);
      }
    }
  }
}

TEST(DecodeField, SwappingTheCpuIdWordsSwapsTheHalves) {
  FuseImage image = image_a();
  // The two four-byte runs trade places but keep their inner order. With each byte equal to its
  // offset, the first word is now 08 09 0a 0b, read little-endian as 0b0a0908.
  std::swap_ranges(image.bytes.begin() + 4, image.bytes.begin() + 8, image.bytes.begin() + 8);
  EXPECT_EQ(value_of(image, Field::cpu_id),
            "0b0a0908"
            "07060504");
}

TEST(DecodeReport, OneEntryPerRequestedFieldInOrder) {
  // The request runs against the table's order and names cpu_id twice, so sorting or merging the
  // fields would show.
  const std::vector<Field> fields = {Field::mac_addr, Field::cpu_id, Field::cpu_id};
  const Report report = decode_report(image_b(), fields);
  const auto& entries = report.entries;
  // This has to stop the test on failure, since the lines below index three entries.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "mac_addr");
  EXPECT_EQ(entries[0].value, kValuesB.mac_addr);
  EXPECT_EQ(entries[1].key, "cpu_id");
  EXPECT_EQ(entries[2].key, "cpu_id");
  EXPECT_EQ(entries[1].value, entries[2].value);

  // An empty request gives an empty report and does not fall back to the default fields.
  EXPECT_TRUE(decode_report(image_b(), {}).entries.empty());
}

}  // namespace
}  // namespace tarn
