// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e_expected.h"
#include "fuse_images.h"
#include "temp_dir.h"
#include "tool_process.h"

namespace tarn::testing {
namespace {

// Gives whole command lines to run_tool, in a working directory full of fuse images, and checks
// standard output, standard error and exit status together. The fixture writes the images, each
// test lists its cases, and run_cases runs them one after another against the same directory.
// Since the images hold different values, the printed report reveals which path the tool settled
// on.
constexpr const char* kBelowRoot = "sys/bus/nvmem/devices/imx-ocotp0/nvmem";

struct Case {
  std::string name;
  std::vector<std::string> args;
  // No value means the variable is unset, which leads to the system file; an empty string is a set
  // but empty root, which leads to a path relative to the working directory.
  std::optional<std::string> rootfs_base;
  Expected want;
  // Comes last with a default so that only cases about the program's name need to give it.
  std::string argv0 = "tarn-info";
};

// A working directory holding a different image at every place the command
// line can lead to, so the report shows which file was read.
class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() {
    dir_.write_file(std::string("root/") + kBelowRoot, image_bytes(image_a()));
    // Lies directly below the working directory, where an empty ROOTFS_BASE leads.
    dir_.write_file(kBelowRoot, image_bytes(image_all_burnt()));
    dir_.write_file(std::string("image/") + kBelowRoot, image_bytes(image_unburnt()));
    // The directory name has two letters encoded as two bytes each. The escape \xb6 ends before
    // the "t" because that is not a hexadecimal digit.
    dir_.write_file(std::string("r\xc3\xb6\xc3\xb6t/") + kBelowRoot,
                    image_bytes(image_b_with_serial(8)));
    dir_.write_file("fuses.bin", image_bytes(image_b()));
    // This name and the next are also words the parser knows, so one argument can be both the path
    // and an option or selector. Serial number 7 tells this image from fuses.bin.
    dir_.write_file("--json", image_bytes(image_b_with_serial(7)));
    dir_.write_file("cpu_id", image_bytes(image_all_burnt()));
  }

  std::string path(const std::string& relative) const { return dir_.path() + "/" + relative; }

  void run_cases(const std::vector<Case>& cases) const {
    for (const Case& c : cases) {
      // Names the case in any failure, since all cases of a test share the lines below.
      SCOPED_TRACE(c.name);
      expect_outcome(run_tool({.argv0 = c.argv0,
                               .args = c.args,
                               .rootfs_base = c.rootfs_base,
                               .working_directory = dir_.path()}),
                     c.want);
    }
  }

