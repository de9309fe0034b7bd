#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/windows1252.h"

namespace morvane::fuzz {
namespace {

constexpr std::uint8_t kEscape = 0xFF;

}  // namespace

void CheckInput(const std::uint8_t* data, std::size_t size, std::size_t maxUnits,
                const Check& check) {
  std::u16string text;
  for (std::size_t i = 0; i < size && text.size() < maxUnits; ++i) {
    if (data[i] != kEscape) {
      text += text::Windows1252ToUnit(data[i]);
    } else if (i + 2 < size) {
      text += static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
      i += 2;
    }
  }
  if (const auto disagreement = check(text)) {
    std::fprintf(stderr, "%s\n", disagreement->Describe().c_str());
    std::abort();
  }
}

}  // namespace morvane::fuzz
