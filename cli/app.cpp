#include "cli/app.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "cli/atomic_file.h"
#include "cli/failure.h"
#include "cli/file_descriptor_io.h"
#include "cli/file_text.h"
#include "cli/stats.h"
#include "coding/passes.h"
#include "text/text_position.h"
#include "text/utf8.h"

namespace morvane::cli {
namespace {

constexpr const char* kStandardInputName = "<stdin>";

// The stretch as the message quotes it: control characters by number.
std::string Quoted(std::u16string_view stretch) {
  std::string out = "\"";
  for (char16_t unit : stretch) {
    if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) {
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(unit));
      out += name;
    } else {
      text::AppendUtf8(std::u16string_view(&unit, 1), out);
    }
  }
  return out + "\"";
}

std::u16string RunLossless(InString& search, std::u16string_view text, std::size_t& codes) {
  LosslessCompression result = CompressLossless(search, text);
  if (const std::optional<Stretch> code = result.expandableCode)
    throw RefusedText(text::LineColumnInUtf16(text, code->begin),
                      Quoted(text.substr(code->begin, code->end - code->begin)) +
                          " reads as a code when decompressed, so the text "
                          "has no lossless form");
  codes = result.replaced;
  return std::move(result.text);
}

std::u16string RunPass(Pass pass, std::u16string_view text, std::size_t& codes) {
  InString search;
  if (pass == Pass::Decompress) return decmp(search, text, &codes);
  if (pass == Pass::LosslessCompress) return RunLossless(search, text, codes);
  return cmp(search, text, &codes);
}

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
  }
  return 1;
}

}  // namespace morvane::cli
