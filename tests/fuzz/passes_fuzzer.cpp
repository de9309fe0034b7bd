// Both passes of every engine on the fuzz input, against the literal
// model; the default engine also on pieces of a few code units and on
// several threads, so that every input is cut and shared out although
// texts are cut to 600 code units, for the literal model is quadratic.
//
// An input that starts with the byte 0xFE runs with a random table in
// place of the built-in rows: the four bytes after it seed the table
// (support/random_table.h; the first of them, odd, lets it have up to 200
// rows, else 30), and the rest is the text.  Any other input runs with the
// built-in rows, the text as it stands, so that a plain file of dialogue
// is still an input and the seeds kept before tables keep their meaning.
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "coding/notation.h"
#include "fuzz/fuzz_input.h"
#include "support/random_table.h"

namespace {

constexpr std::uint8_t kTableMark = 0xFE;
constexpr std::size_t kSeedBytes = 4;

// A row's units are printable ASCII: each is its byte.
std::string Narrow(std::u16string_view units) {
  return std::string(units.begin(), units.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using morvane::Table;
  if (size == 0 || data[0] != kTableMark) {
    morvane::fuzz::CheckInput(data, size, 600, [](std::u16string_view text) {
      return morvane::oracle::CheckEngines(text);
    });
    return 0;
  }
  std::uint32_t seed = 0;
  std::size_t at = 1;
  for (; at < size && at <= kSeedBytes; ++at) seed = seed << 8 | data[at];
  std::mt19937 random(seed);
  const Table table = morvane::oracle::RandomTable(random, (seed >> 24) % 2 == 1 ? 200 : 30);
  morvane::fuzz::CheckInput(data + at, size - at, 600, [&](std::u16string_view text) {
    auto disagreement = morvane::oracle::CheckEngines(text, morvane::oracle::LiteralModel(), table);
    // The table the finding needs, to read it without rerunning the seed.
    if (disagreement) {
      std::fprintf(stderr, "with the table of seed %08X:\n", static_cast<unsigned>(seed));
      for (const morvane::Row& row : table)
        std::fprintf(stderr, "%04X=%s\n", static_cast<unsigned>(morvane::CodeValue(row.code)),
                     Narrow(row.phrase).c_str());
    }
    return disagreement;
  });
  return 0;
}
