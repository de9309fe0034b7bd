#include "cli/app.h"

#include <unistd.h>

#include <exception>
#include <new>
#include <optional>
#include <string>

#include "cli/atomic_file.h"
#include "cli/failure.h"
#include "cli/file_descriptor_io.h"
#include "cli/file_text.h"
#include "cli/pass.h"
#include "cli/stats.h"

namespace morvane::cli {
namespace {

constexpr const char* kStandardInputName = "<stdin>";

}  // namespace

int Run(const Options& options, std::ostream& diagnostics) {
  const bool fromStandardInput = options.input == kStandardStream;
  const std::string inputName = fromStandardInput ? kStandardInputName : options.input;
  const std::optional<std::string> target =
      options.inPlace ? std::optional<std::string>(options.input) : options.output;
  try {
    FileText input = ReadFileText(ReadInput(options.input), options.encoding);
    // Created before the pass, which can take a while, so that an output
    // that cannot be written is reported at once.
    std::optional<AtomicFile> file;
    if (target) file.emplace(*target);

    std::size_t codes = 0;
    const std::u16string result = RunPass(options.pass, input.text, codes);
    TextFigures in;
    if (options.stats) in = Measure(input.text, input.format.lineEndings);
    std::u16string().swap(input.text);

    WriteFileText(result, input.format, [&](std::string_view bytes) {
      if (file)
        file->Write(bytes);
      else
        WriteAll(STDOUT_FILENO, bytes, "standard output");
    });
    if (file) file->Commit();

    if (options.stats)
      diagnostics << FormatStats(options.pass, in, Measure(result, input.format.lineEndings),
                                 codes);
    return 0;
  } catch (const RefusedText& refused) {
    diagnostics << "morvane-cli: " << inputName << ':' << refused.where.line << ':'
                << refused.where.column << ": " << refused.what() << '\n';
  } catch (const Failure& failure) {
    diagnostics << "morvane-cli: " << failure.what() << '\n';
  } catch (const std::bad_alloc&) {
    diagnostics << "morvane-cli: out of memory\n";
  } catch (const std::exception& unexpected) {
    diagnostics << "morvane-cli: " << unexpected.what() << '\n';
  } catch (...) {
    diagnostics << "morvane-cli: an unexpected failure\n";
  }
  return 1;
}

}  // namespace morvane::cli
