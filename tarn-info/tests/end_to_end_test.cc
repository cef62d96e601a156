// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "e2e_expected.h"
#include "fuse_images.h"
#include "temp_dir.h"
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
    const Reports& reports;
  };
  const Case cases[] = {
      {"image A", image_a(), kReportsA},
      {"image B", image_b(), kReportsB},
      {"all burnt", image_all_burnt(), kReportsAllBurnt},
      {"unburnt", image_unburnt(), kReportsUnburnt},
  };
  for (const Case& c : cases) {
    for (const Layout layout : kLayouts) {
      SCOPED_TRACE(std::string(c.name) + ", " + layout_name(layout));
      expect_outcome(run_on(c.image, layout_flags(layout)), report(c.reports.in(layout)));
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

// `five`, the report of all five fields in `layout`, as the tool prints it
// when the five selectors are given `times` over: the text layouts repeat
// their lines, the JSON texts hold the entries `times` over in one frame.
std::string five_fields_times(const std::string& five, Layout layout, std::size_t times) {
  std::string out;
  if (layout == Layout::Text || layout == Layout::Plain) {
    for (std::size_t i = 0; i < times; ++i) out += five;
    return out;
  }
  // The frame is the opening bracket and its line end, then the closing
  // line end, bracket and line end; the entries sit between.
  const std::string entries = five.substr(2, five.size() - 5);
  out = five.substr(0, 2);
  for (std::size_t i = 0; i < times; ++i) out += (i == 0 ? "" : ",\n") + entries;
  return out + five.substr(five.size() - 3);
}

// Large enough that the text layouts take many output blocks and the JSON
// text many buffer growths.
TEST(EndToEndLayouts, TwentyThousandSelectors) {
  constexpr std::size_t kTimes = 4000;
  const std::vector<std::string> five = {"cpu_id", "reg_id", "hw_variant", "serial_num",
                                         "mac_addr"};
  std::vector<std::string> selectors;
  for (std::size_t i = 0; i < kTimes; ++i)
    selectors.insert(selectors.end(), five.begin(), five.end());
  for (const Layout layout : kLayouts) {
    SCOPED_TRACE(layout_name(layout));
    expect_outcome(run_on(image_a(), joined(selectors, layout_flags(layout))),
                   report(five_fields_times(kReportsA.in(layout), layout, kTimes)));
  }
}

}  // namespace
}  // namespace tarn::testing
