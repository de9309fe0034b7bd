#include <iostream>

#include "cli/app.h"
#include "cli/command_line.h"
#include "cli/failure.h"
#include "cli/file_descriptor_io.h"
#include "cli/signals.h"

int main(int argc, char** argv) {
  using namespace morvane::cli;
  HandleSignals();
  AllowManyOpenFiles();
  const CommandLine commandLine = ParseCommandLine(argc, argv);
  if (commandLine.options) return Run(*commandLine.options, std::cerr);

  std::cerr << commandLine.standardError;
  try {
    WriteStandardOutput(commandLine.standardOutput);
  } catch (const Failure& failure) {
    std::cerr << "morvane-cli: " << failure.what() << '\n';
    return 1;
  }
  return commandLine.exitStatus;
}
