// The tool's reading and writing of a file, on the fuzz input taken as a
// file's bytes in either encoding, read whole and in blocks of a few bytes
// on several threads, from positions and in order: a file the tool reads comes back byte for byte
// through decoding, unified line breaks, restored ones and encoding, the
// passes seeing what a simple model of the file says; a file it refuses (a
// NUL, a UTF-16 byte order mark, invalid UTF-8, a character outside
// Windows-1252) is refused for the reason and at the line and column that
// model gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cli/script_text/file_text.h"
#include "cli/script_text/positional_reading.h"
#include "cli/script_text/text_writer.h"
#include "support/literal_windows1252.h"

namespace {

using morvane::cli::Encoding;
using morvane::text::LineColumn;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void Finding(const std::string& what, std::string_view bytes) {
  std::fprintf(stderr, "%s, on %zu bytes:", what.c_str(), bytes.size());
  for (const char byte : bytes) std::fprintf(stderr, " %02X", static_cast<unsigned char>(byte));
  std::fprintf(stderr, "\n");
  std::abort();
}

// The file as the model reads it: the text with every line break as CR
// LF, or why and where it is refused.
struct Reading {
  std::u16string text;
  std::optional<std::string> refusal;
  LineColumn where;
};

// Counts lines and columns over the characters read: a line ends at LF,
// CR LF or a lone CR; a column is one character.
class Position {
 public:
  // `next` is the character after `c`, or -1 at the end.
  void Pass(char32_t c, long next) {
    if (c == U'\n' || (c == U'\r' && next != '\n')) {
      ++where.line;
      where.column = 1;
    } else {
      ++where.column;
    }
  }
  LineColumn where;
};

void AppendUnified(std::u16string& text, char16_t unit, long next) {
  if (unit == u'\r' || unit == u'\n') {
    if (unit == u'\n' || next != '\n') text += u"\r\n";
  } else {
    text += unit;
  }
}

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char signedByte : bytes) {
    const auto byte = static_cast<unsigned char>(signedByte);
    char digits[4];
    std::snprintf(digits, sizeof digits, "%s%02X", out.empty() ? "" : " ", byte);
    out += digits;
  }
  return out;
}

bool IsContinuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// The length of the UTF-8 sequence at `at` and its code point, or 0 when
// none begins there: no overlong form, no surrogate, nothing past
// U+10FFFF.
std::size_t SequenceAt(std::string_view bytes, std::size_t at, char32_t& point) {
  const unsigned char lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed second byte
  if (lead < 0x80) {
    point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at + k]);
    if (!IsContinuation(byte) || (k == 1 && (byte < low || byte > high))) return 0;
    point = (point << 6) | (byte & 0x3F);
  }
  return length;
}

constexpr const char* kNul = "NUL character: this looks like UTF-16 or a binary file";

// A UTF-16 byte order mark at the start refuses the file in either encoding.
bool RefusedAsUtf16(std::string_view bytes, Reading& reading) {
  if (!bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF")) return false;
  reading.refusal =
      "UTF-16 byte order mark: convert the file to UTF-8 first, e.g. iconv -f UTF-16 -t UTF-8";
  return true;
}

Reading ReadUtf8(std::string_view bytes) {
  Reading reading;
  if (RefusedAsUtf16(bytes, reading)) return reading;
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  Position position;
  // Invalid UTF-8 anywhere is reported before a character outside
  // Windows-1252, wherever that one stands.
  std::optional<std::pair<char32_t, LineColumn>> outside;
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t point = 0;
    const std::size_t length = SequenceAt(bytes, at, point);
    if (length == 0) {
      std::size_t shown = 1;
      while (shown < 4 && at + shown < bytes.size() &&
             IsContinuation(static_cast<unsigned char>(bytes[at + shown])))
        ++shown;
      reading.refusal = "invalid UTF-8: bytes " + Hex(bytes.substr(at, shown));
      reading.where = position.where;
      return reading;
    }
    // A NUL, like invalid UTF-8, before any character outside Windows-1252.
    if (point == 0) {
      reading.refusal = kNul;
      reading.where = position.where;
      return reading;
    }
    at += length;
    const long next = at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : -1;
    if (!outside &&
        (point > 0xFFFF || !morvane::oracle::LiteralWindows1252Byte(static_cast<char16_t>(point))))
      outside.emplace(point, position.where);
    if (!outside) AppendUnified(reading.text, static_cast<char16_t>(point), next);
    position.Pass(point, next);
  }
  if (outside) {
    char name[64];
    std::snprintf(name, sizeof name, "character U+%04X is not in Windows-1252",
                  static_cast<unsigned>(outside->first));
    reading.refusal = name;
    reading.where = outside->second;
  }
  return reading;
}

