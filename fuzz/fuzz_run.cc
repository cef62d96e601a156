// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Whole runs, from the argument list to the exit status, with the file
// system and the standard descriptors simulated in memory and every system
// call's outcome taken from the input: arguments, ROOTFS_BASE, the fuse
// file's bytes, the working directory, and interrupted, short or failing
// opens, reads and writes. Whatever happens, the run ends with one of the
// four statuses, closes what it opened, and prints what that status allows.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/sys_calls.h"
#include "support/check.h"
#include "support/json_reader.h"
#include "support/strict_utf8.h"
#include "tarn-info/run.h"

namespace {

constexpr int kFuseFd = 3;

class SimulatedSystem final : public tarn::SysCalls {
 public:
  explicit SimulatedSystem(FuzzedDataProvider& input) : input_(input) {}

  std::string file;           // what the fuse file holds
  std::string cwd = "/";      // the working directory getcwd reports
  std::string out;            // what reached descriptor 1
  std::string err;            // what reached descriptor 2
  bool write_failed = false;  // a write was refused for good
  bool fd_open = false;
  int stray_closes = 0;

  int open(const char* path, int /*flags*/, unsigned /*mode*/) override {
    constexpr int kErrors[] = {0, EINTR, ENOENT, EACCES, EISDIR, ENXIO, EMFILE, ENAMETOOLONG};
    const int error = input_.PickValueInArray(kErrors);
    if (error != 0) return fail(error);
    const std::string_view name(path);
    if (!name.ends_with("nvmem") && name != "/fuses") return fail(ENOENT);
    FUZZ_CHECK(!fd_open);
    fd_open = true;
    return kFuseFd;
  }

  ssize_t read(int fd, void* buffer, std::size_t count) override {
    FUZZ_CHECK(fd == kFuseFd && fd_open);
    switch (input_.ConsumeIntegralInRange(0, 4)) {
      case 1:
        count = std::min<std::size_t>(count, input_.ConsumeIntegralInRange<std::size_t>(1, 64));
        break;
      case 2:
        return fail(EINTR);
      case 3:
        return fail(EIO);
      case 4:
        return fail(EAGAIN);
      default:
        break;
    }
    count = std::min(count, file.size() - read_pos_);
    std::memcpy(buffer, file.data() + read_pos_, count);
    read_pos_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    FUZZ_CHECK(fd == 1 || fd == 2);
    constexpr int kErrors[] = {EAGAIN, ENOSPC, EPIPE, EIO};
    switch (input_.ConsumeIntegralInRange(0, 4)) {
      case 1:
        count = std::min<std::size_t>(count, input_.ConsumeIntegralInRange<std::size_t>(0, 64));
        break;
      case 2:
        return fail(EINTR);
      case 3:
        write_failed = true;
        return fail(input_.PickValueInArray(kErrors));
      default:
        break;
    }
    if (count == 0) write_failed = true;  // taken for a refusal by the writer
    (fd == 1 ? out : err).append(static_cast<const char*>(buffer), count);
    return static_cast<ssize_t>(count);
  }

  int close(int fd) override {
    if (fd != kFuseFd || !fd_open) {
      ++stray_closes;
      return fail(EBADF);
    }
    fd_open = false;
    return 0;
  }

  char* getcwd(char* buffer, std::size_t size) override {
    if (input_.ConsumeBool()) {
      errno = ENOENT;
      return nullptr;
    }
    if (size < cwd.size() + 1) {
      errno = ERANGE;
      return nullptr;
    }
    std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
    return buffer;
  }

 private:
  static int fail(int error) {
    errno = error;
    return -1;
  }

  FuzzedDataProvider& input_;
  std::size_t read_pos_ = 0;
};

std::string pick_argument(FuzzedDataProvider& input) {
  constexpr const char* kWords[] = {"--json", "--plain",    "--nvmem",    "/fuses",  "cpu_id",
                                    "reg_id", "hw_variant", "serial_num", "mac_addr"};
  const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords));
  if (pick < std::size(kWords)) return kWords[pick];
  return input.ConsumeRandomLengthString(64);
}

bool one_line(std::string_view text) {
  return text.size() >= 2 && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

void check_report(const SimulatedSystem& sys, bool json) {
  FUZZ_CHECK(sys.err.empty());
  FUZZ_CHECK(!sys.out.empty() && sys.out.back() == '\n');
  FUZZ_CHECK(tarn::fuzz::strict_utf8(sys.out));
  if (json) {
    FUZZ_CHECK(tarn::fuzz::JsonReader(sys.out, true).read().has_value());
  } else {
    for (const char c : sys.out) FUZZ_CHECK(c == '\n' || (c >= ' ' && c <= '~'));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::string> words = {"tarn-info"};
  const int count = input.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < count; ++i) words.push_back(pick_argument(input));
  std::optional<std::string> rootfs;
  if (input.ConsumeBool()) rootfs = input.ConsumeRandomLengthString(64);
  SimulatedSystem sys(input);
  sys.cwd += input.ConsumeRandomLengthString(32);
  sys.cwd.resize(std::strlen(sys.cwd.c_str()));
  sys.file =
      input.ConsumeBool() ? input.ConsumeRandomLengthString(300) : input.ConsumeBytesAsString(256);

  // Arguments are C strings: each ends at its first NUL, as argv would.
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  bool json = false;
  for (const char* word : argv) json = json || std::string_view(word) == "--json";

  const int status = tarn::run(argv, rootfs ? rootfs->c_str() : nullptr, sys);

  FUZZ_CHECK(!sys.fd_open);
  FUZZ_CHECK(sys.stray_closes == 0);
  switch (status) {
    case tarn::kExitReport:
      FUZZ_CHECK(!sys.write_failed);
      check_report(sys, json);
      return 0;
    case tarn::kExitDiagnostic:
    case tarn::kExitUsage:
      FUZZ_CHECK(!sys.write_failed);
      FUZZ_CHECK(sys.out.empty());
      FUZZ_CHECK(one_line(sys.err));
      FUZZ_CHECK(tarn::fuzz::strict_utf8(sys.err));
      if (status == tarn::kExitDiagnostic) {
        FUZZ_CHECK(sys.err.starts_with("NVMem("));
      }
      return 0;
    case tarn::kExitPrintFailure:
      FUZZ_CHECK(sys.write_failed);
      return 0;
    default:
      FUZZ_CHECK(false);
  }
  return 0;
}
