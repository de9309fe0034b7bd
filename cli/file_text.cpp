#include "cli/file_text.h"

#include <cstdio>

#include "text/utf8.h"
#include "text/windows1252.h"

namespace morvane::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Output is encoded this many code units at a time and handed on once the
// buffer holds about this many bytes.
constexpr std::size_t kEncodeUnits = 16 * 1024;
constexpr std::size_t kWriteBytes = 256 * 1024;

std::string HexBytes(std::string_view bytes) {
  std::string hex;
  for (const char byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
    if (!hex.empty()) hex += ' ';
    hex += digits;
  }
  return hex;
}

std::string CodePoint(std::u16string_view text, std::size_t at) {
  char32_t point = text[at];
  if (point >= 0xD800 && point <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
      text[at + 1] <= 0xDFFF)
    point = 0x10000 + ((point - 0xD800) << 10) + (text[at + 1] - 0xDC00);
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
  return name;
}

std::u16string DecodeUtf8File(std::string& bytes, bool& byteOrderMark) {
  std::string_view content = bytes;
  byteOrderMark = content.starts_with(kByteOrderMark);
  if (byteOrderMark) content.remove_prefix(kByteOrderMark.size());

  if (const auto invalid = text::FindInvalidUtf8(content))
    throw RefusedText(text::LineColumnInUtf8(content, invalid->offset),
                      "invalid UTF-8: bytes " + HexBytes(invalid->bytes));
  std::u16string decoded = text::DecodeUtf8(content);
  std::string().swap(bytes);

  if (const auto outside = text::FindNonWindows1252(decoded))
    throw RefusedText(text::LineColumnInUtf16(decoded, *outside),
                      "character " + CodePoint(decoded, *outside) + " is not in Windows-1252");
  return decoded;
}

}  // namespace

FileText ReadFileText(std::string bytes, Encoding encoding) {
  FileText file;
  file.format.encoding = encoding;
  if (encoding == Encoding::Utf8) {
    file.text = DecodeUtf8File(bytes, file.format.byteOrderMark);
  } else {
    file.text = text::DecodeWindows1252(bytes);
    std::string().swap(bytes);
  }
  file.format.lineEndings = text::LineEndings::Unify(file.text);
  return file;
}

void WriteFileText(std::u16string_view text, const FileFormat& format,
                   const std::function<void(std::string_view)>& write) {
  std::string buffer;
  if (format.encoding == Encoding::Utf8 && format.byteOrderMark) buffer = kByteOrderMark;

  // Windows-1252 characters are never surrogates, so any split is safe.
  auto encode = [&](std::u16string_view piece) {
    for (std::size_t at = 0; at < piece.size(); at += kEncodeUnits) {
      const std::u16string_view chunk = piece.substr(at, kEncodeUnits);
      if (format.encoding == Encoding::Utf8)
        text::AppendUtf8(chunk, buffer);
      else
        buffer += text::EncodeWindows1252(chunk);
      if (buffer.size() >= kWriteBytes) {
        write(buffer);
        buffer.clear();
      }
    }
  };
  format.lineEndings.Restore(text, encode);
  if (!buffer.empty()) write(buffer);
}

}  // namespace morvane::cli
