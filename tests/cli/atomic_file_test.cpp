// The output file in-process, with the unnamed temporary file and without,
// as on a file system that has none.
#include "cli/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "cli/files/signals.h"
#include "cli/script_text/result_writer.h"
#include "test_machine.h"

namespace morvane::cli {
namespace {

namespace fs = std::filesystem;
using testing::AclText;
using testing::HasAcl;
using testing::SetAcl;

// Runs each test twice, once letting AtomicFile work through an unnamed temporary file where that
// is possible and once never, and holds both ways to the same results. SetUp makes a fresh folder
// and TearDown removes it, so Files shows a temporary file left behind as one name too many. The
// tests write through an AtomicFile, then commit it or let a signal end the process, and
// afterwards compare the target's bytes, permissions, ACL and attributes.
class AtomicFileTest : public ::testing::TestWithParam<AtomicFile::Unnamed> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "morvane-atomic-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

TEST_P(AtomicFileTest, ANewFileIsMadeAsTheShellMakesItWhateverTheLengthOfItsName) {
  // A default ACL of the folder, where the file system has them, sets the
  // new file's permissions instead of the umask.
  const bool acls = SetAcl(dir_, ACL_TYPE_DEFAULT, "u::rw-,u:65534:r--,g::---,m::r--,o::---") == 0;
  const fs::path shell = dir_ / "shell.txt";  // what ">" makes
  // Opened with 0666, as a shell's redirection does, so the umask or the folder's default ACL
  // decides the rest. The file then serves as the reference for both names below.
  close(open(shell.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
  // 255 bytes is the longest name that common Linux file systems take, so a temporary name made by
  // lengthening the target's would fail here.
  for (const std::string& name : {std::string("new.txt"), std::string(255, 'n')}) {
    const fs::path target = dir_ / name;
    {
      AtomicFile file(target.string(), GetParam());
      file.Write("bytes");
      file.Commit();
    }
    EXPECT_EQ(Read(target), "bytes");
    EXPECT_EQ(fs::status(target).permissions(), fs::status(shell).permissions());
    EXPECT_EQ(AclText(target), AclText(shell));
    EXPECT_EQ(HasAcl(target), acls);
  }
  // The three are shell.txt, new.txt and the long name; a fourth would be a temporary file left
  // behind.
  EXPECT_EQ(Files().size(), 3u);
}

TEST_P(AtomicFileTest, AReplacedFileKeepsItsAclAndAttributesAndGainsNone) {
  const fs::path target = dir_ / "script.txt";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms(0640));
  const std::string acl = "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---";
  if (const int error = SetAcl(target, ACL_TYPE_ACCESS, acl))
    GTEST_SKIP() << "the test folder's file system keeps no ACLs: " << std::strerror(error);
  // The size 4 stores the letters without their terminating zero, which is why the read below
  // checks for 4 bytes.
  ASSERT_EQ(setxattr(target.c_str(), "user.note", "kept", 4, 0), 0) << std::strerror(errno);
  const std::string before = AclText(target);
  // A default ACL of the folder must not reach the replaced file.
  ASSERT_EQ(SetAcl(dir_, ACL_TYPE_DEFAULT, "u::rw-,u:65534:rwx,g::rwx,m::rwx,o::rwx"), 0);
  {
    AtomicFile file(target.string(), GetParam());
    file.Write("new");
    file.Commit();
  }
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(AclText(target), before);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0660));  // the mask in the group bits
  // Zero-filled, so that the four bytes read back end as a C string.
  char note[8] = {};
  EXPECT_EQ(getxattr(target.c_str(), "user.note", note, sizeof note), 4);
  EXPECT_STREQ(note, "kept");
  EXPECT_EQ(Files(), (std::set<std::string>{"script.txt"}));
}

TEST_P(AtomicFileTest, ASignalThatEndsTheToolLeavesTheTargetAndNoTemporaryFile) {
  const fs::path target = dir_ / "out.txt";
  std::ofstream(target) << "old";
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE}) {
    // The signal has to end a process, so a child does the writing and the test stays alive to
    // look at what is left.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The signal acts as it would on the tool run from a shell.
      std::signal(signal, SIG_DFL);
      HandleSignals();
      AtomicFile file(target.string(), GetParam());
      file.Write("new");
      raise(signal);
      // Reached if the signal did not end the child; the parent then sees a normal exit and fails.
      // _exit keeps the child from running the test program's own exit work.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal);
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Files(), (std::set<std::string>{"out.txt"})) << strsignal(signal);
  }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileTest,
                         ::testing::Values(AtomicFile::Unnamed::WherePossible,
                                           AtomicFile::Unnamed::Never),
                         [](const auto& test) {
                           return test.param == AtomicFile::Unnamed::Never ? "Named" : "Unnamed";
                         });

}  // namespace
}  // namespace morvane::cli
