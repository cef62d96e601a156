// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Shared by the end-to-end tests: what the tool is expected to print, built
// from the field values of the test images and the fixed wording of the
// layouts and diagnostics, and the few fixtures more than one test needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fuse_images.h"
#include "tool_process.h"

namespace tarn::testing {

struct Entry {
  std::string key;
  std::string value;
};

// The five entries of one image, in the default report order.
inline std::vector<Entry> all(const FieldValues& values) {
  return {{"cpu_id", values.cpu_id},
          {"reg_id", values.reg_id},
          {"hw_variant", values.hw_variant},
          {"serial_num", values.serial_num},
          {"mac_addr", values.mac_addr}};
}

inline Entry entry(const FieldValues& values, std::string_view key) {
  for (Entry& e : all(values)) {
    if (e.key == key) return e;
  }
  return {std::string(key), "<no such field>"};
}

// Image B with another serial number, so that several images in one test
// tell by their report which one was read.
inline FuseImage image_b_with_serial(std::uint32_t serial) {
  FuseImage image = image_b();
  put(image, 0xA0,
      {static_cast<std::uint8_t>(serial), static_cast<std::uint8_t>(serial >> 8),
       static_cast<std::uint8_t>(serial >> 16), static_cast<std::uint8_t>(serial >> 24)});
  return image;
}

inline FieldValues values_b_with_serial(std::string serial_text) {
  FieldValues values = kValuesB;
  values.serial_num = std::move(serial_text);
  return values;
}

enum class Layout { Text, Plain, JsonObject, JsonArray };
inline constexpr Layout kLayouts[] = {Layout::Text, Layout::Plain, Layout::JsonObject,
                                      Layout::JsonArray};

inline const char* layout_name(Layout layout) {
  switch (layout) {
    case Layout::Text:
      return "text";
    case Layout::Plain:
      return "--plain";
    case Layout::JsonObject:
      return "--json";
    case Layout::JsonArray:
      return "--json --plain";
  }
  return "?";
}

inline std::vector<std::string> layout_flags(Layout layout) {
  switch (layout) {
    case Layout::Text:
      return {};
    case Layout::Plain:
      return {"--plain"};
    case Layout::JsonObject:
      return {"--json"};
    case Layout::JsonArray:
      return {"--json", "--plain"};
  }
  return {};
}

// The report's bytes on stdout; the values never need JSON escapes.
inline std::string render(const std::vector<Entry>& entries, Layout layout) {
  std::string out;
  if (layout == Layout::Text || layout == Layout::Plain) {
    for (const Entry& e : entries) {
      if (layout == Layout::Text) out += e.key + ": ";
      out += e.value + "\n";
    }
    return out;
  }
  const bool object = layout == Layout::JsonObject;
  out += object ? "{" : "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    if (object) out += "\"" + entries[i].key + "\": ";
    out += "\"" + entries[i].value + "\"";
  }
  out += object ? "\n}\n" : "\n]\n";
  return out;
}

inline std::string read_file_line(const std::string& inner) {
  return "NVMem(ReadFile(" + inner + "))\n";
}

// `shown_path` as it appears inside the quoted text, escapes included.
inline std::string open_failure_line(const std::string& kind, const std::string& message,
                                     const std::string& shown_path) {
  return read_file_line("Custom { kind: " + kind + ", error: \"" + message +
                        " occurred with path `" + shown_path + "`\" }");
}

inline std::string not_found_line(const std::string& shown_path) {
  return open_failure_line("NotFound", "No such file or directory (os error 2)", shown_path);
}

inline const std::string kShortImageLine =
    read_file_line("Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" }");

struct Expected {
  std::string out;
  std::string err;
  int exit_status;
};

inline Expected report(std::string out) { return {std::move(out), "", 0}; }
inline Expected diagnostic(std::string line) { return {"", std::move(line), 1}; }

// Whole streams and the status, byte for byte.
inline void expect_outcome(const ToolOutcome& got, const Expected& want) {
  EXPECT_EQ(got.out, want.out);
  EXPECT_EQ(got.err, want.err);
  EXPECT_EQ(got.exit_status, want.exit_status);
}

// 488 bytes of nested directory names ending in "/": with it a path is too
// long for the reader's fixed path buffer and takes the other way.
inline std::string deep_directories() {
  std::string deep;
  for (int i = 0; i < 8; ++i) deep += std::string(60, static_cast<char>('k' + i)) + "/";
  return deep;
}

inline constexpr const char* kSysNvmemPath = "/sys/bus/nvmem/devices/imx-ocotp0/nvmem";

}  // namespace tarn::testing
