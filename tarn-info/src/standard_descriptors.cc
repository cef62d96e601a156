// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "tarn-info/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/retry.h"

namespace tarn {

bool prepare_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the one just found closed.
    const int opened = retry_after_signal(-1, [] { return open("/dev/null", O_RDWR); });
    if (opened == -1) return false;
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  // Cannot fail: SIGPIPE is a valid signal and SIG_IGN a valid action.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
  return true;
}

}  // namespace tarn
