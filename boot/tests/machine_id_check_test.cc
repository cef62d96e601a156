// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// machine-id-check under the real init: one line when no machine-id-setup
// ran this boot (no mark in /run) and the machine ID is not this board's
// derived one though it could be; silent otherwise. It never binds or
// writes anything, with a fault on any of its calls too.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "boot_fixture.h"
#include "fake_sys_calls.h"
#include "fuse_banks.h"
#include "machine_id_setup.h"

namespace tarn::boot {
namespace {

using tarn::boot::testing::BootFixture;
using tarn::boot::testing::sample_id;
namespace banks = tarn::testing::banks;

// systemd's random ID of the boot, as the real init leaves it.
const std::string kRandomId = "6a47061a89e84585a2eccb29550df35e\n";
const std::string kKey = "a site key\n";
const std::string kLine =
    "machine-id-check: the machine ID was not derived from the board's cpu_id: no tarn-info "
    "machine-id-setup ran this boot (RUN/tarn-info.machine-id-setup is missing); give the "
    "initramfs tarn-info's hook (update-initramfs -u) or boot with init=/usr/lib/tarn-info/init\n";

struct Case {
  const char* name;
  std::function<void(const BootFixture&)> prepare;
  bool says;
};

const Case kCases[] = {
    {"nothing ran, systemd's random ID", [](const BootFixture&) {}, true},
    {"nothing ran, a site key behind an absolute link",
     [](const BootFixture& b) { b.set_linked_site_key(kKey); }, true},
    {"nothing ran, an ID committed by another board",
     [](const BootFixture& b) { b.write("root/etc/machine-id", sample_id(kKey)); }, true},
    {"machine-id-setup ran (its mark)",
     [](const BootFixture& b) { b.write(std::string("run/") + kRanMark, "", 0444); }, false},
    {"the root holds this board's derived ID",
     [](const BootFixture& b) { b.write("root/etc/machine-id", sample_id()); }, false},
    {"an ID set on purpose, which machine-id-setup keeps",
     [](const BootFixture& b) {
       b.write("root/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
     },
     false},
    {"a blank bank", [](const BootFixture& b) { b.set_bank(banks::kUnburnt); }, false},
    {"a read-locked cpu_id", [](const BootFixture& b) { b.set_bank(banks::kSampleOneWordLocked); },
     false},
    {"no fuse file and no OCOTP node", [](const BootFixture& b) { b.remove("sys/bus"); }, false},
    {"TARN_OMIT_FIELDS=cpu_id",
     [](const BootFixture& b) {
       b.write("root/etc/default/tarn-info", "TARN_OMIT_FIELDS=cpu_id\n");
     },
     false},
    {"cpu_id not the chip's own",
     [](const BootFixture& b) { b.write("sys/devices/soc0/soc_id", "i.MX8QXP\n"); }, false},
};

void prepare(const BootFixture& board, const Case& c) {
  board.write("root/etc/machine-id", kRandomId, 0444);
  c.prepare(board);
}

std::string with_run(std::string text, const BootFixture& board) {
  const std::size_t at = text.find("RUN/");
  if (at != std::string::npos) text.replace(at, 3, board.path("run"));
  return text;
}

TEST(MachineIdCheck, EachStateOfTheBoard) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BootFixture board;
    prepare(board, c);
    const std::string before = board.etc_id();
    const std::vector<std::string> run_before = board.run_names();
    const testing::SetupRun ran = testing::run_check(real_sys_calls(), board);
    EXPECT_EQ(ran.log, c.says ? with_run(kLine, board) : "");
    EXPECT_EQ(ran.outcome, SetupOutcome::left);
    // Never changes the ID, never leaves a mark of its own.
    EXPECT_FALSE(board.bound());
    EXPECT_EQ(board.etc_id(), before);
    EXPECT_EQ(board.run_names(), run_before);
  }
}

TEST(MachineIdCheck, SilentAfterMachineIdSetupRanWhateverItsOutcome) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  // The ID bound; and nothing done in the initramfs, left to the wrapper
  // of init=, which leaves systemd's ID where the wrapper did not run: the
  // mark alone keeps the check silent then.
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "deferred to the wrapper" : "bound");
    BootFixture board;
    board.write("root/etc/machine-id", kRandomId, 0444);
    board.write("root/usr/lib/tarn-info/init", "the wrapper", 0755);
    board.write("proc/cmdline", "root=/dev/mmcblk0p2 init=/usr/lib/tarn-info/init\n");
    board.make_self("/usr/lib/tarn-info/machine-id-setup");
    const testing::SetupRun setup = testing::run_setup(real_sys_calls(), board, "0", deferred);
    EXPECT_EQ(setup.outcome, deferred ? SetupOutcome::left : SetupOutcome::bound);
    EXPECT_EQ(board.etc_id(), deferred ? kRandomId : sample_id());
    EXPECT_EQ(testing::run_check(real_sys_calls(), board).log, "");
  }
}

TEST(MachineIdCheckFaults, EveryCallFailingInTurn) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  const Case& said = kCases[1];  // the site key behind a link: the most calls
  std::vector<std::string> names;
  {
    BootFixture board;
    prepare(board, said);
    tarn::testing::FakeSysCalls sys;
    ASSERT_EQ(testing::run_check(sys, board).log, with_run(kLine, board));
    names = sys.calls();
  }
  ASSERT_GT(names.size(), 10U);
  testing::for_each_fault(names, [&](int at, int error) {
    BootFixture board;
    prepare(board, said);
    const std::string before = board.etc_id();
    tarn::testing::FakeSysCalls sys;
    sys.fail_call(at, error);
    const testing::SetupRun ran = testing::run_check(sys, board);
    EXPECT_TRUE(sys.open_descriptors().empty());
    EXPECT_FALSE(board.bound());
    EXPECT_EQ(board.etc_id(), before);
    EXPECT_TRUE(board.run_names().empty());
    // Its one line, or silence where it cannot tell; never another line.
    const std::string want = with_run(kLine, board);
    EXPECT_TRUE(ran.log.empty() || ran.log == want) << ran.log;
    if (error == EINTR) EXPECT_EQ(ran.log, want);
  });
}

}  // namespace
}  // namespace tarn::boot