  TempDir dir_;
};

TEST_F(CommandLineTest, RootfsBaseChoosesTheImage) {
  const std::string root = path("root");
  // An empty root gets no slash in front of the relative path. In the last case the root is the
  // relative "nowhere", yet the error line is expected to name the file by its full path below the
  // working directory.
  run_cases({
      {"absolute", {}, root, report(kReportsA.text)},
      {"absolute with a trailing slash", {}, root + "/", report(kReportsA.text)},
      {"empty: relative to the working directory", {}, "", report(kReportsAllBurnt.text)},
      {"relative", {}, "image", report(kReportsUnburnt.text)},
      {"relative with a trailing slash", {}, "image/", report(kReportsUnburnt.text)},
      {"relative through ./", {}, "./image", report(kReportsUnburnt.text)},
      {"not ASCII but UTF-8",
       {},
       path("r\xc3\xb6\xc3\xb6t"),
       report(reports_b_with_serial("0000000008").text)},
      {"absolute, no image there",
       {},
       path("nowhere"),
       diagnostic(not_found_line(path("nowhere/") + kBelowRoot))},
      {"relative, no image there",
       {},
       "nowhere",
       diagnostic(not_found_line(path("nowhere/") + kBelowRoot))},
  });
}

// ROOTFS_BASE unset, or not UTF-8 and so ignored, leads to the board's own
// file, which this machine does not have.
TEST_F(CommandLineTest, WithoutUsableRootfsBaseTheSystemFileIsRead) {
  // On a machine that has this file the tool would read it, and the not-found message expected
  // below would not appear.
  if (access(kSysNvmemPath, F_OK) == 0) {
    GTEST_SKIP() << kSysNvmemPath << " exists on this machine, so it cannot be missing";
  }
  const Expected missing = diagnostic(
      "NVMem(ReadFile(Custom { kind: NotFound, error: \"No such file or directory (os error 2) "
      "occurred with path `/sys/bus/nvmem/devices/imx-ocotp0/nvmem`\" }))\n");
  // The message is written out once by hand and compared with not_found_line, so that the helper
  // other cases rely on is itself checked.
  EXPECT_EQ(missing.err, not_found_line(kSysNvmemPath));
  // A bad byte discards the whole value: the directory "root" holds an image, but "root" followed
  // by \xff leads to the system file and not to that image. The last value is a lead byte without
  // the byte that must follow it.
  run_cases({
      {"unset", {}, std::nullopt, missing},
      {"one byte that is never UTF-8", {}, "\xff", missing},
      {"a real directory with a stray byte", {}, path("root") + "\xff", missing},
      {"a UTF-16 surrogate", {}, "\xed\xa0\x80", missing},
      {"a sequence cut short", {}, "\xc3", missing},
  });
}

TEST_F(CommandLineTest, NvmemOptionNamesTheImage) {
  const std::string a = path("root/") + kBelowRoot;
  // Each --nvmem overwrites the path before it, so the last one wins. With "--nvmem --json" the
  // file named --json is read, and the same word, scanned again, turns on JSON output; "cpu_id"
  // likewise names the file and limits the report to one field.
  run_cases({
      {"relative", {"--nvmem", "fuses.bin"}, std::nullopt, report(kReportsB.text)},
      {"absolute", {"--nvmem", path("fuses.bin")}, std::nullopt, report(kReportsB.text)},
      {"over ROOTFS_BASE", {"--nvmem", "fuses.bin"}, path("root"), report(kReportsB.text)},
      {"the last of two",
       {"--nvmem", a, "--nvmem", "fuses.bin"},
       std::nullopt,
       report(kReportsB.text)},
      {"the last of two, swapped",
       {"--nvmem", "fuses.bin", "--nvmem", a},
       std::nullopt,
       report(kReportsA.text)},
      {"a path that is also an option",
       {"--nvmem", "--json"},
       std::nullopt,
       report(reports_b_with_serial("0000000007").json_object)},
      {"a path that is also a selector",
       {"--nvmem", "cpu_id"},
       std::nullopt,
       report("cpu_id: ffffffffffffffff\n")},
  });
}

TEST_F(CommandLineTest, SelectorsAndTheProgramName) {
  const std::vector<std::string> image = {"--nvmem", "fuses.bin"};
  // Puts the image option first and the words under test after it, so none of them can be taken as
  // the path. The list is passed by value, so the caller's copy is untouched.
  auto with_image = [&](std::vector<std::string> words) {
    words.insert(words.begin(), image.begin(), image.end());
    return words;
  };
  const std::string all = kReportsB.text;
  const std::string cpu_id = "cpu_id: 0000000112345678\n";
  const std::string mac_addr = "mac_addr: 00:12:34:56:78:9a\n";
  // The program's name is scanned first, so its cpu_id line comes before mac_addr. With a
  // directory in front it is no longer a whole-word match, nothing is selected, and all five
  // fields are printed.
  std::vector<Case> cases = {
      {"program name is a selector", image, std::nullopt, report(cpu_id), "cpu_id"},
      {"program name with a directory", image, std::nullopt, report(all), "/usr/bin/cpu_id"},
      {"program name and a selector", with_image({"mac_addr"}), std::nullopt,
       report(cpu_id + mac_addr), "cpu_id"},
      {"two selectors in command-line order", with_image({"mac_addr", "cpu_id"}), std::nullopt,
       report(mac_addr + cpu_id)},
      {"a repeated selector", with_image({"cpu_id", "cpu_id"}), std::nullopt,
       report(cpu_id + cpu_id)},
      {"selectors around the option",
       {"serial_num", "--nvmem", "fuses.bin", "hw_variant"},
       std::nullopt,
       report("serial_num: 0000012345\nhw_variant: 0007\n")},
  };
  // Words that only resemble options or selectors change nothing.
  for (const char* word : {"CPU_ID", "--json=1", "--js", "cpu", "cpu_id ", "-j", "--PLAIN", "json",
                           "--", "-", "", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    // The empty word and the characters of two, three and four bytes are valid UTF-8, so they pass
    // the encoding check and are then ignored instead of refused.
    cases.push_back({std::string("ignored word \"") + word + "\"", with_image({word}), std::nullopt,
                     report(all)});
  }
  run_cases(cases);
}

TEST_F(CommandLineTest, UsageErrors) {
  const Expected no_path = {"", "--nvmem needs a path\n", 2};
  // Position 0 is the program's name, so the first entry of a case's argument list is position 1.
  auto not_utf8 = [](int position) {
    return Expected{"", "argument " + std::to_string(position) + " is not valid UTF-8\n", 2};
  };
  // The scan stops at the first error, so a bad word before a trailing --nvmem is the one
  // reported. In "--nvmem --nvmem" the first takes the second as its path, and the second then
  // fails for being last. The bytes \xc0\xaf are a two-byte form of "/", which UTF-8 forbids, and
  // \xf4\x90\x80\x80 would be U+110000, one past the highest code point.
  run_cases({
      {"--nvmem alone", {"--nvmem"}, std::nullopt, no_path},
      {"--nvmem last", {"--json", "cpu_id", "--nvmem"}, std::nullopt, no_path},
      {"--nvmem last after a path", {"--nvmem", "fuses.bin", "--nvmem"}, std::nullopt, no_path},
      {"--nvmem taken as the path, then last", {"--nvmem", "--nvmem"}, std::nullopt, no_path},
      {"--nvmem last over a usable ROOTFS_BASE", {"--nvmem"}, path("root"), no_path},
      {"stray byte", {"\xff"}, std::nullopt, not_utf8(1)},
      {"third argument", {"--json", "cpu_id", "a\xc3"}, std::nullopt, not_utf8(3)},
      {"the path itself", {"--nvmem", "fuses\xfe.bin"}, std::nullopt, not_utf8(2)},
      {"overlong slash", {"--nvmem", "fuses.bin", "\xc0\xaf"}, std::nullopt, not_utf8(3)},
      {"surrogate", {"\xed\xa0\x80"}, std::nullopt, not_utf8(1)},
      {"past U+10FFFF", {"cpu_id", "\xf4\x90\x80\x80"}, std::nullopt, not_utf8(2)},
      {"first of two bad ones", {"ok", "\x80", "\xff"}, std::nullopt, not_utf8(2)},
      {"before a trailing --nvmem", {"\xfe", "--nvmem"}, std::nullopt, not_utf8(1)},
      {"a later one before a trailing --nvmem",
       {"--json", "x\xff", "--nvmem"},
       std::nullopt,
       not_utf8(2)},
      {"program name", {"--nvmem", "fuses.bin"}, std::nullopt, not_utf8(0), "tarn\xff"},
  });
}

}  // namespace
}  // namespace tarn::testing
