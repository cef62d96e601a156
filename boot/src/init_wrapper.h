// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The first process of a board booted with init=/usr/lib/tarn-info/init:
// mounts what the kernel left unmounted (/proc, /sys, /dev, /run), gives
// the system its machine ID (machine_id_setup on /), and runs the real
// init, /sbin/init, with the same arguments; if that cannot run, the
// kernel's own order (/etc/init, /bin/init, /bin/sh), with a line saying
// so. It never returns as PID 1: with no init to run it waits for ever.
#pragma once

#include <span>

#include "base/sys_calls.h"
#include "machine_id_setup.h"

namespace tarn::boot {

struct InitRequest {
  std::span<char* const> arguments;  // argv, argv[0] included
  char* const* environment;
  BootPaths paths;
  std::string root = "/";
  std::string dev = "/dev";
  // The programs to try, in order; the kernel's own order by default.
  std::span<const char* const> inits;
  bool wait_for_ever = true;  // false in tests: return instead
};

inline constexpr const char* kKernelInits[] = {"/sbin/init", "/etc/init", "/bin/init", "/bin/sh"};

void mount_what_is_missing(SysCalls& sys, const InitRequest& request, BootLog& log);

// Runs an init; returns only when none could run and wait_for_ever is off.
void run_init(SysCalls& sys, const InitRequest& request, BootLog& log);

// The whole wrapper: a log on /dev/kmsg (else standard error), the mounts,
// the machine ID, the init.
void init_wrapper(SysCalls& sys, const InitRequest& request, const char* fuse_wait);

}  // namespace tarn::boot
