// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The init wrapper mounts what the kernel left unmounted, with the
// kernel's own mounts in a namespace of the test's own, and nothing twice.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "boot_fixture.h"
#include "fake_sys_calls.h"
#include "init_wrapper.h"

namespace tarn::boot {
namespace {

constexpr int kLogFd = 1000;

TEST(InitWrapper, MountsWhatTheKernelLeftUnmounted) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  testing::BootFixture board;
  board.remove("proc");
  board.remove("sys");
  const std::string proc = board.path("proc"), sys_dir = board.path("sys");
  board.write("proc/.keep", "");
  board.write("sys/.keep", "");
  board.write("dev/null", "");  // no devtmpfs here: it is the host's own
  InitRequest request;
  request.paths = board.paths();
  request.root = board.path("");
  request.dev = board.path("dev");
  tarn::testing::FakeSysCalls log_sys;
  log_sys.capture(kLogFd);
  BootLog log(log_sys, kLogFd, "tarn-info-init");
  mount_what_is_missing(real_sys_calls(), request, log);
  EXPECT_EQ(log_sys.captured(kLogFd), "");
  struct stat status {};
  EXPECT_EQ(::stat((proc + "/self").c_str(), &status), 0);
  EXPECT_EQ(::stat((sys_dir + "/kernel").c_str(), &status), 0);
  std::ifstream info("/proc/self/mountinfo");
  std::string all((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find(" " + board.path("run") + " "), std::string::npos);
  // Once mounted, nothing is mounted again.
  tarn::testing::FakeSysCalls again;
  mount_what_is_missing(again, request, log);
  EXPECT_EQ(std::count(again.calls().begin(), again.calls().end(), "mount"), 0);
  for (const std::string& at : {proc, sys_dir, board.path("run")})
    ::umount2(at.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tarn::boot
