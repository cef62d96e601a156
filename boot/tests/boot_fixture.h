// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A board for the boot path's tests, in a temporary folder: a root with an
// empty etc/machine-id, a sysfs with the sample's fuses on an i.MX6Q, a
// procfs, a /run. The bind mount is the kernel's own, made in a mount
// namespace of the test process's own (the tests need root for it).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "fuse_banks.h"
#include "machine_id_setup.h"
#include "temp_dir.h"

namespace tarn::boot::testing {

// Enters a private mount namespace, once per process. False when that is
// not allowed (not root): the test skips.
bool private_mounts();

class BootFixture {
 public:
  BootFixture();
  ~BootFixture();
  BootFixture(const BootFixture&) = delete;
  BootFixture& operator=(const BootFixture&) = delete;

  std::string root() const { return dir_.path() + "/root"; }
  BootPaths paths() const;
  std::string path(const std::string& relative) const { return dir_.path() + "/" + relative; }

  // Files, relative to the fixture's folder ("root/etc/machine-id").
  void write(const std::string& relative, const std::string& bytes, unsigned mode = 0644) const;
  void link(const std::string& relative, const std::string& target) const;
  void remove(const std::string& relative) const;
  void set_bank(const tarn::testing::banks::Bank& bank) const;
  void set_site_key(const std::string& bytes, unsigned mode = 0600) const;
  // The key on a data partition, behind root/etc/tarn-info -> /data/tarn-info.
  void set_linked_site_key(const std::string& bytes) const;
  // proc/self/exe: a link to `program`, the path this program runs as.
  void make_self(const std::string& program) const { link("proc/self/exe", program); }

  // What ROOT/etc/machine-id reads now, and whether something is bound there.
  std::string etc_id() const;
  bool bound() const;
  // The names in /run, sorted.
  std::vector<std::string> run_names() const;

 private:
  tarn::testing::TempDir dir_;
};

// machine_id_setup on `board` through `sys`, with the line it says.
struct SetupRun {
  SetupOutcome outcome;
  std::string log;
};
SetupRun run_setup(SysCalls& sys, const BootFixture& board, const char* fuse_wait = "0.05",
                   bool defer_to_wrapper = false);

// machine-id-check (machine_id_setup's check alone) on `board` through `sys`.
SetupRun run_check(SysCalls& sys, const BootFixture& board);

// Calls `one` for each call of a clean run (`names`, in their order)
// failing with EIO, ENOSPC and EINTR in turn, under a trace that names it.
void for_each_fault(const std::vector<std::string>& names,
                    const std::function<void(int at, int error)>& one);

// The ID the sample's cpu_id gives with the project's key, or with `key`.
std::string sample_id(const std::string& key = "");

}  // namespace tarn::boot::testing
