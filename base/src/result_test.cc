// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/result.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

Result<std::string, int> parsed(bool good) {
  if (!good) return fail(7);
  return std::string("cpu_id");
}

Result<void, int> done(bool good) {
  if (!good) return fail(7);
  return {};
}

TEST(Result, HoldsTheValueOrTheError) {
  auto good = parsed(true);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.take_value(), "cpu_id");
  auto bad = parsed(false);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), 7);
  EXPECT_TRUE(done(true).ok());
  EXPECT_EQ(done(false).error(), 7);
}

// The misuse of a Result stops the process in every build that keeps
// assertions; a release build has no check, so there is nothing to show.
TEST(ResultDeathTest, TakingWhatIsNotThereStops) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out of this build";
#else
  EXPECT_DEATH(static_cast<void>(parsed(false).value()), "value\\(\\) of a failed Result");
  EXPECT_DEATH(static_cast<void>(parsed(true).error()), "error\\(\\) of a successful Result");
  EXPECT_DEATH(static_cast<void>(done(true).error()), "error\\(\\) of a successful Result");
  EXPECT_DEATH(static_cast<void>(done(true).take_error()), "error\\(\\) of a successful Result");
#endif
}

}  // namespace
}  // namespace tarn
