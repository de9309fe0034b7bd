#include "cli/file_text.h"

#include <gtest/gtest.h>

#include <string>

#include "text/windows1252.h"

namespace morvane::cli {
namespace {

std::string Written(std::u16string_view text, const FileFormat& format) {
  std::string bytes;
  WriteFileText(text, format, [&](std::string_view piece) { bytes += piece; });
  return bytes;
}

TEST(FileTextTest, ThePassesSeeWindows1252WithCrLfAndTheFileComesBackAsItWas) {
  struct Case {
    std::string file;
    Encoding encoding;
    std::u16string text;
  };
  const Case cases[] = {
      {"", Encoding::Utf8, u""},
      {"\xEF\xBB\xBF", Encoding::Utf8, u""},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9\n\xE2\x82\xAC"
       "5\r\n",
       Encoding::Utf8, u"caf\u00E9\r\n\u20AC5\r\n"},
      {"a\rb\nc\r\n\xC2\x81", Encoding::Utf8, u"a\r\nb\r\nc\r\n\u0081"},
      {"caf\xE9\n\x80\x81\r", Encoding::Windows1252, u"caf\u00E9\r\n\u20AC\u0081\r\n"},
      // In Windows-1252 these three bytes are letters, not a byte order mark.
      {"\xEF\xBB\xBFx", Encoding::Windows1252, u"\u00EF\u00BB\u00BFx"},
  };
  for (const Case& c : cases) {
    const FileText read = ReadFileText(c.file, c.encoding);
    EXPECT_EQ(read.text, c.text) << c.file;
    EXPECT_EQ(Written(read.text, read.format), c.file);
  }
}

TEST(FileTextTest, LargeOutputArrivesWholeInBoundedPieces) {
  std::string file;
  for (int line = 0; line < 300000; ++line)
    file += line % 3 ? "\xC3\xA9t\xC3\xA9\n" : "dialogue\r\n";
  const FileText read = ReadFileText(file, Encoding::Utf8);
  std::string bytes;
  std::size_t largest = 0;
  WriteFileText(read.text, read.format, [&](std::string_view piece) {
    bytes += piece;
    largest = std::max(largest, piece.size());
  });
  EXPECT_EQ(bytes, file);
  EXPECT_LT(largest, file.size() / 4);
}

// Runs of printable ASCII are read eight bytes at a time: a byte that
// ends one (a line break, a byte past ASCII) reads right wherever it falls
// among the eight.
TEST(FileTextTest, ABytePastPrintableAsciiReadsRightAtAnyOffset) {
  for (const char odd : {'\n', '\r', '\x80', '\xE9'}) {
    for (std::size_t at = 0; at < 17; ++at) {
      const std::string tail = "~ abcdefghijklm";
      const std::string file = std::string(at, ' ') + odd + tail;
      const std::u16string oddRead =
          odd == '\n' || odd == '\r'
              ? u"\r\n"
              : std::u16string(1, text::Windows1252ToUnit(static_cast<unsigned char>(odd)));
      const std::u16string expected =
          std::u16string(at, u' ') + oddRead + std::u16string(tail.begin(), tail.end());
      EXPECT_EQ(ReadFileText(file, Encoding::Windows1252).text, expected) << int{odd} << ' ' << at;
    }
  }
}

// Stretches encoded ahead, some of them, as the threads of a pass do, cut
// anywhere (between a CR and its LF too), with runs of every ending, so
// that some stretches meet breaks of another ending than the commonest.
TEST(FileTextTest, StretchesPreparedAheadWriteAsTheWholeText) {
  std::string lines;
  for (int line = 0; line < 40; ++line)
    lines += std::string("l\xC3\xA9") + (line < 20 ? "\n" : line < 30 ? "\r\n" : "\r");
  for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
    const std::string file = (encoding == Encoding::Utf8 ? "\xEF\xBB\xBF" : "") + lines;
    const FileText read = ReadFileText(file, encoding);
    for (const std::size_t step :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{50}}) {
      std::string bytes;
      TextWriter writer(read.format, [&](std::string_view piece) { bytes += piece; });
      TextWriter::Prepared prepared;
      for (std::size_t at = 0, k = 0; at < read.text.size(); at += step, ++k) {
        const std::u16string_view stretch = std::u16string_view(read.text).substr(at, step);
        if (k % 3 == 2) {
          writer.Write(stretch);
        } else {
          writer.Prepare(stretch, prepared);
          writer.Write(stretch, prepared);
        }
      }
      writer.Finish();
      EXPECT_EQ(bytes, file) << step;
    }
  }
}

TEST(FileTextTest, RefusesInvalidUtf8AndCharactersOutsideWindows1252WithWhere) {
  struct Case {
    std::string file;
    text::LineColumn where;
    std::string reason;
  };
  const Case cases[] = {
      {"ok\nd\xC3\xA9j\xE0 vu", {2, 4}, "invalid UTF-8: bytes E0"},
      {"\xEF\xBB\xBF\x80", {1, 1}, "invalid UTF-8: bytes 80"},
      {"line\r\nab\xE2\x82", {2, 3}, "invalid UTF-8: bytes E2 82"},
      {"a\rb\xE2\x86\x92", {2, 2}, "character U+2192 is not in Windows-1252"},
      {"\xEF\xBB\xBF\xC2\x80", {1, 1}, "character U+0080 is not in Windows-1252"},
      {"\n\xF0\x9F\x98\x80 hi", {2, 1}, "character U+1F600 is not in Windows-1252"},
  };
  for (const Case& c : cases) {
    try {
      ReadFileText(c.file, Encoding::Utf8);
      ADD_FAILURE() << "accepted " << c.file;
    } catch (const RefusedText& refused) {
      EXPECT_EQ(refused.where, c.where) << c.file;
      EXPECT_EQ(std::string(refused.what()), c.reason) << c.file;
    }
  }
}

// The bytes may arrive in blocks of any size: a byte order mark, a UTF-8
// sequence, a CR LF or an invalid sequence cut by a block's end is read as
// the whole file reads it, refusals with their places included.
TEST(FileTextTest, BlocksOfAnySizeReadAsTheWholeFile) {
  const std::string files[] = {
      "\xEF\xBB\xBF"
      "caf\xC3\xA9\r\n\xE2\x82\xAC\r\rx\n\r",
      "\xEF\xBB",
      "\xEF\xBB\xBF",
      "a\r",
      "ok\r\nab\xE2\x82",
      "ok\r\xC3\xA9\x80\x80\x80\x80\x80",
      "a\rb\xE2\x86\x92\n\xC3",
      "\xF0\x9F\x98\x80\n\xED\xA0\x80",
  };
  auto read = [](const std::string& file, Encoding encoding, std::size_t block) {
    std::string outcome;
    try {
      TextReader reader(encoding);
      for (std::size_t at = 0; at < file.size(); at += block) reader.Read(file.substr(at, block));
      const FileText text = reader.Finish();
      outcome = Written(text.text, text.format) + (text.format.byteOrderMark ? " BOM" : "");
      for (const char16_t unit : text.text) outcome.append(" ").append(std::to_string(unit));
    } catch (const RefusedText& refused) {
      outcome = std::to_string(refused.where.line) + ":" + std::to_string(refused.where.column) +
                " " + refused.what();
    }
    return outcome;
  };
  for (const std::string& file : files) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
      const std::string whole = read(file, encoding, file.size() + 1);
      for (std::size_t block = 1; block <= file.size(); ++block)
        EXPECT_EQ(read(file, encoding, block), whole) << file << " in blocks of " << block;
    }
  }
}

}  // namespace
}  // namespace morvane::cli
