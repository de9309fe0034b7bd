// Both passes of every engine on the fuzz input, against the literal
// model; the default engine also on pieces of a few code units and on
// several threads, so that every input is cut and shared out although
// texts are cut to 600 code units, for the literal model is quadratic;
// and the engines on the text's Windows-1252 bytes (CheckEngines).
// An input that starts with the byte 0xFE runs with a random table
// (fuzz_input.h).
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvane::fuzz::CheckInputWithTable(
      data, size, 600, [](std::u16string_view text, const morvane::Table& table) {
        return morvane::oracle::CheckEngines(text, morvane::oracle::LiteralModel(), table);
      });
  return 0;
}
