// The lossless mode on the fuzz input: the literal decompress pass brings
// the compressed text back exactly, or the mode refuses the text and
// names the code that pass would expand in it; and on the text's
// Windows-1252 bytes (on stand-ins for characters without one) the mode
// gives what it gives in UTF-16 (CheckLossless).  Texts are cut to 2048
// code units, for the literal pass runs twice and is quadratic.  An input
// that starts with the byte 0xFE runs with a random table (fuzz_input.h).
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvane::fuzz::CheckInputWithTable(data, size, 2048,
                                     [](std::u16string_view text, const morvane::Table& table) {
                                       return morvane::oracle::CheckLossless(text, table);
                                     });
  return 0;
}
