// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The derivation as release 0.1.0 stored it: every ID of its table again;
// and which words are messages.
#include "machine_id/derive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tarn {
namespace {

// The key a line of derived-0.1.0.txt names.
std::vector<std::uint8_t> key_of(const std::string& spec) {
  if (spec == "project") return {kProjectKey.begin(), kProjectKey.end()};
  if (spec.starts_with("counting ")) {
    std::vector<std::uint8_t> key(std::stoul(spec.substr(9)));
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    return key;
  }
  EXPECT_TRUE(spec.starts_with("text ")) << spec;
  std::string text = spec.substr(5);
  for (std::size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return {text.begin(), text.end()};
}

TEST(MachineIdContract, EveryIdOfRelease010IsDerivedAgain) {
  const char* tree = std::getenv("TARN_SOURCE_DIR");
  ASSERT_NE(tree, nullptr);
  std::ifstream table(std::string(tree) + "/machine_id/testing/derived-0.1.0.txt");
  ASSERT_TRUE(table.is_open());
  int rows = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t first = line.find('|');
    const std::size_t second = line.find('|', first + 1);
    ASSERT_NE(second, std::string::npos) << line;
    const std::string cpu_id = line.substr(0, first);
    const std::string key = line.substr(first + 1, second - first - 1);
    const std::string want = line.substr(second + 1);
    const MachineIdText got = derive_machine_id(key_of(key), cpu_id);
    EXPECT_EQ(std::string(got.begin(), got.end()), want) << cpu_id << " " << key;
    EXPECT_TRUE(is_machine_id_text(want)) << want;
    ++rows;
  }
  // The table read as a table: a parse that stopped early would pass.
  EXPECT_GT(rows, 100);
}

TEST(MachineIdContract, MessagesDeriveMachineIdTakes) {
  struct Case {
    const char* word;
    bool message;
  };
  const Case cases[] = {
      {"2a1f09c45d3b7e16", true},
      {"2A1F09C45D3B7E16", false},
      {"2a1f09c45d3b7e1", false},
      {"2a1f09c45d3b7e160", false},
      {"", false},
      {"chip_uid:0123456789ABCDEF", true},
      {"chip_uid:0123456789ABCDEF0123456789ABCDEF", true},
      {"chip_uid:0123456789abcdef", false},
      {"chip_uid:0123456789ABCDE", false},
      {"chip_uid:0123456789ABCDEF0", false},
      {"chip_uid:0000000000000000", false},
      {"chip_uid:01234567BADABADA", false},
      {"chip_uid:", false},
      {"chip_uid:0123456789ABCDEF\n", false},
      {"CHIP_UID:0123456789ABCDEF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_machine_id_message(c.word), c.message) << c.word;
}

TEST(MachineIdContract, ChipUidMessagesNeverMeetCpuIdOnes) {
  // The same digits as a cpu_id and as a chip_uid give different IDs.
  const std::vector<std::uint8_t> key(kProjectKey.begin(), kProjectKey.end());
  EXPECT_NE(derive_machine_id(key, "0123456789abcdef"),
            derive_machine_id(key, "chip_uid:0123456789ABCDEF"));
  EXPECT_FALSE(is_cpu_id_text("chip_uid:0123456789ABCDEF"));
}

}  // namespace
}  // namespace tarn
