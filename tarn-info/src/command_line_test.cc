// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "tarn-info/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

// Feeds word lists and a raw root string to parse_command_line and compares the options, or the
// error's message, with tables of expected results. The parse helper stands between the tables and
// the parser, with an unset root unless a case gives one. The last test checks how
// effective_fields turns the parsed selection into the fields to decode.
constexpr const char* kDefaultPath = "/sys/bus/nvmem/devices/imx-ocotp0/nvmem";

// The argument vector dies on return, but the result does not refer to it: RunOptions holds the
// path as a std::string and the fields as values.
Result<RunOptions, UsageError> parse(std::vector<const char*> arguments,
                                     const char* rootfs_base = nullptr) {
  return parse_command_line(arguments, rootfs_base);
}

// ROOTFS_BASE decides where the nvmem file is looked for when --nvmem is not
// given.
TEST(ParseCommandLine, PutsTheDefaultPathExactlyOneSlashBelowAValidRoot) {
  // A slash is added only after a root that is not empty and does not already end in one. So ""
  // gives a path relative to the working directory, and "//a/../b//" is kept as written, neither
  // shortened nor resolved.
  const std::pair<const char*, const char*> cases[] = {
      {nullptr, kDefaultPath},
      {"/", kDefaultPath},
      {"/mnt/target", "/mnt/target/sys/bus/nvmem/devices/imx-ocotp0/nvmem"},
      {"/mnt/target/", "/mnt/target/sys/bus/nvmem/devices/imx-ocotp0/nvmem"},
      {"", "sys/bus/nvmem/devices/imx-ocotp0/nvmem"},
      {"image", "image/sys/bus/nvmem/devices/imx-ocotp0/nvmem"},
      {"//a/../b//", "//a/../b//sys/bus/nvmem/devices/imx-ocotp0/nvmem"},
      {" spaced ", " spaced /sys/bus/nvmem/devices/imx-ocotp0/nvmem"},
      {"/mnt/\xff", kDefaultPath},  // not UTF-8: the root falls back to "/"
      {"/mnt/\xc3\xa9", "/mnt/\xc3\xa9/sys/bus/nvmem/devices/imx-ocotp0/nvmem"},
  };
  for (const auto& [root, path] : cases) {
    auto options = parse({"tarn-info"}, root);
    ASSERT_TRUE(options.ok());
    // A null pointer must not be streamed as a C string, so the unset root is spelled out.
    EXPECT_EQ(options.value().nvmem_path, path) << (root ? root : "(unset)");
  }
}

TEST(ParseCommandLine, ScansEveryArgumentAsAWholeWord) {
  struct Case {
    std::vector<const char*> arguments;
    std::vector<Field> fields;
    bool json;
    bool values_only;
  };
  // The program's name counts as a word, so "cpu_id" in first place selects a field, while
  // "/usr/bin/cpu_id" matches nothing because words are compared whole. Case, a trailing space or
  // an added "=1" also prevents a match.
  const Case cases[] = {
      {{"tarn-info"}, {}, false, false},
      {{"tarn-info", "--json"}, {}, true, false},
      {{"tarn-info", "--plain", "--json", "--plain"}, {}, true, true},
      {{"tarn-info", "mac_addr", "cpu_id", "cpu_id"},
       {Field::mac_addr, Field::cpu_id, Field::cpu_id},
       false,
       false},
      {{"cpu_id", "serial_num"}, {Field::cpu_id, Field::serial_num}, false, false},
      {{"/usr/bin/cpu_id", "CPU_ID", "--json=1", "--js", "cpu", "cpu_id ", "-", "--"},
       {},
       false,
       false},
      {{"tarn-info", "hw_variant", "reg_id", "--JSON"},
       {Field::hw_variant, Field::reg_id},
       false,
       false},
  };
  for (const Case& c : cases) {
    auto options = parse(c.arguments);
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options.value().selected_fields, c.fields);
    EXPECT_EQ(options.value().json, c.json);
    EXPECT_EQ(options.value().values_only, c.values_only);
    // No case here has --nvmem, so the path must stay at its default whatever the other words are.
    EXPECT_EQ(options.value().nvmem_path, kDefaultPath);
  }
}

TEST(ParseCommandLine, NvmemTakesTheNextArgumentWhichIsStillScanned) {
  struct Case {
    std::vector<const char*> arguments;
    const char* path;
    std::vector<Field> fields;
    bool json;
  };
  // With "--nvmem --nvmem x" the first option takes the second as its path; the second is then
  // scanned as an option itself and replaces that path with "x".
  const Case cases[] = {
      {{"t", "--nvmem", "fuses.bin"}, "fuses.bin", {}, false},
      {{"t", "--nvmem", "a", "--nvmem", "b"}, "b", {}, false},
      {{"t", "--nvmem", "--json"}, "--json", {}, true},
      {{"t", "--nvmem", "cpu_id"}, "cpu_id", {Field::cpu_id}, false},
      {{"t", "--nvmem", "--nvmem", "x"}, "x", {}, false},
      {{"t", "--nvmem", ""}, "", {}, false},
  };
  for (const Case& c : cases) {
    // A usable root is given so that a path from --nvmem is seen to replace a default that was
    // really built.
    auto options = parse(c.arguments, "/mnt/ignored");
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options.value().nvmem_path, c.path);
    EXPECT_EQ(options.value().selected_fields, c.fields);
    EXPECT_EQ(options.value().json, c.json);
  }
}

TEST(ParseCommandLine, RefusesWhatItCannotTakeAtFaceValue) {
  struct Case {
    std::vector<const char*> arguments;
    const char* message;
  };
  // The position counts from the program's name. In the last case --nvmem at 1 has already taken
  // the bad word as its path, and the error comes only when the scan reaches that word at 2.
  const Case cases[] = {
      {{"t", "--nvmem"}, "--nvmem needs a path"},
      {{"t", "cpu_id", "--nvmem", "x", "--nvmem"}, "--nvmem needs a path"},
      {{"t", "cpu_id", "\xff"}, "argument 2 is not valid UTF-8"},
      {{"\xc3", "cpu_id"}, "argument 0 is not valid UTF-8"},
      {{"t", "\xed\xa0\x80", "--nvmem"}, "argument 1 is not valid UTF-8"},
      {{"t", "--nvmem", "bad\xfe"}, "argument 2 is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    auto options = parse(c.arguments);
    ASSERT_FALSE(options.ok());
    EXPECT_EQ(options.error().message(), c.message);
  }
}

TEST(EffectiveFields, SelectedFieldsOrAllFiveInTheDefaultOrder) {
  RunOptions options;
  // The two calls yield one valid range because, with nothing selected, both spans view
  // kDefaultFields.
  const std::vector<Field> all(effective_fields(options).begin(), effective_fields(options).end());
  EXPECT_EQ(all, (std::vector<Field>{Field::cpu_id, Field::reg_id, Field::hw_variant,
                                     Field::serial_num, Field::mac_addr}));
  options.selected_fields = {Field::reg_id, Field::reg_id};
  // This span views the vector inside options, so it must not be used after that vector is changed
  // or destroyed. It is copied into a vector because spans have no equality operator.
  const auto selected = effective_fields(options);
  EXPECT_EQ(std::vector<Field>(selected.begin(), selected.end()), options.selected_fields);
}

}  // namespace
}  // namespace tarn
