// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "e2e_expected.h"
#include "fuse_images.h"
#include "tool_process.h"

namespace tarn::testing {
namespace {

TEST(EndToEnd, DefaultLayoutOnImageB) {
  TempDir dir;
  const std::string image = dir.write_file("fuses.bin", image_bytes(image_b()));
  const ToolOutcome outcome = run_tool({.args = {"--nvmem", image}});
  EXPECT_EQ(outcome.out, kImageBText);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.exit_status, 0);
}

// Runs the tool on `image` with `args` after the --nvmem option.
ToolOutcome run_on(const FuseImage& image, const std::vector<std::string>& args) {
  TempDir dir;
  ToolInvocation invocation{.args = {"--nvmem", dir.write_file("fuses.bin", image_bytes(image))}};
  invocation.args.insert(invocation.args.end(), args.begin(), args.end());
  return run_tool(invocation);
}

std::vector<std::string> joined(std::vector<std::string> words,
                                const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

TEST(EndToEndLayouts, ImageBInEveryLayout) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::string& object = kImageBJsonObject;
  const std::string& array = kImageBJsonArray;
  const Case cases[] = {
      {{}, kImageBText},
      {{"--plain"}, kImageBPlain},
      {{"--json"}, object},
      {{"--json", "--plain"}, array},
      {{"--plain", "--json"}, array},
      {{"--plain", "--plain"}, kImageBPlain},
      {{"--json", "--json"}, object},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    expect_outcome(run_on(image_b(), c.args), report(c.out));
  }
}

TEST(EndToEndLayouts, EveryImageInEveryLayout) {
  struct Case {
    const char* name;
    FuseImage image;
    const FieldValues& values;
  };
  const Case cases[] = {
      {"image A", image_a(), kValuesA},
      {"image B", image_b(), kValuesB},
      {"image C", image_c(), kValuesC},
      {"image D", image_d(), kValuesD},
  };
  for (const Case& c : cases) {
    for (const Layout layout : kLayouts) {
      SCOPED_TRACE(std::string(c.name) + ", " + layout_name(layout));
      expect_outcome(run_on(c.image, layout_flags(layout)), report(render(all(c.values), layout)));
    }
  }
}

TEST(EndToEndLayouts, SelectedEntriesInEveryLayout) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"hw_variant"}, "hw_variant: 0007\n"},
      {{"hw_variant", "--plain"}, "0007\n"},
      {{"hw_variant", "--json"}, "{\n  \"hw_variant\": \"0007\"\n}\n"},
      {{"hw_variant", "--json", "--plain"}, "[\n  \"0007\"\n]\n"},
      {{"cpu_id", "cpu_id"}, "cpu_id: 0000000112345678\ncpu_id: 0000000112345678\n"},
      {{"cpu_id", "cpu_id", "--plain"}, "0000000112345678\n0000000112345678\n"},
      {{"cpu_id", "cpu_id", "--json"},
       "{\n  \"cpu_id\": \"0000000112345678\",\n  \"cpu_id\": \"0000000112345678\"\n}\n"},
      {{"cpu_id", "cpu_id", "--json", "--plain"},
       "[\n  \"0000000112345678\",\n  \"0000000112345678\"\n]\n"},
      {{"mac_addr", "cpu_id"}, "mac_addr: 00:12:34:56:78:9a\ncpu_id: 0000000112345678\n"},
      {{"mac_addr", "cpu_id", "--plain"}, "00:12:34:56:78:9a\n0000000112345678\n"},
      {{"mac_addr", "cpu_id", "--json"},
       "{\n  \"mac_addr\": \"00:12:34:56:78:9a\",\n  \"cpu_id\": \"0000000112345678\"\n}\n"},
      {{"mac_addr", "cpu_id", "--json", "--plain"},
       "[\n  \"00:12:34:56:78:9a\",\n  \"0000000112345678\"\n]\n"},
      {{"--json", "serial_num", "--plain", "reg_id"},
       "[\n  \"0000012345\",\n  \"00000000ffffffff\"\n]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    expect_outcome(run_on(image_b(), c.args), report(c.out));
  }
}

// Large enough that the text layouts take many output blocks and the JSON
// text many buffer growths.
TEST(EndToEndLayouts, TwentyThousandSelectors) {
  constexpr std::size_t kCount = 20000;
  const std::vector<Entry> five = all(kValuesA);
  std::vector<std::string> selectors;
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < kCount; ++i) {
    const Entry& entry = five[i % five.size()];
    selectors.push_back(entry.key);
    entries.push_back(entry);
  }
  for (const Layout layout : kLayouts) {
    SCOPED_TRACE(layout_name(layout));
    expect_outcome(run_on(image_a(), joined(selectors, layout_flags(layout))),
                   report(render(entries, layout)));
  }
}

}  // namespace
}  // namespace tarn::testing
