// The input layer's regular file, read from its positions, and whether it
// stayed as it was opened.
#include "cli/files/file_descriptor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace morvane::cli {
namespace {

namespace fs = std::filesystem;

// A write by another program while the file is read moves its size or
// times; reading it does not.  The file's times are set far back first,
// so that a write within the clock tick of its making is told apart too.
TEST(FileDescriptorIoTest, AFileWrittenWhileOpenIsNoLongerUnchanged) {
  std::string pattern = (fs::temp_directory_path() / "morvane-input-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path path = fs::path(pattern) / "script.txt";
  struct Case {
    const char* name;
    std::function<void(int fd)> write;  // on a descriptor of its own, opened to write
    bool unchanged;
  };
  const Case cases[] = {
      {"only read", [](int) {}, true},
      {"a byte rewritten", [](int fd) { ASSERT_EQ(pwrite(fd, "y", 1, 3), 1); }, false},
      {"the same byte rewritten", [](int fd) { ASSERT_EQ(pwrite(fd, "x", 1, 3), 1); }, false},
      {"grown", [](int fd) { ASSERT_EQ(pwrite(fd, "x", 1, 8), 1); }, false},
      {"truncated", [](int fd) { ASSERT_EQ(ftruncate(fd, 2), 0); }, false},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary) << "xxxxxxxx";
    const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    bool read = false;
    ReadInputWith(path.string(),
                  [&](std::size_t expected, const ReadMore&, const FileAtPositions* file) {
                    ASSERT_NE(file, nullptr);
                    EXPECT_EQ(expected, 8u);
                    char bytes[8];
                    EXPECT_EQ(file->readAt(bytes, sizeof bytes, 0), 8u);
                    const int fd = open(path.c_str(), O_WRONLY);
                    ASSERT_GE(fd, 0);
                    c.write(fd);
                    close(fd);
                    EXPECT_EQ(file->unchanged(), c.unchanged) << c.name;
                    read = true;
                  });
    EXPECT_TRUE(read) << c.name;
  }
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace morvane::cli
