// Both passes of every engine, and the lossless mode, on the fuzz input,
// against the literal model.
//
// Input bytes are Windows-1252 characters, except that 0xFF followed by two
// bytes writes any code unit (little-endian): so a plain file of dialogue
// is a useful input as it stands, and every code unit stays reachable.
// Texts are cut to kMaxUnits, for the literal model is quadratic.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/engine_checker.h"
#include "text/windows1252.h"

namespace {

constexpr std::size_t kMaxUnits = 600;
constexpr std::uint8_t kEscape = 0xFF;

std::u16string Decode(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i < size && text.size() < kMaxUnits; ++i) {
    if (data[i] != kEscape) {
      text += morvane::text::Windows1252ToUnit(data[i]);
    } else if (i + 2 < size) {
      text += static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
      i += 2;
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = Decode(data, size);
  for (const auto& disagreement :
       {morvane::oracle::CheckEngines(text), morvane::oracle::CheckLossless(text)}) {
    if (disagreement) {
      std::fprintf(stderr, "%s\n", disagreement->Describe().c_str());
      std::abort();
    }
  }
  return 0;
}
