// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A fault on every system call of machine-id-setup's path, one at a time:
// the board ends with this board's own ID bound, or with nothing bound,
// nothing left in /run but the mark that it ran, and one line saying what
// failed; never with another ID (a missing reader once gave every board the
// HMAC of nothing), never with a descriptor left open. An interrupted call
// is repeated and the ID bound as without it.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "boot_fixture.h"
#include "fake_sys_calls.h"
#include "machine_id_setup.h"

namespace tarn::boot {
namespace {

using tarn::boot::testing::BootFixture;
using tarn::boot::testing::sample_id;

struct Scenario {
  const char* name;
  std::function<void(const BootFixture&)> prepare;
  std::string key;  // the ID's key; empty: the project's
};

const std::string kKey = "a site key of the board's own\n";

const Scenario kScenarios[] = {
    {"the project's key", [](const BootFixture&) {}, ""},
    {"a site key behind an absolute link",
     [](const BootFixture& b) { b.set_linked_site_key(kKey); }, kKey},
    {"a copied card, with settings",
     [](const BootFixture& b) {
       b.write("root/etc/machine-id", "6a47061a89e84585a2eccb29550df35e\n");
       b.write("root/etc/default/tarn-info", "TARN_OMIT_FIELDS=mac_addr\n");
     },
     ""},
};

struct Ran {
  SetupOutcome outcome;
  std::string log;
  std::vector<std::string> calls;
  std::size_t open;
};

Ran run(const BootFixture& board, int fail_at, int error) {
  tarn::testing::FakeSysCalls sys;
  sys.fail_call(fail_at, error);
  const testing::SetupRun ran = testing::run_setup(sys, board, nullptr);
  return {ran.outcome, ran.log, sys.calls(), sys.open_descriptors().size()};
}

TEST(MachineIdSetupFaults, EveryCallFailingInTurn) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    const std::string want = sample_id(scenario.key);
    std::vector<std::string> names;
    {
      BootFixture board;
      scenario.prepare(board);
      const Ran clean = run(board, -1, 0);
      ASSERT_EQ(clean.outcome, SetupOutcome::bound) << clean.log;
      names = clean.calls;
    }
    ASSERT_GT(names.size(), 10U);
    testing::for_each_fault(names, [&](int at, int error) {
      BootFixture board;
      scenario.prepare(board);
      const std::string before = board.etc_id();
      const Ran ran = run(board, at, error);
      EXPECT_EQ(ran.open, 0U);
      if (ran.outcome == SetupOutcome::bound) {
        EXPECT_EQ(board.etc_id(), want);
        EXPECT_TRUE(board.bound());
      } else {
        EXPECT_FALSE(board.bound());
        EXPECT_EQ(board.etc_id(), before);
        // Nothing but the mark that the run happened, when it could be made.
        const std::vector<std::string> names_left = board.run_names();
        EXPECT_TRUE(names_left.empty() || names_left == std::vector<std::string>{kRanMark});
        // One line, saying the ID is left to the init system.
        EXPECT_EQ(std::count(ran.log.begin(), ran.log.end(), '\n'), 1) << ran.log;
        EXPECT_NE(ran.log.find("; the machine ID is left to the init system\n"), std::string::npos)
            << ran.log;
      }
      // Only a failed unlink of a stale file or a failed close may pass unnoticed; an
      // interrupted call never costs the ID.
      if (error == EINTR) EXPECT_EQ(ran.outcome, SetupOutcome::bound) << ran.log;
    });
  }
}

}  // namespace
}  // namespace tarn::boot
