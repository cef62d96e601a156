// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// TARN_FUSE_WAIT: the values taken and those refused, in one line, with the
// default kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fake_sys_calls.h"
#include "fuse_device.h"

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

}  // namespace
}  // namespace tarn::boot
