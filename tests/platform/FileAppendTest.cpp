// Durable appends, here and (built for Windows) under Wine: the file is cut to the length the
// caller knows, the new bytes follow, and a file that holds less than that is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FileAppend.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path &path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class FileAppendTest : public ::testing::Test {
protected:
  fs::path Dir;
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("orbilog-append-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(Dir);
    ASSERT_TRUE(fs::create_directories(Dir));
  }
  void TearDown() override { fs::remove_all(Dir); }
  // A UTF-8 name with a letter outside ASCII, as a pilot ID or folder may give it.
  fs::path File() const { return Dir / fs::path(u8"points_\u010d.txt"); }
  std::string Name() const { return Utf8(File()); }
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Append(std::int64_t keep, const std::string &bytes, std::string &error) const {
    return AppendSynced(Name(), keep, bytes.data(), bytes.size(), error);
  }
};

TEST_F(FileAppendTest, GrowsFromTheKnownLengthAndCutsWhatAFailedAppendLeft) {
  std::string error;
  ASSERT_TRUE(Append(0, "1 2 3\n", error)) << error;
  ASSERT_TRUE(Append(6, "4 5 6\n", error)) << error;
  EXPECT_EQ(Read(), "1 2 3\n4 5 6\n");
  std::ofstream(File(), std::ios::binary | std::ios::app) << "7 8"; // a write that stopped
  ASSERT_TRUE(Append(12, "9 9 9\n", error)) << error;
  EXPECT_EQ(Read(), "1 2 3\n4 5 6\n9 9 9\n");
  ASSERT_TRUE(Append(18, "", error)) << "nothing new is no failure";
  EXPECT_EQ(Read(), "1 2 3\n4 5 6\n9 9 9\n");
}

TEST_F(FileAppendTest, RefusesAFileThatHoldsLessThanKnown) {
  std::string error;
  EXPECT_FALSE(Append(6, "x", error)) << "missing, and not a new file";
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(Append(0, "abc", error)) << error;
  EXPECT_FALSE(Append(6, "x", error));
  EXPECT_NE(error.find("holds 3 bytes, 6 expected"), std::string::npos) << error;
  EXPECT_EQ(Read(), "abc") << "left as it was";
  EXPECT_FALSE(AppendSynced(Utf8(Dir / "no" / "such.txt"), 0, "x", 1, error));
  EXPECT_FALSE(error.empty());
}

} // namespace
