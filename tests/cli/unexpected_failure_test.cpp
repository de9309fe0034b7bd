// A failure that no part of the tool expects, thrown in the middle of
// writing the output: the run still ends with a message and status 1, and
// the temporary file is gone.  This program stands in for two system calls
// that the tool's code linked into it makes: open() refuses an unnamed
// temporary file, as file systems without O_TMPFILE do, so that the
// temporary file has a name that could be left behind; write() and
// pwrite() throw, while armed, the kind of exception that only a fault inside the tool
// would throw.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/app.h"

namespace {

bool writesThrow = false;
int unnamedRefused = 0;
int writesThrown = 0;

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    ++unnamedRefused;
    errno = EOPNOTSUPP;
    return -1;
  }
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
  }
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  if (writesThrow && fd > STDERR_FILENO) {
    ++writesThrown;
    throw std::logic_error("an internal fault");
  }
  return syscall(SYS_write, fd, bytes, count);
}

// A file of the tool's own is written from positions.
extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  if (writesThrow && fd > STDERR_FILENO) {
    ++writesThrown;
    throw std::logic_error("an internal fault");
  }
  return syscall(SYS_pwrite64, fd, bytes, count, offset);
}

namespace morvane::cli {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class UnexpectedFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directory(folder);
  }
  void TearDown() override {
    writesThrow = false;
    fs::remove_all(folder);
  }

  const fs::path folder =
      fs::temp_directory_path() / ("morvane-unexpected-" + std::to_string(getpid()));
};

TEST_F(UnexpectedFailureTest, IsAMessageAndStatusOneAndLeavesNoTemporaryFile) {
  const fs::path input = folder / "script.txt";
  const std::string text = "@Do you want to go?\n";
  std::ofstream(input, std::ios::binary) << text;

  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "to a new file");
    std::vector<std::string> words = {"morvane-cli", "compress", input.string()};
    if (inPlace) {
      words.push_back("--in-place");
    } else {
      words.push_back("-o");
      words.push_back((folder / "compressed.txt").string());
    }
    std::vector<const char*> arguments;
    for (const std::string& word : words) arguments.push_back(word.c_str());
    const CommandLine commandLine =
        ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
    ASSERT_TRUE(commandLine.options.has_value());
    const Options& options = *commandLine.options;
    std::ostringstream diagnostics;
    unnamedRefused = writesThrown = 0;
    writesThrow = true;
    const int status = cli::Run(options, diagnostics);
    writesThrow = false;

    // The failure struck where meant: a named temporary file was being
    // written.
    EXPECT_GE(unnamedRefused, 1);
    EXPECT_GE(writesThrown, 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(diagnostics.str(), "morvane-cli: an internal fault\n");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"script.txt"});
    EXPECT_EQ(Contents(input), text);
  }
}

}  // namespace
}  // namespace morvane::cli
