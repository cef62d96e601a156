// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Every bank of testing/fuse-banks.txt decodes to the values the table gives
// it: the table the shell tests read is right about the decoder too.
#include <gtest/gtest.h>

#include <string>

#include "fuse_images.h"
#include "nvmem/decode.h"
#include "nvmem/field.h"

namespace tarn {
namespace {

TEST(FuseBanks, EachDecodesToTheValuesOfTheTable) {
  for (const testing::banks::NamedBank& named : testing::banks::kAll) {
    SCOPED_TRACE(std::string(named.name));
    const Report report = decode_report(testing::image_of(named.bank), kDefaultFields);
    const testing::FieldValues want = testing::values_of(named.bank);
    ASSERT_EQ(report.entries.size(), 5u);
    const auto& entries = report.entries;
    EXPECT_EQ(entries[0].value, want.cpu_id);
    EXPECT_EQ(entries[1].value, want.reg_id);
    EXPECT_EQ(entries[2].value, want.hw_variant);
    EXPECT_EQ(entries[3].value, want.serial_num);
    EXPECT_EQ(entries[4].value, want.mac_addr);
  }
}

}  // namespace
}  // namespace tarn
