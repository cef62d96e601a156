// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// TARN_FUSE_WAIT: the values taken and those refused, in one line, with the
// default kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "boot_io.h"
#include "fake_sys_calls.h"
#include "fuse_device.h"
#include "temp_dir.h"

namespace tarn::boot {
namespace {

constexpr int kLogFd = 1000;  // captured, never written

TEST(FuseWait, Settings) {
  struct Case {
    const char* text;
    std::int64_t ms;  // -1: refused
  };
  const Case cases[] = {{"5", 5000},  {"0", 0},     {"1.5", 1500}, {"0.25", 250},  {"60", 60000},
                        {"0.001", 1}, {"61", -1},   {"60.5", -1},  {"abc", -1},    {"", -1},
                        {"-1", -1},   {"1.", -1},   {".5", -1},    {"1.2345", -1}, {"5 ", -1},
                        {"1e3", -1},  {"0x10", -1}, {"9999", -1}};
  for (const Case& c : cases) {
    const std::optional<std::int64_t> got = parse_fuse_wait(c.text);
    EXPECT_EQ(got.value_or(-1), c.ms) << '"' << c.text << '"';
  }
  tarn::testing::FakeSysCalls log_sys;
  log_sys.capture(kLogFd);
  BootLog log(log_sys, kLogFd, "machine-id-setup");
  EXPECT_EQ(fuse_wait_bound("1.5.", log), 5000);
  EXPECT_EQ(
      log_sys.captured(kLogFd),
      "machine-id-setup: TARN_FUSE_WAIT=1.5. is not a number of seconds from 0 to 60 (such as 5 "
      "or 1.5); waiting at most the default 5 s\n");
}

// wait-for-fuses, under the real init, reads the setting from the kernel
// command line itself: the last word that names it, whole.
TEST(FuseWait, SettingFromTheKernelCommandLine) {
  struct Case {
    const char* line;
    const char* value;  // nullptr: none
  };
  const Case cases[] = {
      {"console=ttymxc1 root=LABEL=board-root ro TARN_FUSE_WAIT=2\n", "2"},
      {"TARN_FUSE_WAIT=1.5 quiet", "1.5"},
      {"TARN_FUSE_WAIT=1 TARN_FUSE_WAIT=7", "7"},
      {"TARN_FUSE_WAIT=abc", "abc"},
      {"TARN_FUSE_WAIT=", ""},
      {"XTARN_FUSE_WAIT=3 TARN_FUSE_WAITS=4 TARN_FUSE_WAIT", nullptr},
      {"init=/usr/lib/tarn-info/init\ttarn_fuse_wait=3", nullptr},
      {"", nullptr},
  };
  tarn::testing::TempDir dir;
  for (const Case& c : cases) {
    dir.write_file("cmdline", c.line);
    const std::optional<std::string> got =
        command_line_setting(real_sys_calls(), dir.path() + "/cmdline", "TARN_FUSE_WAIT");
    EXPECT_EQ(got.has_value(), c.value != nullptr) << '"' << c.line << '"';
    if (got && c.value != nullptr) EXPECT_EQ(*got, c.value) << '"' << c.line << '"';
  }
  EXPECT_FALSE(command_line_setting(real_sys_calls(), dir.path() + "/none", "TARN_FUSE_WAIT"));
}

}  // namespace
}  // namespace tarn::boot
