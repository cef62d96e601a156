// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// machine-id-setup on a board in a folder, with the kernel's own bind
// mount: what it binds, and the one line it says, for each state of the
// root, the fuses, the chip and the site key.
#include "machine_id_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "boot_fixture.h"
#include "fake_sys_calls.h"
#include "fuse_banks.h"
#include "fuse_device.h"
#include "machine_id/derive.h"

namespace tarn::boot {
namespace {

using tarn::boot::testing::BootFixture;
using tarn::boot::testing::sample_id;
namespace banks = tarn::testing::banks;

using Ran = testing::SetupRun;

// The wait of 0.05 s keeps the one case where the driver never comes short, and it is the "within
// 50 ms" that case's line quotes. With defer false the run binds at once, whatever init= says on
// the command line.
Ran run(const BootFixture& board, const char* fuse_wait = "0.05", bool defer = false) {
  return testing::run_setup(real_sys_calls(), board, fuse_wait, defer);
}

// Gives the whole line, prefix and newline included, because the tests compare the log as a whole:
// a second line or a changed ending fails them.
std::string left(const std::string& why) {
  return "machine-id-setup: " + why + "; the machine ID is left to the init system\n";
}

// One state of the board and what a single run on it must give. prepare changes a board already
// built as the sample one, so a case names only what differs from that.
struct Case {
  const char* name;
  std::function<void(const BootFixture&)> prepare;
  // Also decides what the loop looks for in run: bound expects the file machine-id beside the
  // mark, anything else the mark alone.
  SetupOutcome outcome;
  // The line, with ROOT for the root's path; and the ID then read.
  std::string line;
  // A function, called after the run, so that a case can derive its ID with another key or chip
  // number. Where nothing is bound it gives what etc/machine-id held before, with its newline.
  std::function<std::string()> id;
};

// Searches from the start after each replacement, so root must not itself contain "ROOT", or the
// loop would find it again and never end.
std::string replace_root(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, root);
  return text;
}

// The newline belongs to the key: WithoutOpenat2TheOwnRootFollowsLinks compares the bytes read
// with this whole string. An ID expected from it must be derived from the same 11 bytes.
const std::string kKey = "a site key\n";
// The line names the key that was used, so a site key passed over in favour of the project's fails
// on the log as well as on the ID.
const std::string kDerivedLine =
    "machine-id-setup: machine ID derived from cpu_id with the project's key, bound over "
    "ROOT/etc/machine-id\n";
const std::string kSiteLine =
    "machine-id-setup: machine ID derived from cpu_id with the site key, bound over "
    "ROOT/etc/machine-id\n";

// The ID another board, the Digi CC6's bank, derives: what a card copied
// from it holds once systemd-machine-id-commit.service has run there.
std::string other_board_id() {
  // Same project key, other cpu_id: the result has the form of a derived ID but not this board's
  // value, which is what makes machine-id-setup replace it. The cast is needed because the key is
  // held as characters and the derivation takes bytes.
  const MachineIdText id = derive_machine_id(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kProjectKey.data()),
                                    kProjectKey.size()),
      "e31698d70f0a89d4");
  // The derived text has no newline of its own; the file holds one, so it is added here to match
  // what is read back.
  return std::string(id.begin(), id.end()) + "\n";
}

