// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The site key, ROOT/etc/tarn-info/machine-id.key: read from one descriptor
// opened inside the root (a link in the root resolves as on the booted
// system), its type, owner and mode checked on that descriptor, at most
// kSiteKeyLimit bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/sys_calls.h"

namespace tarn::boot {

inline constexpr const char* kSiteKeyPath = "etc/tarn-info/machine-id.key";
// A site key is a secret of some tens of bytes; 4 KiB leaves room for any
// form of it and bounds the time the boot spends on it.
inline constexpr std::size_t kSiteKeyLimit = 4096;

struct NoSiteKey {};  // not there: the project's key applies
struct SiteKey {
  std::vector<std::uint8_t> bytes;
};
struct SiteKeyProblem {
  std::string text;  // why it cannot be used, to follow "the site key ..."
};
using SiteKeyResult = std::variant<NoSiteKey, SiteKey, SiteKeyProblem>;

// `root_fd` is the root's directory; `shown` its path, for the messages.
SiteKeyResult read_site_key(SysCalls& sys, int root_fd, const std::string& shown);

// A key file given by path (derive-machine-id on a host): any owner and
// mode, but a regular file of 1 to kSiteKeyLimit bytes.
SiteKeyResult read_key_file(SysCalls& sys, const std::string& path);

}  // namespace tarn::boot
