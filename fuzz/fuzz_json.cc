// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// JSON string quoting and the two JSON layouts on arbitrary bytes. The whole
// input is quoted as one string; it also describes a report: one flag byte
// (bit 0: values only), then entries of [key selector][length][value bytes],
// the last one cut short by the end of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nvmem/field.h"
#include "nvmem/report.h"
#include "report/append_json_string.h"
#include "report/json_buffer.h"
#include "report/render.h"
#include "support/check.h"
#include "support/json_reader.h"
#include "support/strict_utf8.h"

namespace {

using tarn::fuzz::JsonReader;
using tarn::fuzz::strict_utf8;

bool has_control_byte(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

void check_string(std::string_view text) {
  tarn::JsonBuffer buffer;
  tarn::append_json_string(buffer, text);
  const std::string_view out = buffer.view();
  FUZZ_CHECK(!has_control_byte(out));
  // Ill-formed bytes are copied through, so even then the reader, told not
  // to check UTF-8, gives the input back.
  auto strings = JsonReader(out, strict_utf8(text)).read();
  FUZZ_CHECK(strings.has_value());
  FUZZ_CHECK(strings->size() == 1 && strings->front() == text);
}

void check_report(const std::uint8_t* data, std::size_t size) {
  tarn::Report report;
  const bool values_only = (data[0] & 1) != 0;
  bool all_utf8 = true;
  std::vector<std::string> expected;
  for (std::size_t pos = 1; pos + 1 < size;) {
    const tarn::Field key = static_cast<tarn::Field>(data[pos] % tarn::kDefaultFields.size());
    const std::size_t length = std::min<std::size_t>(data[pos + 1], size - pos - 2);
    std::string value(reinterpret_cast<const char*>(data + pos + 2), length);
    pos += 2 + length;
    all_utf8 = all_utf8 && strict_utf8(value);
    if (!values_only) expected.emplace_back(tarn::field_word(key));
    expected.push_back(value);
    report.entries.push_back(tarn::ReportEntry{tarn::field_word(key), std::move(value)});
  }

  const tarn::JsonBuffer json = tarn::render_report_json(report, values_only);
  const std::string_view out = json.view();
  FUZZ_CHECK(out.front() == (values_only ? '[' : '{'));
  FUZZ_CHECK(out.back() == (values_only ? ']' : '}'));
  // Line ends belong to the layout; every other control byte must be escaped.
  for (const char c : out) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
  auto strings = JsonReader(out, all_utf8).read();
  FUZZ_CHECK(strings.has_value());
  FUZZ_CHECK(*strings == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_string(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size > 0) check_report(data, size);
  return 0;
}
