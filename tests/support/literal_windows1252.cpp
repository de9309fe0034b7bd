/*
 * Converts between UTF-16 units and Windows-1252 bytes through one table of pairs, searched from
 * either side. Units that the table doesn't name either keep their own value as the byte or have
 * none. The whole-text functions go unit by unit, so the length stays the same.
 */
#include "support/literal_windows1252.h"

#include <array>

namespace morvane::oracle {
namespace {

// The characters past U+00FF that Windows-1252 gives a byte, with the
// byte, in the code page's order.
constexpr std::array<std::array<char16_t, 2>, 27> kBeyond00FF = {{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

constexpr std::array<char16_t, 5> kUnassigned = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

}  // namespace

std::optional<unsigned char> LiteralWindows1252Byte(char16_t unit) {
  if (unit <= 0x7F || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
  // The rest of 0x80 to 0x9F gets nothing: U+0080 has no byte, since byte 0x80 belongs to U+20AC.
  for (char16_t control : kUnassigned)
    if (unit == control) return static_cast<unsigned char>(unit);
  for (const auto& [character, byte] : kBeyond00FF)
    if (character == unit) return static_cast<unsigned char>(byte);
  return std::nullopt;
}

char16_t LiteralWindows1252Character(unsigned char byte) {
  for (const auto& [character, itsByte] : kBeyond00FF)
    if (itsByte == byte) return character;
  // Bytes outside the table, the five unassigned ones included, are their own characters, so each
  // byte decodes and encodes back to itself.
  return byte;
}

std::u16string DecodeWindows1252(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char byte : bytes)
    text += LiteralWindows1252Character(static_cast<unsigned char>(byte));
  return text;
}

std::string EncodeWindows1252(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t unit : text) bytes += static_cast<char>(LiteralWindows1252Byte(unit).value());
  return bytes;
}

}  // namespace morvane::oracle
