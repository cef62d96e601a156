// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "fuse_device.h"

#include <fcntl.h>
#include <linux/module.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/retry.h"

namespace tarn::boot {
namespace {

// A device tree is a few hundred nodes; the OCOTP node sits three levels
// down (/soc/bus@.../efuse@...). The bounds keep a strange tree cheap.
constexpr int kMostTreeDepth = 4;
// Counted over one whole walk, not for each folder.
constexpr int kMostTreeNodes = 4000;

// True when one string of the list has both the start and the end: "fsl,imx6ull-ocotp" followed by
// "syscon" matches on its first string, "fsl,imx6ull-iomuxc" does not.
bool names_ocotp(std::string_view compatible) {
  // NUL-separated strings.
  while (!compatible.empty()) {
    const std::size_t end = compatible.find('\0');
    const std::string_view one = compatible.substr(0, end);
    if (one.starts_with("fsl,imx") && one.ends_with("-ocotp")) return true;
    if (end == std::string_view::npos) break;
    compatible.remove_prefix(end + 1);
  }
  return false;
}

// Walks depth first: tests the node's own compatible, then lists its folders and calls itself on
// each. `nodes` is shared by the whole walk, so once it passes kMostTreeNodes the calls still due
// return false at once. A node at depth 4 is still tested, but its children are not.
bool tree_has_ocotp(SysCalls& sys, const std::string& node, int depth, int& nodes) {
  if (++nodes > kMostTreeNodes) return false;
  // A compatible that cannot be read skips this test alone; the children are still looked at.
  if (std::optional<std::string> compatible = read_small_file(sys, node + "/compatible")) {
    if (names_ocotp(*compatible)) return true;
  }
  if (depth >= kMostTreeDepth) return false;
  const int fd = retry_after_signal(
      -1, [&] { return sys.open(node.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd < 0) return false;
  // The names are collected first, so that the folder is closed before the recursion and no
  // descriptor stays open for each level.
  std::vector<std::string> children;
  {
    OwnedFd owned(sys, fd);
    alignas(8) char buffer[4096];
    for (;;) {
      const ssize_t got = sys.getdents(fd, buffer, sizeof buffer);
      // The end of the folder and an error both end the list; the names found so far are still
      // walked.
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        // struct linux_dirent64: ino 8, off 8, reclen 2, type 1, name.
        unsigned short length = 0;
        std::memcpy(&length, buffer + at + 16, sizeof length);
        const unsigned char type = static_cast<unsigned char>(buffer[at + 18]);
        const char* name = buffer + at + 19;
        if (type == 4 /* DT_DIR */ && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
          children.emplace_back(name);
        }
        // A length of 0 would leave `at` where it is and loop for ever.
        if (length == 0) break;
        at += length;
      }
    }
  }
  return std::any_of(children.begin(), children.end(), [&](const std::string& child) {
    return tree_has_ocotp(sys, node + "/" + child, depth + 1, nodes);
  });
}

// Monotonic, so setting the clock during boot neither stretches nor cuts the wait; -1 when the
// clock cannot be read.
std::int64_t now_ms(SysCalls& sys) {
  struct timespec now {};
  if (sys.clock_gettime(CLOCK_MONOTONIC, &now) != 0) return -1;
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Opens the file for real, since a file that exists may still refuse to be read.
bool readable(SysCalls& sys, const std::string& path) {
  const int fd = retry_after_signal(
      -1, [&] { return sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
  if (fd < 0) return false;
  OwnedFd owned(sys, fd);
  return true;
}

}  // namespace

// Works in whole milliseconds: "1.5" gives 1000 + 5 * 100 = 1500. A fourth digit on either side of
// the point stays unread, so the length test at the end refuses "0005" and "1.2345"; "60.001"
// gives 60001, which is over the bound.
std::optional<std::int64_t> parse_fuse_wait(std::string_view text) {
  std::int64_t whole = 0;
  std::size_t at = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at < 3) {
    whole = whole * 10 + (text[at] - '0');
    ++at;
  }
  if (at == 0) return std::nullopt;
  std::int64_t ms = whole * 1000;
  if (at < text.size() && text[at] == '.') {
    ++at;
    std::int64_t scale = 100;
    const std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && scale > 0) {
      ms += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    // A point needs a digit behind it: "5." is refused here, as ".5" was above for having none in
    // front.
    if (at == first) return std::nullopt;
  }
  if (at != text.size() || ms > kMostFuseWaitMs) return std::nullopt;
  return ms;
}

std::int64_t fuse_wait_bound(const char* setting, BootLog& log) {
  if (setting == nullptr) return kDefaultFuseWaitMs;
  if (const std::optional<std::int64_t> ms = parse_fuse_wait(setting)) return *ms;
  log.line("TARN_FUSE_WAIT=" + std::string(setting) +
           " is not a number of seconds from 0 to 60 (such as 5 or 1.5); waiting at most the "
           "default 5 s");
  return kDefaultFuseWaitMs;
}

bool device_tree_has_ocotp(SysCalls& sys, const std::string& base) {
  int nodes = 0;
  return tree_has_ocotp(sys, base, 0, nodes);
}

void load_fuse_driver(SysCalls& sys, const std::string& modules, const std::string& release) {
  const std::string folder = modules + "/" + release;
  // 8 MiB in place of the default 4096 bytes, as modules.dep has a line for each module.
  const std::optional<std::string> dep = read_small_file(sys, folder + "/modules.dep", 8U << 20U);
  if (!dep) return;
  // A line "kernel/drivers/nvmem/nvmem-imx-ocotp.ko.xz: DEPENDENCIES".
  for (std::size_t start = 0; start < dep->size();) {
    std::size_t end = dep->find('\n', start);
    if (end == std::string::npos) end = dep->size();
    const std::string_view line(dep->data() + start, end - start);
    start = end + 1;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view file = line.substr(0, colon);
    const std::size_t slash = file.rfind('/');
    const std::string_view name = file.substr(slash == std::string_view::npos ? 0 : slash + 1);
    // Matches the plain name and those with a compression suffix.
    if (!name.starts_with("nvmem-imx-ocotp.ko")) continue;
    const std::string path = folder + "/" + std::string(file);
    const int fd =
        retry_after_signal(-1, [&] { return sys.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); });
    if (fd < 0) return;
    OwnedFd owned(sys, fd);
    // The kernel decompresses a compressed module itself (Linux 5.17 on).
    const int flags = name == "nvmem-imx-ocotp.ko" ? 0 : MODULE_INIT_COMPRESSED_FILE;
    // This also fails when the driver is already loaded, so the result decides nothing;
    // wait_for_file goes by the fuse file.
    static_cast<void>(sys.finit_module(fd, "", flags));
    return;
  }
}

// The file is tried before the clock, so a bound of 0 means a single look without a sleep. The
// bound is tested before each 10 ms step and the file after it, so the wait can end a little past
// the bound.
bool wait_for_file(SysCalls& sys, const std::string& path, std::int64_t bound_ms) {
  if (readable(sys, path)) return true;
  const std::int64_t start = now_ms(sys);
  if (start < 0) return false;
  for (;;) {
    const std::int64_t now = now_ms(sys);
    if (now < 0 || now - start >= bound_ms) return false;
    const struct timespec step = {0, 10 * 1000 * 1000};
    // An interrupted sleep only polls sooner.
    static_cast<void>(sys.nanosleep(&step));
    if (readable(sys, path)) return true;
  }
}

}  // namespace tarn::boot
