// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "init_wrapper.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/retry.h"
#include "boot_io.h"

namespace tarn::boot {
namespace {

bool exists(SysCalls& sys, const std::string& path) {
  struct stat status {};
  return sys.fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// A folder is a mount point of its own when it lies on another device than
// the folder above it.
bool is_mount_point(SysCalls& sys, const std::string& path, const std::string& parent) {
  struct stat here {
  }, above{};
  if (sys.fstatat(AT_FDCWD, path.c_str(), &here, 0) != 0) return false;
  if (sys.fstatat(AT_FDCWD, parent.c_str(), &above, 0) != 0) return false;
  return here.st_dev != above.st_dev;
}

void mount_one(SysCalls& sys, BootLog& log, const char* type, const std::string& where,
               unsigned long flags, const char* data) {
  if (retry_after_signal(-1, [&] { return sys.mount(type, where.c_str(), type, flags, data); }) !=
      0) {
    log.line("cannot mount " + std::string(type) + " on " + where + ": " + error_text(errno));
  }
}

}  // namespace

void mount_what_is_missing(SysCalls& sys, const InitRequest& request, BootLog& log) {
  const BootPaths& paths = request.paths;
  if (!exists(sys, paths.proc + "/self")) {
    mount_one(sys, log, "proc", paths.proc, MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr);
  }
  if (!exists(sys, paths.sys + "/kernel")) {
    mount_one(sys, log, "sysfs", paths.sys, MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr);
  }
  // A kernel without CONFIG_DEVTMPFS_MOUNT leaves /dev as the image has it.
  if (!exists(sys, request.dev + "/null")) {
    mount_one(sys, log, "devtmpfs", request.dev, MS_NOSUID, "mode=0755");
  }
  // As systemd mounts it, which keeps the mount it finds.
  if (!is_mount_point(sys, paths.run, request.root)) {
    mount_one(sys, log, "tmpfs", paths.run, MS_NOSUID | MS_NODEV | MS_STRICTATIME,
              "mode=0755,size=20%,nr_inodes=800k");
  }
}

void run_init(SysCalls& sys, const InitRequest& request, BootLog& log) {
  // This program, to be skipped should an init be a link to it.
  struct stat self {};
  const bool know_self =
      sys.fstatat(AT_FDCWD, (request.paths.proc + "/self/exe").c_str(), &self, 0) == 0;
  std::vector<char*> arguments(request.arguments.begin(), request.arguments.end());
  if (arguments.empty()) arguments.push_back(nullptr);
  arguments.push_back(nullptr);
  std::string tried;
  for (const char* init : request.inits) {
    struct stat status {};
    if (know_self && sys.fstatat(AT_FDCWD, init, &status, 0) == 0 && status.st_dev == self.st_dev &&
        status.st_ino == self.st_ino) {
      tried += std::string(tried.empty() ? "" : ", ") + init + " (this wrapper)";
      continue;
    }
    if (!tried.empty()) log.line("cannot run " + tried + "; running " + init + " instead");
    arguments[0] = const_cast<char*>(init);
    sys.execve(init, arguments.data(), request.environment);
    tried += std::string(tried.empty() ? "" : ", ") + init + ": " + error_text(errno);
  }
  log.line("cannot run any init (" + tried + "); waiting");
  while (request.wait_for_ever) {
    const struct timespec hour = {3600, 0};
    static_cast<void>(sys.nanosleep(&hour));
  }
}

void init_wrapper(SysCalls& sys, const InitRequest& request, const char* fuse_wait) {
  BootLog early(sys, STDERR_FILENO, "tarn-info-init");
  mount_what_is_missing(sys, request, early);
  // The line goes to the kernel's log, which the journal takes in later.
  const std::string kmsg = request.dev + "/kmsg";
  const int fd = retry_after_signal(
      -1, [&] { return sys.open(kmsg.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0); });
  OwnedFd owned(sys, fd);
  BootLog log(sys, fd >= 0 ? fd : STDERR_FILENO, "machine-id-setup");
  SetupRequest setup;
  setup.root = request.root;
  setup.paths = request.paths;
  setup.fuse_wait = fuse_wait;
  static_cast<void>(machine_id_setup(sys, setup, log));
  BootLog init_log(sys, fd >= 0 ? fd : STDERR_FILENO, "tarn-info-init");
  run_init(sys, request, init_log);
}

}  // namespace tarn::boot
