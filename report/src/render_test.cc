// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/render.h"

#include <gtest/gtest.h>

#include <string>

#include "fuse_images.h"
#include "nvmem/decode.h"

namespace tarn {
namespace {

// Checks both text layouts and both JSON shapes, mostly on reports decoded from image B, with a
// few built by hand for odd values. report_of decodes the chosen fields, and text_of and json_of
// render a report to a string. StringSink stands in for the output: it keeps what it is given and
// can refuse writes after a set number.
class StringSink final : public TextSink {
 public:
  Result<void, IoError> write(std::string_view bytes) override {
    if (fail_after_writes_ == 0) return fail(IoError::from_code(EPIPE));
    // Counting down from -1 moves away from zero, so the default does not reach the refusal above.
    --fail_after_writes_;
    text += bytes;
    return {};
  }
  std::string text;
  int fail_after_writes_ = -1;  // negative: never fail
};

Report image_b_report() { return decode_report(testing::image_b(), kDefaultFields); }

std::string text_of(const Report& report, bool values_only = false) {
  StringSink sink;
  EXPECT_TRUE(render_report_text(report, values_only, sink).ok());
  return sink.text;
}

std::string json_of(const Report& report, bool values_only = false) {
  return std::string(render_report_json(report, values_only).view());
}

TEST(RenderText, WorkedExampleWithKeys) {
  const std::string text = text_of(image_b_report());
  EXPECT_EQ(text, testing::kImageBText);
  EXPECT_EQ(text.size(), 118u);
}

TEST(RenderText, WorkedExampleValuesOnly) {
  const std::string text = text_of(image_b_report(), true);
  EXPECT_EQ(text, testing::kImageBPlain);
  EXPECT_EQ(text.size(), 68u);
}

TEST(RenderText, EmptyReportWritesNothingAndValuesAreNotEscaped) {
  EXPECT_EQ(text_of(Report{}), "");
  EXPECT_EQ(text_of(Report{}, true), "");
  Report odd;
  odd.entries.push_back({"cpu_id", "a\"b\\c\td\ne"});
  EXPECT_EQ(text_of(odd), "cpu_id: a\"b\\c\td\ne\n");
}

TEST(RenderText, StopsAtTheFirstFailedWrite) {
  StringSink sink;
  sink.fail_after_writes_ = 4;  // the second entry's key fails
  auto result = render_report_text(image_b_report(), false, sink);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), IoErrorKind::BrokenPipe);
  EXPECT_EQ(sink.text, "cpu_id: " + testing::kValuesB.cpu_id + "\n");
}

TEST(RenderJson, WorkedExampleObject) {
  const std::string json = json_of(image_b_report());
  EXPECT_EQ(json + "\n", testing::kImageBJsonObject);  // the final line end is written later
  EXPECT_EQ(json.size(), 155u);
}

TEST(RenderJson, WorkedExampleArray) {
  const std::string json = json_of(image_b_report(), true);
  EXPECT_EQ(json + "\n", testing::kImageBJsonArray);
  EXPECT_EQ(json.size(), 95u);
}

TEST(RenderJson, BufferGrowsOnceForTheObjectAndNeverForTheArray) {
  EXPECT_EQ(render_report_json(image_b_report(), false).capacity(), 256u);
  EXPECT_EQ(render_report_json(image_b_report(), true).capacity(), 128u);
}

TEST(RenderJson, ShapesOfSmallReports) {
  struct Case {
    std::vector<Field> fields;
    bool values_only;
    const char* json;
  };
  const Case cases[] = {
      {{}, false, "{}"},
      {{}, true, "[]"},
      {{Field::cpu_id}, false, "{\n  \"cpu_id\": \"0000000112345678\"\n}"},
      {{Field::cpu_id}, true, "[\n  \"0000000112345678\"\n]"},
      {{Field::cpu_id, Field::cpu_id},
       false,
       "{\n  \"cpu_id\": \"0000000112345678\",\n  \"cpu_id\": \"0000000112345678\"\n}"},
      {{Field::mac_addr, Field::cpu_id},
       false,
       "{\n  \"mac_addr\": \"00:12:34:56:78:9a\",\n  \"cpu_id\": \"0000000112345678\"\n}"},
      {{Field::hw_variant}, true, "[\n  \"0007\"\n]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_of(decode_report(testing::image_b(), c.fields), c.values_only), c.json);
  }
}

TEST(RenderJson, KeysAndValuesAreQuoted) {
  Report report;
  report.entries.push_back({"cpu_id", "\"\\\t\n\x1b/\x7f\xc3\xa9"});
  EXPECT_EQ(json_of(report), "{\n  \"cpu_id\": \"\\\"\\\\\\t\\n\\u001b/\x7f\xc3\xa9\"\n}");
}

}  // namespace
}  // namespace tarn
