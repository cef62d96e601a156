// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// machine-id-setup ROOT: gives the system whose root is mounted at ROOT the
// machine ID derived from the board's own unique ID before its init starts:
// writes it to /run/machine-id (mode 0444, by a rename, so the file is whole
// or absent) and binds that over ROOT/etc/machine-id, as systemd does with an
// ID it makes on a read-only root. Says one line: what it did, or what
// failed or why it derived nothing, and that the ID is left to the init
// system. Every failure leaves the system as it would be without us.
#pragma once

#include <cstdint>
#include <string>

#include "base/sys_calls.h"
#include "boot_io.h"

namespace tarn::boot {

// Where the running system's file systems are: "/proc", "/sys", "/run" and
// "/lib/modules" on a board; a test's folders in the tests.
struct BootPaths {
  std::string proc = "/proc";
  std::string sys = "/sys";
  std::string run = "/run";
  std::string modules = "/lib/modules";
};

enum class SetupOutcome : std::uint8_t {
  bound,  // the derived ID is bound over ROOT/etc/machine-id
  left,   // nothing done, as designed (the line says why)
  failed  // a step that should work failed; nothing is left of it
};

struct SetupRequest {
  std::string root;
  BootPaths paths;
  const char* fuse_wait = nullptr;  // TARN_FUSE_WAIT, nullptr when unset
  // From the initramfs: do nothing when the kernel's init= is the wrapper
  // (found as the file it is), which derives the ID itself.
  bool defer_to_wrapper = false;
};

SetupOutcome machine_id_setup(SysCalls& sys, const SetupRequest& request, BootLog& log);

}  // namespace tarn::boot
