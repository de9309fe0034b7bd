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
#include "cli/result_writer.h"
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
    std::optional<TextReader> reader;
    ReadInputInBlocks(
        options.input, [&](std::size_t size) { reader.emplace(options.encoding, size); },
        [&](std::string_view block) { reader->Read(block); });
    FileText input = reader->Finish();
    reader.reset();
    // Created before the pass, which can take a while, so that an output
    // that cannot be written is reported at once.
    std::optional<AtomicFile> file;
    if (target) file.emplace(*target);

    TextFigures in;
    if (options.stats) in = Measure(input.text, input.format.lineEndings);
    std::size_t codes = 0;
    ResultWriter result(input.format, file ? &*file : nullptr, options.stats);
    RunPass(options.pass, input.text, codes, result);
    std::u16string().swap(input.text);
    result.Finish();
    if (file) file->Commit();

    if (options.stats) diagnostics << FormatStats(options.pass, in, result.figures(), codes);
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
