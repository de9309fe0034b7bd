#include <iostream>

#include "cli/app.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
  const morvane::cli::CommandLine commandLine = morvane::cli::ParseCommandLine(argc, argv);
  if (!commandLine.options) {
    std::cout << commandLine.standardOutput;
    std::cerr << commandLine.standardError;
    return commandLine.exitStatus;
  }
  return morvane::cli::Run(*commandLine.options, std::cerr);
}
