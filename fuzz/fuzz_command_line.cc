// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The argument scan and the nvmem path it settles on, against a model of the
// grammar. Input: one flag byte (bit 0: ROOTFS_BASE is set), then
// NUL-separated strings: ROOTFS_BASE first when set, then the arguments,
// the program's name included.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "nvmem/field.h"
#include "support/check.h"
#include "support/strict_utf8.h"
#include "tarn-info/command_line.h"

namespace {

using tarn::fuzz::strict_utf8;

// Splits the fuzzer's bytes into C strings, hands them to the parser and compares the outcome with
// one worked out here independently. The default path is settled first, from a run with no
// arguments, because the later comparison falls back on it. Errors are then modelled in the order
// the parser must report them, each ending the run, so the option model below them sees only
// accepted argument lists.
constexpr std::string_view kRelativeNvmemPath = "sys/bus/nvmem/devices/imx-ocotp0/nvmem";

std::vector<std::string> split_on_nul(std::string_view bytes) {
  std::vector<std::string> pieces;
  if (bytes.empty()) return pieces;
  // Yields one piece more than there are NULs, so "a\0" gives "a" and an empty string; empty input
  // gives no piece at all.
  for (;;) {
    const std::size_t end = bytes.find('\0');
    pieces.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    bytes.remove_prefix(end + 1);
  }
}

std::string expected_default_path(const char* rootfs_base) {
  std::string path = "/";
  if (rootfs_base != nullptr && strict_utf8(rootfs_base)) path = rootfs_base;
  // An empty base gets no slash, which leaves the path relative; "/mnt" and "/mnt/" both give
  // "/mnt/sys/...", and an ill-formed base falls back to "/".
  if (!path.empty() && path.back() != '/') path += '/';
  path += kRelativeNvmemPath;
  return path;
}

bool one_clean_line(const std::string& text) {
  return !text.empty() && text.find_first_of("\n\r") == std::string::npos &&
         tarn::is_valid_utf8(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool rootfs_set = (data[0] & 1) != 0;
  std::vector<std::string> pieces =
      split_on_nul(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  std::string rootfs_value;
  if (rootfs_set && !pieces.empty()) {
    rootfs_value = pieces.front();
    pieces.erase(pieces.begin());
  }
  // With the flag set but no strings following, this is an empty string, not null, and the two
  // lead to different default paths.
  const char* rootfs_base = rootfs_set ? rootfs_value.c_str() : nullptr;
  std::vector<const char*> argv;
  // These pointers borrow from pieces, which must not be modified from here on.
  for (const std::string& piece : pieces) argv.push_back(piece.c_str());

  // The path without --nvmem, from an argument list of the program's name
  // alone.
  const char* const name_only[] = {"tarn-info"};
  auto defaults = tarn::parse_command_line(name_only, rootfs_base);
  FUZZ_CHECK(defaults.ok());
  const std::string default_path = defaults.value().nvmem_path;
  FUZZ_CHECK(default_path == expected_default_path(rootfs_base));
  FUZZ_CHECK(std::string_view(default_path).ends_with(kRelativeNvmemPath));

  auto parsed = tarn::parse_command_line(argv, rootfs_base);

  // Encoding outranks grammar: the first ill-formed argument is reported, counting the program's
  // name as 0, even if a trailing --nvmem is also present.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (strict_utf8(pieces[i])) continue;
    FUZZ_CHECK(!parsed.ok());
    FUZZ_CHECK(parsed.error().kind == tarn::UsageError::Kind::ArgumentNotUtf8);
    FUZZ_CHECK(parsed.error().position == i);
    FUZZ_CHECK(parsed.error().message() == "argument " + std::to_string(i) + " is not valid UTF-8");
    return 0;
  }
  if (!pieces.empty() && pieces.back() == "--nvmem") {
    FUZZ_CHECK(!parsed.ok());
    FUZZ_CHECK(parsed.error().kind == tarn::UsageError::Kind::NvmemWithoutPath);
    FUZZ_CHECK(parsed.error().position == pieces.size() - 1);
    FUZZ_CHECK(one_clean_line(parsed.error().message()));
    return 0;
  }
  FUZZ_CHECK(parsed.ok());
  const tarn::RunOptions& options = parsed.value();

  bool json = false;
  bool values_only = false;
  std::optional<std::string> nvmem_path;
  std::vector<tarn::Field> fields;
  // No word is skipped, not even one used as a path: "--nvmem --json" sets the path to "--json"
  // and also turns JSON on. Repeated fields are kept in order.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string& word = pieces[i];
    json = json || word == "--json";
    values_only = values_only || word == "--plain";
    // The last --nvmem wins. Reading i + 1 stays in range because a trailing --nvmem has already
    // returned above.
    if (word == "--nvmem") nvmem_path = pieces[i + 1];
    for (const tarn::Field field : tarn::kDefaultFields) {
      if (word == tarn::field_word(field)) fields.push_back(field);
    }
  }
  FUZZ_CHECK(options.json == json);
  FUZZ_CHECK(options.values_only == values_only);
  FUZZ_CHECK(options.selected_fields == fields);
  if (nvmem_path) {
    FUZZ_CHECK(options.nvmem_path == *nvmem_path);
  } else {
    FUZZ_CHECK(options.nvmem_path == default_path);
  }

  const auto effective = tarn::effective_fields(options);
  if (fields.empty()) {
    FUZZ_CHECK(std::equal(effective.begin(), effective.end(), tarn::kDefaultFields.begin(),
                          tarn::kDefaultFields.end()));
  } else {
    FUZZ_CHECK(std::equal(effective.begin(), effective.end(), fields.begin(), fields.end()));
  }
  return 0;
}
