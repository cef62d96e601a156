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
  // machine-id-check, under the real init: derives and binds nothing; says
  // one line when no run of machine-id-setup left its mark in /run this
  // boot and the ID is not this board's derived one though it could be.
  // Silent otherwise.
  bool check_only = false;
};

// The mark in /run that machine-id-setup (and the init wrapper) ran this
// boot, whatever came of it: an empty file, made before anything else.
inline constexpr const char* kRanMark = "tarn-info.machine-id-setup";

SetupOutcome machine_id_setup(SysCalls& sys, const SetupRequest& request, BootLog& log);

// What came of the wait for the fuse file.
enum class FuseWait : std::uint8_t {
  there,    // the file can be read (at once or after the wait)
  no_node,  // no file and no OCOTP node in the device tree: none can come
  missing   // no file within the bound, or it cannot be opened
};

// The wait for the fuse file below PATHS.sys: none when it is there or the
// device tree has no OCOTP node; else the driver loaded where it is a
// module and the file polled, at most TARN_FUSE_WAIT (`fuse_wait`, nullptr
// when unset). `why` gets the reason when it is not there.
FuseWait wait_for_fuses(SysCalls& sys, const BootPaths& paths, const char* fuse_wait, BootLog& log,
                        std::string& why);

}  // namespace tarn::boot
