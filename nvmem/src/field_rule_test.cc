// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The field table against the decoder: the place of each field is where
// the decoder reads it, and the read-locked and blank forms are what the
// decoder prints for a bank read-locked or blank in that place. And the chip
// table as the boot path and the integrations read it.
#include <gtest/gtest.h>

#include <string>

#include "fuse_images.h"
#include "nvmem/decode.h"
#include "nvmem/field_rule.h"

namespace tarn {
namespace {

std::string printed(const FuseImage& image, Field field) { return decode_field(image, field); }

TEST(FieldRule, BytesOutsideAFieldsPlaceNeverChangeItsValue) {
  const FuseImage sample = testing::image_of(testing::banks::kSample);
  for (const FieldEntry& entry : kFieldTable) {
    SCOPED_TRACE(std::string(entry.word));
    const FieldPlace& place = field_place(entry.field);
    const std::string want = printed(sample, entry.field);
    int changed_inside = 0;
    for (std::size_t offset = 0; offset < kFuseImageSize; ++offset) {
      FuseImage changed = sample;
      changed.bytes[offset] ^= 0x5A;
      const bool inside = offset >= place.offset && offset < place.offset + place.bytes;
      if (!inside) {
        EXPECT_EQ(printed(changed, entry.field), want) << "byte " << offset;
      } else if (printed(changed, entry.field) != want) {
        ++changed_inside;
      }
    }
    // Every byte of the place counts, but the MAC's 0x8E and 0x8F: they
    // are in its words and not printed.
    const std::size_t printed_bytes = entry.field == Field::mac_addr ? 6 : place.bytes;
    EXPECT_EQ(static_cast<std::size_t>(changed_inside), printed_bytes);
  }
}

TEST(FieldRule, FormsAreWhatTheDecoderPrintsForLockedAndBlankBanks) {
  const FuseImage sample = testing::image_of(testing::banks::kSample);
  for (const FieldEntry& entry : kFieldTable) {
    SCOPED_TRACE(std::string(entry.word));
    const FieldPlace& place = field_place(entry.field);
    EXPECT_EQ(value_form(entry.field, printed(sample, entry.field)), ValueForm::plain);
    EXPECT_EQ(value_form(entry.field, printed(testing::image_unburnt(), entry.field)),
              ValueForm::unburnt);
    EXPECT_EQ(value_form(entry.field, printed(testing::image_all_burnt(), entry.field)),
              ValueForm::all_burnt);
    // Each fuse word the field lies in, read-locked alone.
    for (std::size_t word = place.offset / 4; word * 4 < place.offset + place.bytes; ++word) {
      FuseImage locked = sample;
      testing::put(locked, word * 4, {0xDA, 0xBA, 0xDA, 0xBA});
      EXPECT_EQ(value_form(entry.field, printed(locked, entry.field)), ValueForm::read_locked)
          << "word " << word;
    }
  }
}

TEST(FieldRule, ValueFormsOfPrintedValues) {
  struct Case {
    Field field;
    const char* value;
    ValueForm want;
  };
  const Case cases[] = {
      {Field::cpu_id, "2a1f09c45d3b7e16", ValueForm::plain},
      {Field::cpu_id, "badabada5d3b7e16", ValueForm::read_locked},
      {Field::cpu_id, "2a1f09c4badabada", ValueForm::read_locked},
      {Field::cpu_id, "2a1fbadabada7e16", ValueForm::plain},
      {Field::cpu_id, "badabada", ValueForm::plain},
      {Field::mac_addr, "00:04:9f:07:ba:da", ValueForm::read_locked},
      {Field::mac_addr, "ba:da:ba:da:b2:e1", ValueForm::read_locked},
      {Field::mac_addr, "00:04:ba:da:b2:e1", ValueForm::plain},
      {Field::hw_variant, "47834", ValueForm::read_locked},
      {Field::hw_variant, "0000", ValueForm::unburnt},
      {Field::serial_num, "4294967295", ValueForm::all_burnt},
      {Field::serial_num, "0000000000", ValueForm::unburnt},
      {Field::reg_id, "ffffffffffffffff", ValueForm::all_burnt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_form(c.field, c.value), c.want) << field_word(c.field) << " " << c.value;
  }
}

TEST(FieldRule, ChipTable) {
  struct Case {
    const char* soc_id;
    bool known;
    bool cpu_id;
    bool mac_addr;
    IdSource id_from;
  };
  const Case cases[] = {
      {"i.MX6Q", true, true, true, IdSource::cpu_id},
      {"i.MX6ULL", true, true, true, IdSource::cpu_id},
      {"i.MX7D", true, true, false, IdSource::cpu_id},
      {"i.MX8MM", true, true, false, IdSource::cpu_id},
      {"i.MX8MP", true, false, false, IdSource::chip_uid},
      // Only the exact name: no line end, no case folding, no prefix.
      {"i.MX6Q\n", false, false, false, IdSource::none},
      {"i.mx6q", false, false, false, IdSource::none},
      {"i.MX6", false, false, false, IdSource::none},
      {"unknown", false, false, false, IdSource::none},
      {"", false, false, false, IdSource::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soc_id);
    const ChipEntry* chip = find_chip(c.soc_id);
    ASSERT_EQ(chip != nullptr, c.known);
    if (chip == nullptr) continue;
    EXPECT_EQ(chip_keeps(*chip, Field::cpu_id), c.cpu_id);
    EXPECT_EQ(chip_keeps(*chip, Field::mac_addr), c.mac_addr);
    EXPECT_EQ(chip->machine_id_from, c.id_from);
  }
}

}  // namespace
}  // namespace tarn