Reading ReadWindows1252(std::string_view bytes) {
  Reading reading;
  if (RefusedAsUtf16(bytes, reading)) return reading;
  Position position;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const long next = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : -1;
    if (bytes[at] == '\0') {
      reading.refusal = kNul;
      reading.where = position.where;
      return reading;
    }
    const char16_t unit =
        morvane::oracle::LiteralWindows1252Character(static_cast<unsigned char>(bytes[at]));
    AppendUnified(reading.text, unit, next);
    position.Pass(unit, next);
  }
  return reading;
}

// Read from positions, or in order as from a pipe; into UTF-16 or into
// Windows-1252 bytes, as the default passes take it.
enum class Source { kPositions, kInOrder };

template <class Unit>
morvane::cli::BasicFileText<Unit> Read(std::string_view bytes, Encoding encoding,
                                       const morvane::cli::TextReading& reading, Source source) {
  if (source == Source::kPositions)
    return morvane::cli::ReadFileText<Unit>(bytes, encoding, reading);
  return morvane::cli::ReadFileText<Unit>(
      [rest = bytes](char* into, std::size_t size) mutable {
        size = std::min(size, rest.size());
        std::copy_n(rest.data(), size, into);
        rest.remove_prefix(size);
        return size;
      },
      encoding, 0, reading);
}

std::u16string_view Wide(std::u16string_view text, std::u16string&) {
  return text;
}
std::u16string_view Wide(std::string_view text, std::u16string& into) {
  into.clear();
  for (const char byte : text)
    into += morvane::oracle::LiteralWindows1252Character(static_cast<unsigned char>(byte));
  return into;
}

template <class Unit>
void Check(std::string_view bytes, Encoding encoding, const morvane::cli::TextReading& reading,
           Source source) {
  const Reading expected = encoding == Encoding::Utf8 ? ReadUtf8(bytes) : ReadWindows1252(bytes);
  try {
    const morvane::cli::BasicFileText<Unit> file = Read<Unit>(bytes, encoding, reading, source);
    if (expected.refusal) Finding("read, though the model refuses it: " + *expected.refusal, bytes);
    std::u16string wide;
    if (Wide(file.text.view(), wide) != expected.text)
      Finding("read another text than the model's", bytes);
    std::string written;
    morvane::cli::WriteFileText(file.text.view(), file.format,
                                [&](std::string_view piece) { written += piece; });
    if (written != bytes) Finding("written back differently", bytes);
  } catch (const morvane::cli::RefusedText& refused) {
    if (!expected.refusal)
      Finding(std::string("refused, though the model reads it: ") + refused.what(), bytes);
    if (refused.what() != *expected.refusal)
      Finding(std::string("refused as ") + refused.what() + ", the model says " + *expected.refusal,
              bytes);
    if (refused.where != expected.where) Finding("refused at another line or column", bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Whole, and in blocks of a few bytes decoded side by side.
  const morvane::cli::TextReading readings[] = {{.threads = 1, .blockBytes = size + 1},
                                                {.threads = 3, .blockBytes = 1 + size % 7}};
  for (const morvane::cli::TextReading& reading : readings) {
    for (const Source source : {Source::kPositions, Source::kInOrder}) {
      Check<char16_t>(bytes, Encoding::Utf8, reading, source);
      Check<char16_t>(bytes, Encoding::Windows1252, reading, source);
      Check<char>(bytes, Encoding::Utf8, reading, source);
      Check<char>(bytes, Encoding::Windows1252, reading, source);
    }
  }
  return 0;
}
