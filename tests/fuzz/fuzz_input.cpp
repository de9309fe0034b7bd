/*
 * Turns fuzz bytes into UTF-16 text and hands it to a check, aborting when the check reports a
 * disagreement. An input marked for a table first spends its seed bytes on a random one, then the
 * remaining bytes go through the same decoding as an unmarked input.
 */
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "coding/notation.h"
#include "support/random_table.h"
#include "text/windows1252.h"

namespace morvane::fuzz {
namespace {

constexpr std::uint8_t kEscape = 0xFF;
constexpr std::uint8_t kTableMark = 0xFE;
constexpr std::size_t kSeedBytes = 4;

// A row's units are printable ASCII: each is its byte.
std::string Narrow(std::u16string_view units) {
  return std::string(units.begin(), units.end());
}

}  // namespace

void CheckInput(const std::uint8_t* data, std::size_t size, std::size_t maxUnits,
                const Check& check) {
  std::u16string text;
  for (std::size_t i = 0; i < size && text.size() < maxUnits; ++i) {
    if (data[i] != kEscape) {
      text += text::Windows1252ToUnit(data[i]);
    } else if (i + 2 < size) {
      // Low byte first: FF 41 01 gives U+0141. With fewer than two bytes left, the FF adds nothing
      // and reading goes on after it, so a final FF 41 gives just "A".
      text += static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
      i += 2;
    }
  }
  if (const auto disagreement = check(text)) {
    std::fprintf(stderr, "%s\n", disagreement->Describe().c_str());
    std::abort();
  }
}

void CheckInputWithTable(const std::uint8_t* data, std::size_t size, std::size_t maxUnits,
                         const TableCheck& check) {
  if (size == 0 || data[0] != kTableMark) {
    CheckInput(data, size, maxUnits,
               [&](std::u16string_view text) { return check(text, Table::BuiltIn()); });
    return;
  }
  std::uint32_t seed = 0;
  std::size_t at = 1;
  // High byte first: FE 01 02 03 04 gives seed 01020304, whose odd top byte allows 200 rows. An
  // input cut short keeps a zero top byte, so 30 rows, and an empty text.
  for (; at < size && at <= kSeedBytes; ++at) seed = seed << 8 | data[at];
  std::mt19937 random(seed);
  const Table table = oracle::RandomTable(random, (seed >> 24) % 2 == 1 ? 200 : 30);
  CheckInput(data + at, size - at, maxUnits, [&](std::u16string_view text) {
    auto disagreement = check(text, table);
    // The table the finding needs, to read it without rerunning the seed.
    if (disagreement) {
      // Printed here because CheckInput aborts once it has the disagreement.
      std::fprintf(stderr, "with the table of seed %08X:\n", static_cast<unsigned>(seed));
      for (const Row& row : table)
        std::fprintf(stderr, "%04X=%s\n", static_cast<unsigned>(CodeValue(row.code)),
                     Narrow(row.phrase).c_str());
    }
    return disagreement;
  });
}

}  // namespace morvane::fuzz
