// The text-log writer: appended CR LF lines, created files, ignored failures.
#include "platform/text_log.h"

#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace {

// Checks that AppendLogLine adds a text and CR LF to a file, creating it when absent and
// swallowing write failures, and that LogStamp has a fixed shape. Files are read back whole, so
// line ends count.
TEST(AppendLogLine, CreatesThenAppendsCrLfLines) {
  testsupport::TempDir dir;
  const auto file = dir / "device.log";
  AppendLogLine(file, "-- primeira");
  AppendLogLine(file, "");
  // The explicit length keeps the zero byte, where a plain literal would end at "com".
  AppendLogLine(file, std::string("com\0nulo", 8));
  EXPECT_EQ(testsupport::ReadFile(file), std::string("-- primeira\r\n\r\ncom\0nulo\r\n", 25));
}

TEST(AppendLogLine, KeepsWhatTheFileHeld) {
  testsupport::TempDir dir;
  const auto file = dir / "scale.log";
  testsupport::WriteFile(file, "antes\r\n");
  AppendLogLine(file, "depois");
  EXPECT_EQ(testsupport::ReadFile(file), "antes\r\ndepois\r\n");
}

TEST(AppendLogLine, IgnoresFilesThatCannotBeWritten) {
  testsupport::TempDir dir;
  EXPECT_NO_THROW(AppendLogLine(dir / "missing-folder" / "x.log", "nada"));
  EXPECT_NO_THROW(AppendLogLine(dir.Path(), "a folder is not a file"));
  EXPECT_NO_THROW(AppendLogLine({}, "no name"));
  // A missing parent folder is not created as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
}

TEST(LogStamp, HasTheLogShape) {
  const std::string stamp = LogStamp();
  ASSERT_EQ(stamp.size(), 18u) << stamp;
  // Zeros stand for digits; other characters must match exactly.
  const std::string shape = "00/00 00:00:00:000";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '0') EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
    else EXPECT_EQ(stamp[i], shape[i]) << stamp;
  }
}

}  // namespace