// Runs machine-id-setup once for each case on a fresh board and compares four things: the outcome,
// the whole log, whether a mount is there, and the names in run. A refusal must leave the ID as it
// was and never fall back to another key.
TEST(MachineIdSetup, EachStateOfTheBoard) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  // Leaves the sample board as built: a readable cpu_id, a known chip, no site key and an
  // etc/machine-id without an ID.
  const auto none = [](const BootFixture&) {};
  // What is read when nothing was bound over a file without an ID. It also serves the cases where
  // etc/machine-id is absent or a folder entry of another kind, which read as empty too.
  const auto empty = [] { return std::string(); };
  // Neighbouring cases mark the limits: a key of 4096 bytes is taken and one of 4097 refused; mode
  // 0400 is taken and 0644 refused. No case depends on another, so the order is free.
  const Case cases[] = {
      {"the project's key", none, SetupOutcome::bound, kDerivedLine, [] { return sample_id(); }},
      {"a site key", [](const BootFixture& b) { b.set_site_key(kKey); }, SetupOutcome::bound,
       kSiteLine, [] { return sample_id(kKey); }},
      {"a site key of mode 0400", [](const BootFixture& b) { b.set_site_key(kKey, 0400); },
       SetupOutcome::bound, kSiteLine, [] { return sample_id(kKey); }},
      {"a site key behind an absolute link, as on the booted system",
       [](const BootFixture& b) { b.set_linked_site_key(kKey); }, SetupOutcome::bound, kSiteLine,
       [] { return sample_id(kKey); }},
      {"a site key behind a relative link",
       [](const BootFixture& b) {
         // The target is counted from the folder that holds the link: from etc/tarn-info, two
         // steps up is the root, so ../../data/keys/site.key is this file.
         b.write("root/data/keys/site.key", kKey, 0600);
         b.link("root/etc/tarn-info/machine-id.key", "../../data/keys/site.key");
       },
       SetupOutcome::bound, kSiteLine, [] { return sample_id(kKey); }},
      {"a link that climbs out of the root stays inside",
       [](const BootFixture& b) {
         // Here the folder is the link, not the key. From etc the first ".." reaches the root and
         // the others stay there, so the path ends at data/tarn-info below the board's root;
         // resolved from the host's root it would miss this key.
         b.write("root/data/tarn-info/machine-id.key", kKey, 0600);
         b.link("root/etc/tarn-info", "../../../../../../../data/tarn-info");
       },
       SetupOutcome::bound, kSiteLine, [] { return sample_id(kKey); }},
      {"a link to a file system not mounted yet",
       [](const BootFixture& b) { b.link("root/etc/tarn-info", "/data/tarn-info"); },
       SetupOutcome::left,
       left("the site key ROOT/etc/tarn-info/machine-id.key is behind a link that leads nowhere "
            "(is the file system it is on mounted yet?)"),
       empty},
      {"a site key others can read", [](const BootFixture& b) { b.set_site_key(kKey, 0644); },
       SetupOutcome::left,
       left("the site key ROOT/etc/tarn-info/machine-id.key is not owned by root and readable by "
            "root alone (mode 0400 or 0600)"),
       empty},
      {"an empty site key", [](const BootFixture& b) { b.set_site_key(""); }, SetupOutcome::left,
       left("the site key ROOT/etc/tarn-info/machine-id.key is empty"), empty},
      {"a site key of 4096 bytes",
       [](const BootFixture& b) { b.set_site_key(std::string(4096, 'k')); }, SetupOutcome::bound,
       kSiteLine, [] { return sample_id(std::string(4096, 'k')); }},
      {"a site key of 4097 bytes",
       [](const BootFixture& b) { b.set_site_key(std::string(4097, 'k')); }, SetupOutcome::left,
       left("the site key ROOT/etc/tarn-info/machine-id.key is longer than 4096 bytes, the most a "
            "site key may have"),
       empty},
      {"a site key that is a folder",
       [](const BootFixture& b) { b.write("root/etc/tarn-info/machine-id.key/x", ""); },
       SetupOutcome::left,
       left("the site key ROOT/etc/tarn-info/machine-id.key is not a regular file"), empty},
      {"no etc/machine-id", [](const BootFixture& b) { b.remove("root/etc/machine-id"); },
       SetupOutcome::left, left("ROOT/etc/machine-id is not a regular file"), empty},
      {"etc/machine-id a link",
       [](const BootFixture& b) {
         // The target exists and is a regular file, so the refusal can only come from
         // etc/machine-id being a link, not from a link that leads nowhere.
         b.write("root/run-id", "");
         b.link("root/etc/machine-id", "../run-id");
       },
       SetupOutcome::left, left("ROOT/etc/machine-id is not a regular file"), empty},
      {"uninitialized, systemd's first boot",
       [](const BootFixture& b) { b.write("root/etc/machine-id", "uninitialized\n"); },
       SetupOutcome::left,
       left("ROOT/etc/machine-id holds no machine ID (\"uninitialized\" asks the init system for "
            "its first-boot handling)"),
       [] { return std::string("uninitialized\n"); }},
      {"a card committed on another board",
       [](const BootFixture& b) { b.write("root/etc/machine-id", other_board_id()); },
       SetupOutcome::bound,
       "machine-id-setup: machine ID derived from cpu_id with the project's key, bound over "
       "ROOT/etc/machine-id in place of the ID the root holds (another board's, or one committed "
       "to it)\n",
       [] { return sample_id(); }},
      {"a card committed on this board",
       [](const BootFixture& b) { b.write("root/etc/machine-id", sample_id()); },
       SetupOutcome::left,
       left("ROOT/etc/machine-id already holds this board's derived machine ID"),
       [] { return sample_id(); }},
      {"an ID set on purpose",
       [](const BootFixture& b) {
         // Unlike the ID of other_board_id, this one does not have the derived form, so it counts
         // as chosen by someone and stays, though it differs from this board's ID too.
         b.write("root/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
       },
       SetupOutcome::left,
       left("ROOT/etc/machine-id holds a machine ID set on the root, not one of the form the boot "
            "path derives; it is kept"),
       [] { return std::string("0123456789abcdef0123456789abcdef\n"); }},
      {"a blank bank", [](const BootFixture& b) { b.set_bank(banks::kUnburnt); },
       SetupOutcome::left, left("cpu_id 0000000000000000 is blank (never burnt: every byte 0x00)"),
       empty},
      {"a read-locked cpu_id",
       [](const BootFixture& b) { b.set_bank(banks::kSampleOneWordLocked); }, SetupOutcome::left,
       left("cpu_id 2a1f09c4badabada is read-locked (its fuse word reads 0xBADABADA)"), empty},
      {"an i.MX7D", [](const BootFixture& b) { b.write("sys/devices/soc0/soc_id", "i.MX7D\n"); },
       SetupOutcome::bound, kDerivedLine, [] { return sample_id(); }},
      {"a chip the table does not know",
       [](const BootFixture& b) { b.write("sys/devices/soc0/soc_id", "i.MX8QXP\n"); },
       SetupOutcome::left,
       left("cpu_id is not the board's own: the i.MX8QXP keeps other fuse words there"), empty},
      {"no SoC driver", [](const BootFixture& b) { b.remove("sys/devices/soc0"); },
       SetupOutcome::left,
       left("the kernel names no chip: there is no SYS/devices/soc0/soc_id (is the SoC driver "
            "loaded?)"),
       empty},
      {"an i.MX8MP's chip_uid",
       [](const BootFixture& b) {
         // On this chip the ID comes from serial_number. The sample bank is still in place with
         // its cpu_id readable, so the case also shows that cpu_id is not used here.
         b.write("sys/devices/soc0/soc_id", "i.MX8MP\n");
         b.write("sys/devices/soc0/serial_number", "0123456789ABCDEF\n");
       },
       SetupOutcome::bound,
       "machine-id-setup: machine ID derived from chip_uid with the project's key, bound over "
       "ROOT/etc/machine-id\n",
       [] {
         // The chip_uid goes in with its name in front, while a cpu_id goes in bare, so equal
         // digits from the two sources would not give the same message. The newline of
         // serial_number is not part of it.
         const MachineIdText id = derive_machine_id(
             std::span<const std::uint8_t>(
                 reinterpret_cast<const std::uint8_t*>(kProjectKey.data()), kProjectKey.size()),
             "chip_uid:0123456789ABCDEF");
         return std::string(id.begin(), id.end()) + "\n";
       }},
      {"an i.MX8MP's read-locked chip_uid",
       [](const BootFixture& b) {
         // The serial number is 16 upper-case hex digits and not all 0, so its form passes; only
         // the lock pattern BADABADA, here in both halves, makes it refused.
         b.write("sys/devices/soc0/soc_id", "i.MX8MP\n");
         b.write("sys/devices/soc0/serial_number", "BADABADABADABADA\n");
       },
       SetupOutcome::left,
       left("chip_uid BADABADABADABADA is not the chip's own (16 or 32 upper-case hex digits, not "
            "all 0, not read-locked)"),
       empty},
      {"TARN_OMIT_FIELDS",
       [](const BootFixture& b) {
         // cpu_id stands second in a quoted list, so the quotes must be dropped and the list split
         // at the space for the field to be found.
         b.write("root/etc/default/tarn-info", "TARN_OMIT_FIELDS=\"mac_addr cpu_id\"\n");
       },
       SetupOutcome::left,
       left("cpu_id is left out by TARN_OMIT_FIELDS in ROOT/etc/default/tarn-info"), empty},
      {"a fuse file that cannot be read",
       [](const BootFixture& b) {
         // A folder in the file's place makes the read fail with error 21, EISDIR. Taking away the
         // read permission would not do, as the test runs as root, which mode bits do not stop.
         b.remove("sys/bus/nvmem/devices/imx-ocotp0/nvmem");
         b.write("sys/bus/nvmem/devices/imx-ocotp0/nvmem/x", "");
       },
       SetupOutcome::left,
       left("cannot read cpu_id: NVMem(ReadFile(Os { code: 21, kind: IsADirectory, message: \"Is "
            "a directory\" }))"),
       empty},
      {"no fuse file and no OCOTP node", [](const BootFixture& b) { b.remove("sys/bus"); },
       SetupOutcome::left,
       left("there is no SYS/bus/nvmem/devices/imx-ocotp0/nvmem and the device tree has no OCOTP "
            "node for imx-ocotp"),
       empty},
      {"an OCOTP node and no driver within the bound",
       [](const BootFixture& b) {
         // With the node in the device tree a driver may still come, so the program waits out its
         // 50 ms; the case before has no node and gives another line.
         b.remove("sys/bus");
         // A compatible property is a list of strings that each end in a NUL. The length is given
         // because a string built from the literal alone would stop at the first one: 15 + 1 + 6 +
         // 1 = 23 bytes.
         b.write("proc/device-tree/soc/bus@2100000/efuse@21bc000/compatible",
                 std::string("fsl,imx6q-ocotp\0syscon\0", 23));
       },
       SetupOutcome::left,
       left("no fuse file SYS/bus/nvmem/devices/imx-ocotp0/nvmem within 50 ms (TARN_FUSE_WAIT): "
            "the fuse driver (nvmem-imx-ocotp) is not loaded or not bound to the OCOTP device"),
       empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each case, as a bind mount, a mark or a key from the case before would
    // change what the next run finds.
    BootFixture board;
    c.prepare(board);
    const Ran ran = run(board);
    std::string line = replace_root(c.line, board.root());
    // Matches "SYS/" but replaces three characters, so the slash stays: SYS/devices becomes the
    // board's sys folder followed by /devices.
    for (std::size_t at; (at = line.find("SYS/")) != std::string::npos;) {
      line.replace(at, 3, board.path("sys"));
    }
    EXPECT_EQ(ran.outcome, c.outcome);
    EXPECT_EQ(ran.log, line);
    // Asks for the mount itself, so that an ID written into the root's file instead of bound over
    // it would not pass.
    EXPECT_EQ(board.bound(), c.outcome == SetupOutcome::bound);
    if (c.outcome == SetupOutcome::bound) {
      EXPECT_EQ(board.etc_id(), c.id());
      // With the mark that machine-id-check looks for, whatever came of the run.
      EXPECT_EQ(board.run_names(), (std::vector<std::string>{"machine-id", kRanMark}));
      struct stat status {};
      ASSERT_EQ(::stat(board.path("run/machine-id").c_str(), &status), 0);
      // The mask drops the file type and keeps every permission bit: the file must be readable by
      // all and writable by nobody, as other programs read the machine ID from it.
      EXPECT_EQ(status.st_mode & 07777U, 0444U);
    } else {
      EXPECT_EQ(board.etc_id(), c.id());
      // A refused run may leave no machine-id file in run, but it still leaves its mark, which
      // keeps machine-id-check silent later in the boot.
      EXPECT_EQ(board.run_names(), std::vector<std::string>{kRanMark});
    }
  }
}

// Exactly one slash must join the two parts, whether or not the root ends in one: "/root" and
// "/root/" give the same path, and "/" gives no double slash. Nothing is mounted, so this runs
// without root.
TEST(MachineIdSetup, PathsBelowTheRootAsTheLinesShowThem) {
  struct Case {
    const char* root;
    const char* want;
  };
  const Case cases[] = {{"/", "/etc/machine-id"},
                        {"/root", "/root/etc/machine-id"},
                        {"/root/", "/root/etc/machine-id"}};
  for (const Case& c : cases) EXPECT_EQ(below(c.root, "etc/machine-id"), c.want) << c.root;
}

// The point is the third case: a site key that cannot be reached must leave the ID alone. Binding
// an ID from the project's key there would give the board a different ID from the one its owner's
// key gives.
TEST(MachineIdSetup, WithoutOpenat2NoLinkIsFollowed) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  struct Case {
    const char* name;
    std::function<void(const BootFixture&)> prepare;
    SetupOutcome outcome;
    // The ID then read through etc/machine-id; empty where nothing is bound.
    std::string id;
  };
  const Case cases[] = {
      {"no site key", [](const BootFixture&) {}, SetupOutcome::bound, sample_id()},
      {"a site key", [](const BootFixture& b) { b.set_site_key(kKey); }, SetupOutcome::bound,
       sample_id(kKey)},
      {"a site key behind a link", [](const BootFixture& b) { b.set_linked_site_key(kKey); },
       SetupOutcome::left, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootFixture board;
    c.prepare(board);
    tarn::testing::FakeSysCalls old_kernel;
    // Set before the run so that openat2 is refused from the first open on; the other calls still
    // act on the board, which is why the bound ID can be read back.
    old_kernel.without_openat2 = true;
    const Ran ran = testing::run_setup(old_kernel, board);
    EXPECT_EQ(ran.outcome, c.outcome) << ran.log;
    EXPECT_EQ(board.etc_id(), c.id);
  }
}

// In the process's own root (machine-id-check under systemd, whose
// RestrictSUIDSGID= denies openat2), a key behind a link is read as the
// running system resolves it.
TEST(MachineIdSetup, WithoutOpenat2TheOwnRootFollowsLinks) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  BootFixture board;
  board.set_linked_site_key(kKey);
  // chroot changes the root of the whole process and is not undone here, so it happens in a child
  // and the tests that follow keep the host's root.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit status 2 means the root could not be entered. The chdir matters because chroot leaves
    // the working directory where it was, outside the new root. _exit skips destructors and exit
    // handlers, so the board and the test framework are wound up by the parent alone.
    if (::chroot(board.root().c_str()) != 0 || ::chdir("/") != 0) ::_exit(2);
    tarn::testing::FakeSysCalls old_kernel;
    old_kernel.without_openat2 = true;
    // After the chroot "/" is the board's root, so this descriptor stands for the process's own
    // root, and an absolute link already resolves inside the board.
    const int root_fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int key_fd = open_in_root(old_kernel, root_fd, "etc/tarn-info/machine-id.key", O_RDONLY);
    // The bound of 100 bytes is well above the key's 11. A failed open or read gives no value,
    // which is unequal to kKey, so the child exits with 1.
    const std::optional<std::string> key =
        key_fd >= 0 ? read_bounded(old_kernel, key_fd, 100) : std::nullopt;
    ::_exit(key == kKey ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal fails too, not only one with a wrong key. The raw status tells them
  // apart: 256 is exit status 1, 512 is exit status 2.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(MachineIdSetup, TheFuseWaitEndsWhenTheFileIsThere) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  BootFixture board;
  // Without the fuse file but with an OCOTP node, the program has a reason to wait; with neither,
  // it would give up at once and the thread would come too late.
  board.remove("sys/bus");
  board.write("proc/device-tree/soc/efuse@21bc000/compatible",
              std::string("fsl,imx6ul-ocotp\0", 17));
  // The driver binds while the program waits, well within its bound of 5 s.
  std::thread driver([&board] {
    ::usleep(100 * 1000);
    // The thread and the program share only the board's files, as a driver and a program would.
    // The thread holds the board by reference, so it must be joined before the board goes.
    board.set_bank(banks::kSample);
  });
  const Ran ran = run(board, "5");
  // A thread still joinable when destroyed ends the whole process, so the join comes before the
  // checks.
  driver.join();
  EXPECT_EQ(ran.outcome, SetupOutcome::bound);
  EXPECT_EQ(board.etc_id(), sample_id());
}

// When init= names the wrapper, the run in the initramfs binds nothing, since the wrapper will do
// it later; with any other init this run is the one that must bind.
TEST(MachineIdSetup, FromTheInitramfsLeavesTheIdToTheWrapperFoundAsTheFileItIs) {
  if (!testing::private_mounts()) GTEST_SKIP() << "needs root for a mount namespace";
  struct Case {
    const char* init;
    bool deferred;
  };
  // Merged /usr: /lib/tarn-info/init is the same file as /usr/lib/tarn-info/init.
  const Case cases[] = {{"/usr/lib/tarn-info/init", true},
                        {"/lib/tarn-info/init", true},
                        {"/usr/lib/tarn-info//init", true},
                        {"/sbin/init", false}};
  // The first three spellings reach one file, by the lib link or past a doubled slash, so
  // comparing the text of init= would miss two of them. /sbin/init resolves to usr/sbin/init,
  // another file, and the ID is bound at once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.init);
    BootFixture board;
    board.write("root/usr/lib/tarn-info/init", "the wrapper", 0755);
    board.write("root/usr/sbin/init", "systemd", 0755);
    // Relative targets, so the links stay inside the board's root wherever its folder lies.
    board.link("root/lib", "usr/lib");
    board.link("root/sbin", "usr/sbin");
    board.write("proc/cmdline", std::string("root=/dev/mmcblk0p2 init=") + c.init + " quiet\n");
    board.make_self("/usr/lib/tarn-info/machine-id-setup");
    // No wait is needed, as the sample bank is there from the start; the last argument allows the
    // run to leave the ID to the wrapper.
    const Ran ran = run(board, "0", true);
    EXPECT_EQ(ran.outcome, c.deferred ? SetupOutcome::left : SetupOutcome::bound);
    EXPECT_EQ(board.bound(), !c.deferred);
  }
}

}  // namespace
}  // namespace tarn::boot
