// The lossless mode on the fuzz input: the literal decompress pass brings
// the compressed text back exactly, or the mode refuses the text and
// names the code that pass would expand in it.  Texts are cut to 2048
// code units, for the literal pass runs twice and is quadratic.
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvane::fuzz::CheckInput(data, size, 2048, morvane::oracle::CheckLossless);
  return 0;
}
