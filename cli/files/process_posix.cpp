#include "cli/files/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "cli/files/signals.h"

namespace morvane::cli {
namespace {

// A standard stream that the tool was started without gets /dev/null, so
// that no file the tool opens takes its number: the compressed text would
// go into the report.  It is opened for the other direction only, so that
// the tool's reads or writes there still fail ("Bad file descriptor") as
// they did on the closed descriptor.
void HoldClosedStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

// Arguments and file names are bytes here, passed on as they came.
Process StartProcess(int argc, char** argv) {
  HoldClosedStandardStreams();
  HandleSignals();
  return {std::vector<std::string>(argv, argv + argc), std::cerr};
}

}  // namespace morvane::cli
