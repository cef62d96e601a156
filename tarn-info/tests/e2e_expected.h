// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Shared by the end-to-end tests: what the tool is expected to print (each
// test image's report in every layout, and the diagnostic lines built from
// their fixed wording), and the few fixtures more than one test needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuse_images.h"
#include "tool_process.h"

namespace tarn::testing {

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

// One image's whole report in each layout, final line end included. They are
// written out, not built from the field values: an oracle that assembled the
// layouts would get a wrong separator or indent wrong the same way the tool
// did, and pass it.
struct Reports {
  std::string text;
  std::string plain;
  std::string json_object;
  std::string json_array;

  const std::string& in(Layout layout) const {
    switch (layout) {
      case Layout::Text:
        return text;
      case Layout::Plain:
        return plain;
      case Layout::JsonObject:
        return json_object;
      case Layout::JsonArray:
        return json_array;
    }
    return text;
  }
};

inline const Reports kReportsA = {
    "cpu_id: 070605040b0a0908\n"
    "reg_id: 9b9a99989f9e9d9c\n"
    "hw_variant: 42918\n"
    "serial_num: 2745344416\n"
    "mac_addr: 8b:8a:89:88:8d:8c\n",
    "070605040b0a0908\n9b9a99989f9e9d9c\n42918\n2745344416\n8b:8a:89:88:8d:8c\n",
    "{\n"
    "  \"cpu_id\": \"070605040b0a0908\",\n"
    "  \"reg_id\": \"9b9a99989f9e9d9c\",\n"
    "  \"hw_variant\": \"42918\",\n"
    "  \"serial_num\": \"2745344416\",\n"
    "  \"mac_addr\": \"8b:8a:89:88:8d:8c\"\n"
    "}\n",
    "[\n"
    "  \"070605040b0a0908\",\n"
    "  \"9b9a99989f9e9d9c\",\n"
    "  \"42918\",\n"
    "  \"2745344416\",\n"
    "  \"8b:8a:89:88:8d:8c\"\n"
    "]\n",
};

// Image B's texts are shared with the unit tests, so they live with the image.
inline const Reports kReportsB = {kImageBText, kImageBPlain, kImageBJsonObject, kImageBJsonArray};

inline const Reports kReportsAllBurnt = {
    "cpu_id: ffffffffffffffff\n"
    "reg_id: ffffffffffffffff\n"
    "hw_variant: 65535\n"
    "serial_num: 4294967295\n"
    "mac_addr: ff:ff:ff:ff:ff:ff\n",
    "ffffffffffffffff\nffffffffffffffff\n65535\n4294967295\nff:ff:ff:ff:ff:ff\n",
    "{\n"
    "  \"cpu_id\": \"ffffffffffffffff\",\n"
    "  \"reg_id\": \"ffffffffffffffff\",\n"
    "  \"hw_variant\": \"65535\",\n"
    "  \"serial_num\": \"4294967295\",\n"
    "  \"mac_addr\": \"ff:ff:ff:ff:ff:ff\"\n"
    "}\n",
    "[\n"
    "  \"ffffffffffffffff\",\n"
    "  \"ffffffffffffffff\",\n"
    "  \"65535\",\n"
    "  \"4294967295\",\n"
    "  \"ff:ff:ff:ff:ff:ff\"\n"
    "]\n",
};

inline const Reports kReportsUnburnt = {
    "cpu_id: 0000000000000000\n"
    "reg_id: 0000000000000000\n"
    "hw_variant: 0000\n"
    "serial_num: 0000000000\n"
    "mac_addr: 00:00:00:00:00:00\n",
    "0000000000000000\n0000000000000000\n0000\n0000000000\n00:00:00:00:00:00\n",
    "{\n"
    "  \"cpu_id\": \"0000000000000000\",\n"
    "  \"reg_id\": \"0000000000000000\",\n"
    "  \"hw_variant\": \"0000\",\n"
    "  \"serial_num\": \"0000000000\",\n"
    "  \"mac_addr\": \"00:00:00:00:00:00\"\n"
    "}\n",
    "[\n"
    "  \"0000000000000000\",\n"
    "  \"0000000000000000\",\n"
    "  \"0000\",\n"
    "  \"0000000000\",\n"
    "  \"00:00:00:00:00:00\"\n"
    "]\n",
};

// Image B with another serial number, so that several images in one test
// tell by their report which one was read.
inline FuseImage image_b_with_serial(std::uint32_t serial) {
  FuseImage image = image_b();
  put(image, 0xA0,
      {static_cast<std::uint8_t>(serial), static_cast<std::uint8_t>(serial >> 8),
       static_cast<std::uint8_t>(serial >> 16), static_cast<std::uint8_t>(serial >> 24)});
  return image;
}

// Image B's reports with `serial_text` where its serial number stands.
inline Reports reports_b_with_serial(const std::string& serial_text) {
  Reports reports = kReportsB;
  for (std::string* text :
       {&reports.text, &reports.plain, &reports.json_object, &reports.json_array}) {
    const std::size_t at = text->find(kValuesB.serial_num);
    if (at != std::string::npos) text->replace(at, kValuesB.serial_num.size(), serial_text);
  }
  return reports;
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
