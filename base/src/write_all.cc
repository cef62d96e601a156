// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/write_all.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "base/retry.h"

namespace tarn {

// Offers the remaining bytes and drops from the front what each call took, so a short write
// resumes at the first unsent byte. An error can leave a prefix already written.
Result<void, IoError> write_all(SysCalls& sys, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size(), SSIZE_MAX);
    const ssize_t written = retry_after_signal(static_cast<ssize_t>(-1),
                                               [&] { return sys.write(fd, bytes.data(), chunk); });
    if (written < 0) return fail(IoError::from_code(errno));
    // Carrying on after zero could loop forever, as the view would not shrink.
    if (written == 0) {
      return fail(
          IoError::with_static_message(IoErrorKind::WriteZero, "failed to write whole buffer"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace tarn
