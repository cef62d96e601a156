// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The boot path's one program, installed as /usr/lib/tarn-info/init with
// machine-id-setup, derive-machine-id, wait-for-fuses and machine-id-check
// as links to it. It does what the
// name it is run by says; as the first process (PID 1) it is the init
// wrapper whatever its name, since the kernel may reach it by any path, and
// only then.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/sys_calls.h"
#include "boot_io.h"
#include "derive_command.h"
#include "init_wrapper.h"
#include "machine_id_setup.h"

extern char** environ;

namespace {

std::string_view base_name(const char* path) {
  const std::string_view text = path != nullptr ? path : "";
  const std::size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  tarn::SysCalls& sys = tarn::real_sys_calls();
  const std::span<char* const> arguments(argv, static_cast<std::size_t>(argc));
  const std::string_view name = base_name(argc > 0 ? argv[0] : nullptr);
  const char* fuse_wait = std::getenv("TARN_FUSE_WAIT");
  if (::getpid() == 1) {
    tarn::boot::InitRequest request;
    request.arguments = arguments;
    request.environment = environ;
    request.inits = tarn::boot::kKernelInits;
    tarn::boot::init_wrapper(sys, request, fuse_wait);
    return 1;  // not reached: as PID 1 it waits when no init could run
  }
  if (name == "init") {
    // Run by hand it would mount over the running system and start its init
    // again: the wrapper is the kernel's first process or nothing.
    tarn::boot::BootLog log(sys, STDERR_FILENO, "tarn-info-init");
    log.line("not the first process: give init=" + std::string(argv[0]) +
             " on the kernel command line instead");
    return 2;
  }
  if (name == "derive-machine-id") {
    return tarn::boot::derive_command(
        sys, std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  }
  if (name == "wait-for-fuses" && argc == 1) {
    // Before the units that read the fuses, under the real init, which
    // hands no TARN_FUSE_WAIT of the kernel command line on.
    tarn::boot::BootLog log(sys, STDERR_FILENO, "wait-for-fuses");
    const std::optional<std::string> setting =
        fuse_wait != nullptr
            ? std::optional<std::string>(fuse_wait)
            : tarn::boot::command_line_setting(sys, "/proc/cmdline", "TARN_FUSE_WAIT");
    std::string why;
    const tarn::boot::FuseWait got = tarn::boot::wait_for_fuses(
        sys, tarn::boot::BootPaths{}, setting ? setting->c_str() : nullptr, log, why);
    if (got != tarn::boot::FuseWait::missing) return 0;
    log.line(why + "; the units that read the fuses run anyway");
    return 1;
  }
  if (name == "machine-id-check" && argc == 1) {
    tarn::boot::BootLog log(sys, STDERR_FILENO, "machine-id-check");
    tarn::boot::SetupRequest request;
    request.root = "/";
    request.check_only = true;
    static_cast<void>(tarn::boot::machine_id_setup(sys, request, log));
    return 0;
  }
  tarn::boot::BootLog log(sys, STDERR_FILENO, "machine-id-setup");
  if (name != "machine-id-setup" || argc != 2) {
    log.line(
        "usage: machine-id-setup ROOT (or run as init, derive-machine-id, wait-for-fuses or "
        "machine-id-check)");
    return 2;
  }
  tarn::boot::SetupRequest request;
  request.root = argv[1];
  while (request.root.size() > 1 && request.root.back() == '/') request.root.pop_back();
  request.fuse_wait = fuse_wait;
  request.defer_to_wrapper = true;
  const tarn::boot::SetupOutcome outcome = tarn::boot::machine_id_setup(sys, request, log);
  return outcome == tarn::boot::SetupOutcome::failed ? 1 : 0;
}
