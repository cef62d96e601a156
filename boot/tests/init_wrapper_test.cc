// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The init wrapper reaches an init: the real one with its arguments, else
// the kernel's order with a line saying so, skipping an init that is this
// very program; and it mounts what the kernel left unmounted.
#include "init_wrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_sys_calls.h"

namespace tarn::boot {
namespace {

constexpr int kLogFd = 1000;

TEST(InitWrapper, TriesTheKernelsOrderWithALineForEachFallback) {
  tarn::testing::FakeSysCalls sys;
  tarn::testing::FakeSysCalls log_sys;
  log_sys.capture(kLogFd);
  BootLog log(log_sys, kLogFd, "tarn-info-init");
  char name[] = "/usr/lib/tarn-info/init";
  char quiet[] = "quiet";
  char* const arguments[] = {name, quiet};
  InitRequest request;
  request.arguments = arguments;
  request.environment = nullptr;
  request.inits = kKernelInits;
  request.wait_for_ever = false;
  run_init(sys, request, log);
  EXPECT_EQ(sys.executed(),
            (std::vector<std::string>{"/sbin/init", "/etc/init", "/bin/init", "/bin/sh"}));
  const std::string gone = "No such file or directory (os error 2)";
  EXPECT_EQ(log_sys.captured(kLogFd),
            "tarn-info-init: cannot run /sbin/init: " + gone + "; running /etc/init instead\n" +
                "tarn-info-init: cannot run /sbin/init: " + gone + ", /etc/init: " + gone +
                "; running /bin/init instead\n" + "tarn-info-init: cannot run /sbin/init: " + gone +
                ", /etc/init: " + gone + ", /bin/init: " + gone + "; running /bin/sh instead\n" +
                "tarn-info-init: cannot run any init (/sbin/init: " + gone + ", /etc/init: " +
                gone + ", /bin/init: " + gone + ", /bin/sh: " + gone + "); waiting\n");
}

TEST(InitWrapper, SkipsAnInitThatIsThisProgram) {
  tarn::testing::FakeSysCalls sys;
  tarn::testing::FakeSysCalls log_sys;
  log_sys.capture(kLogFd);
  BootLog log(log_sys, kLogFd, "tarn-info-init");
  char name[] = "init";
  char* const arguments[] = {name};
  // /proc/self/exe: this test binary, as an init linked to the wrapper would be.
  const char* const inits[] = {"/proc/self/exe", "/bin/sh"};
  InitRequest request;
  request.arguments = arguments;
  request.environment = nullptr;
  request.inits = inits;
  request.wait_for_ever = false;
  run_init(sys, request, log);
  EXPECT_EQ(sys.executed(), std::vector<std::string>{"/bin/sh"});
  EXPECT_EQ(log_sys.captured(kLogFd).substr(0, 82),
            "tarn-info-init: cannot run /proc/self/exe (this wrapper); running /bin/sh instead\n");
}

}  // namespace
}  // namespace tarn::boot
