// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "boot_fixture.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fake_sys_calls.h"
#include "machine_id/derive.h"

namespace tarn::boot::testing {

// The lambda runs at the first call and its answer is kept, so a later call neither unshares again
// nor retries after a failure.
bool private_mounts() {
  static const bool done = [] {
    if (::geteuid() != 0) return false;
    if (::unshare(CLONE_NEWNS) != 0) return false;
    // A new mount namespace keeps the propagation of the one it was copied from: without making
    // the whole tree private, binds under a shared mount would show up outside the test process.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return done;
}

BootFixture::BootFixture() {
  write("root/etc/machine-id", "", 0444);
  write("sys/devices/soc0/soc_id", "i.MX6Q\n");
  set_bank(tarn::testing::banks::kSample);
  write("proc/cmdline", "console=ttymxc0 root=/dev/mmcblk0p2 ro\n");
  dir_.make_directory("run");
}

// Binds can lie on top of each other and one umount2 takes off only the topmost, hence the loop.
// It runs in the body because dir_ is destroyed after it.
BootFixture::~BootFixture() {
  // Whatever a test bound goes before the folder does.
  while (bound()) {
    // A failed unmount leaves bound() true, so without the break the loop would not end.
    if (::umount2(path("root/etc/machine-id").c_str(), MNT_DETACH) != 0) break;
  }
}

BootPaths BootFixture::paths() const {
  BootPaths paths;
  paths.proc = path("proc");
  paths.sys = path("sys");
  paths.run = path("run");
  paths.modules = path("modules");
  return paths;
}

void BootFixture::write(const std::string& relative, const std::string& bytes,
                        unsigned mode) const {
  const std::string file = path(relative);
  // Removing first gives a new file: a link at this path is replaced, not written through, and no
  // old mode remains. A file that is not there is no error.
  std::filesystem::remove(file);
  dir_.write_file(relative, bytes);
  // Set explicitly, so the umask of the test run has no say in the mode.
  if (::chmod(file.c_str(), mode) != 0) throw std::runtime_error("chmod " + file);
}

void BootFixture::link(const std::string& relative, const std::string& target) const {
  const std::filesystem::path at = path(relative);
  std::filesystem::create_directories(at.parent_path());
  // create_symlink fails on an existing name, so whatever is there goes first, a directory with
  // all its contents; a link is removed itself, not its target.
  std::filesystem::remove_all(at);
  std::filesystem::create_symlink(target, at);
}

void BootFixture::remove(const std::string& relative) const {
  std::filesystem::remove_all(path(relative));
}

void BootFixture::set_bank(const tarn::testing::banks::Bank& bank) const {
  write("sys/bus/nvmem/devices/imx-ocotp0/nvmem", std::string(bank.bytes.begin(), bank.bytes.end()),
        0400);
}

void BootFixture::set_site_key(const std::string& bytes, unsigned mode) const {
  write("root/etc/tarn-info/machine-id.key", bytes, mode);
}

void BootFixture::set_linked_site_key(const std::string& bytes) const {
  write("root/data/tarn-info/machine-id.key", bytes, 0600);
  // The target is absolute, so it reaches root/data only when resolved inside the root, as
  // read_site_key does; a plain open would look in the host's own /data.
  link("root/etc/tarn-info", "/data/tarn-info");
}

// Reads through a bind if there is one. A file that cannot be opened gives the same empty string
// as an empty file.
std::string BootFixture::etc_id() const {
  std::ifstream in(path("root/etc/machine-id"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool BootFixture::bound() const {
  std::ifstream info("/proc/self/mountinfo");
  // The spaces delimit the field, so a longer path that merely starts with this one does not
  // match.
  const std::string target = " " + path("root/etc/machine-id") + " ";
  for (std::string line; std::getline(info, line);) {
    if (line.find(target) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> BootFixture::run_names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path("run"))) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator gives names in no set order.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

SetupRun run_request(SysCalls& sys, const SetupRequest& request, const char* name) {
  // The line is kept in memory: the log's descriptor is never written.
  constexpr int kLogFd = 1000;
  // A separate fake takes the log's writes, so they do not go through the sys under test and
  // cannot shift the position of a call that is to fail.
  tarn::testing::FakeSysCalls log_sys;
  log_sys.capture(kLogFd);
  BootLog log(log_sys, kLogFd, name);
  const SetupOutcome outcome = machine_id_setup(sys, request, log);
  return {outcome, log_sys.captured(kLogFd)};
}

}  // namespace

SetupRun run_setup(SysCalls& sys, const BootFixture& board, const char* fuse_wait,
                   bool defer_to_wrapper) {
  SetupRequest request;
  request.root = board.root();
  request.paths = board.paths();
  request.fuse_wait = fuse_wait;
  request.defer_to_wrapper = defer_to_wrapper;
  return run_request(sys, request, "machine-id-setup");
}

SetupRun run_check(SysCalls& sys, const BootFixture& board) {
  SetupRequest request;
  request.root = board.root();
  request.paths = board.paths();
  request.check_only = true;
  return run_request(sys, request, "machine-id-check");
}

// Two names give six calls of `one`: positions 0 and 1 with EIO, then with ENOSPC, then with
// EINTR. Nothing is reset in between, so `one` has to set up its own state.
void for_each_fault(const std::vector<std::string>& names,
                    const std::function<void(int at, int error)>& one) {
  for (const int error : {EIO, ENOSPC, EINTR}) {
    for (std::size_t at = 0; at < names.size(); ++at) {
      SCOPED_TRACE("call " + std::to_string(at) + " (" + names[at] + ") failing with " +
                   std::to_string(error));
      one(static_cast<int>(at), error);
    }
  }
}

// An empty key selects the project's key. The newline is added after deriving, so the result
// compares directly with etc_id().
std::string sample_id(const std::string& key) {
  const std::string bytes = key.empty() ? std::string(kProjectKey) : key;
  const MachineIdText id =
      derive_machine_id(std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                        tarn::testing::banks::kSample.cpu_id);
  return std::string(id.begin(), id.end()) + "\n";
}

}  // namespace tarn::boot::testing
