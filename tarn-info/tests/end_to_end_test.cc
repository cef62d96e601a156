#include <gtest/gtest.h>

#include "fuse_images.h"
#include "tool_process.h"

namespace tarn::testing {
namespace {

TEST(EndToEnd, DefaultLayoutOnImageB) {
  TempDir dir;
  const std::string image = dir.write_file("fuses.bin", image_bytes(image_b()));
  const ToolOutcome outcome = run_tool({.args = {"--nvmem", image}});
  EXPECT_EQ(outcome.out,
            "cpu_id: 0000000112345678\nreg_id: 00000000ffffffff\nhw_variant: 0007\n"
            "serial_num: 0000012345\nmac_addr: 00:12:34:56:78:9a\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.exit_status, 0);
}

}  // namespace
}  // namespace tarn::testing
