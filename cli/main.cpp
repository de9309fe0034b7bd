/*
 * Reads the command line and either runs the tool with the options found or prints the text that
 * parsing left, with its exit status.
 */
#include <vector>

#include "cli/app.h"
#include "cli/command_line.h"
#include "cli/files/file_descriptor_io.h"
#include "cli/files/file_failure.h"
#include "cli/files/process.h"

int main(int argc, char** argv) {
  using namespace morvane::cli;
  const Process process = StartProcess(argc, argv);
  AllowManyOpenFiles();
  // These point into the strings of `process`, and no null pointer ends them as in argv, so the
  // count alone bounds them.
  std::vector<const char*> arguments;
  for (const std::string& argument : process.arguments) arguments.push_back(argument.c_str());
  const CommandLine commandLine =
      ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
  if (commandLine.options) return Run(*commandLine.options, process.diagnostics);

  process.diagnostics << commandLine.standardError;
  try {
    WriteStandardOutput(commandLine.standardOutput);
  } catch (const Failure& failure) {
    // A failed write replaces the parser's exit status with 1.
    process.diagnostics << "morvane-cli: " << failure.what() << '\n';
    return 1;
  }
  return commandLine.exitStatus;
}
