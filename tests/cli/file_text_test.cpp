#include "cli/script_text/file_text.h"
#include "cli/script_text/block_decoding.h"
#include "cli/script_text/positional_reading.h"
#include "cli/script_text/text_writer.h"
#include "cli/script_text/unknown_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/dialogue_text.h"
#include "support/literal_windows1252.h"
#include "support/utf8_text.h"
#include "text/utf8.h"
#include "text/windows1252.h"

namespace morvane::cli {
namespace {

std::string Written(std::u16string_view text, const FileFormat& format) {
  std::string bytes;
  WriteFileText(text, format, [&](std::string_view piece) { bytes += piece; });
  return bytes;
}

// A file whose encoding nobody names: UTF-8 where it is valid, else
// Windows-1252, characters outside Windows-1252 kept for the reader, in
// blocks of any size; bytes that are no text refused.
TEST(FileTextTest, AFileOfUnknownEncodingIsToldByItsBytes) {
  struct Case {
    std::string file;
    std::u16string text;  // empty with `refused`
    bool refused = false;
  };
  const Case cases[] = {
      {"MAN\ncaf\xC3\xA9", u"MAN\r\ncaf\u00E9"},
      {"\xEF\xBB\xBFMAN\r\n", u"MAN\r\n"},
      {"caf\xE9\r\x80", u"caf\u00E9\r\n\u20AC"},
      // Valid UTF-8 for a block and more, then a byte that is not.
      {std::string(40, 'a') + "\xC3\xA9" + std::string(40, 'b') + "\xE9",
       std::u16string(40, u'a') + u"\u00C3\u00A9" + std::u16string(40, u'b') + u"\u00E9"},
      {std::string(40, 'a') + "\xC4\x81\xF0\x9F\x98\x80",
       std::u16string(40, u'a') + u"\u0101\U0001F600"},
      {"tab\tform\f\x1B[0m", u"tab\tform\f\u001B[0m"},
      {std::string("M\0A\0", 4), u"", true},
      {"\xFF\xFEM", u"", true},
      {"\xFE\xFF", u"", true},
      {"\x7F"
       "ELF\x02\x01",
       u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TextReading reading;
    reading.blockBytes = 16;
    if (c.refused) {
      EXPECT_THROW(ReadTextOfUnknownEncoding(c.file, reading), NotText);
      continue;
    }
    EXPECT_EQ(ReadTextOfUnknownEncoding(c.file, reading).text.view(), c.text);
  }
  // The tool's own reading still refuses what is outside Windows-1252.
  EXPECT_THROW(ReadFileText(std::string_view("\xC4\x81"), Encoding::Utf8), RefusedText);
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
    EXPECT_EQ(read.text.view(), c.text) << c.file;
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
      EXPECT_EQ(ReadFileText(file, Encoding::Windows1252).text.view(), expected) << int{odd} << ' ' << at;
    }
  }
}

// The writer takes sixteen plain units at a time: a line break or a unit
// past ASCII at any offset, in either encoding, written at once and
// prepared ahead, comes back as it was read.
TEST(FileTextTest, ABytePastPrintableAsciiWritesRightAtAnyOffset) {
  struct Odd {
    Encoding encoding;
    std::string bytes;
  };
  const Odd odds[] = {{Encoding::Windows1252, "\n"},         {Encoding::Windows1252, "\r\n"},
                      {Encoding::Windows1252, "\xE9"},       {Encoding::Windows1252, "\x80"},
                      {Encoding::Utf8, "\r\n"},             {Encoding::Utf8, "\xC3\xA9"},
                      {Encoding::Utf8, "\xE2\x82\xAC"}};
  for (const Odd& odd : odds) {
    for (std::size_t at = 0; at < 40; ++at) {
      const std::string file = std::string(at, ' ') + odd.bytes + "~ abcdefghijklmnopq" + odd.bytes;
      const FileText read = ReadFileText(file, odd.encoding);
      EXPECT_EQ(Written(read.text.view(), read.format), file) << odd.bytes << ' ' << at;
      std::string bytes;
      TextWriter writer(read.format, [&](std::string_view piece) { bytes += piece; });
      TextWriter::Prepared prepared;
      writer.Prepare(read.text.view(), prepared);
      writer.Write(prepared);
      writer.Finish();
      EXPECT_EQ(bytes, file) << odd.bytes << ' ' << at << ", prepared";
    }
  }
}

// Stretches encoded ahead, some of them, as the threads of a pass do, cut
// anywhere (between a CR and its LF too), and written from what was
// prepared alone: in a file with runs of every ending, so that some
// stretches meet breaks of another ending than the commonest, and in files
// with one ending throughout, where the stretch itself is not kept.
TEST(FileTextTest, StretchesPreparedAheadWriteAsTheWholeText) {
  std::string mixed, lf, cr;
  for (int line = 0; line < 40; ++line) {
    mixed += std::string("l\xC3\xA9") + (line < 20 ? "\n" : line < 30 ? "\r\n" : "\r");
    lf += "l\xC3\xA9\n";
    cr += "\rl\xC3\xA9";
  }
  for (const std::string& lines : {mixed, lf, cr}) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
      const std::string file = (encoding == Encoding::Utf8 ? "\xEF\xBB\xBF" : "") + lines;
      const FileText read = ReadFileText(file, encoding);
      for (const std::size_t step :
           {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{50}}) {
        std::string bytes;
        TextWriter writer(read.format, [&](std::string_view piece) { bytes += piece; });
        TextWriter::Prepared prepared;
        for (std::size_t at = 0, k = 0; at < read.text.size(); at += step, ++k) {
          const std::u16string_view stretch = read.text.view().substr(at, step);
          if (k % 3 == 2) {
            writer.Write(stretch);
          } else {
            // What was prepared stands for the stretch, whose text is gone.
            std::u16string gone(stretch);
            writer.Prepare(gone, prepared);
            gone.assign(gone.size(), u'#');
            writer.Write(prepared);
          }
        }
        writer.Finish();
        EXPECT_EQ(bytes, file) << step;
      }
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

// UTF-16 and binary files, which NULs fill and only loose matching would
// pass as text, are refused in either encoding, at the first trouble in
// the file; a UTF-16 byte order mark with a word on what to do.
TEST(FileTextTest, RefusesNulsAndUtf16ByteOrderMarksInEitherEncoding) {
  const std::string nul = "NUL character: this looks like UTF-16 or a binary file";
  const std::string mark =
      "UTF-16 byte order mark: convert the file to UTF-8 first, e.g. iconv -f UTF-16 -t UTF-8";
  struct Case {
    std::string file;
    text::LineColumn utf8Where;
    std::string utf8Reason;
    text::LineColumn windows1252Where;
    std::string windows1252Reason;
  };
  const Case cases[] = {
      {std::string("H\0i\0 \0", 6), {1, 2}, nul, {1, 2}, nul},            // UTF-16LE
      {std::string("\0H\0i", 4), {1, 1}, nul, {1, 1}, nul},                // UTF-16BE
      {std::string("\xFF\xFEH\0", 4), {1, 1}, mark, {1, 1}, mark},        // with the mark
      {std::string("\xFE\xFF\0H", 4), {1, 1}, mark, {1, 1}, mark},
      {"\xFF\xFE", {1, 1}, mark, {1, 1}, mark},
      {std::string("\x7F" "ELF\x02\x01\x01\0", 8), {1, 8}, nul, {1, 8}, nul},
      {std::string("ok\r\nab\0", 7), {2, 3}, nul, {2, 3}, nul},
      {std::string("\xEF\xBB\xBF\0", 4), {1, 1}, nul, {1, 4}, nul},
      {std::string("\xFF\0", 2), {1, 1}, "invalid UTF-8: bytes FF", {1, 2}, nul},
      {std::string("\xE2\x86\x92\0", 4), {1, 2}, nul, {1, 4}, nul},
      // The mark only counts at the start.
      {"a\xFF\xFE", {1, 2}, "invalid UTF-8: bytes FF", {}, ""},
  };
  for (const Case& c : cases)
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
      const bool utf8 = encoding == Encoding::Utf8;
      const std::string& reason = utf8 ? c.utf8Reason : c.windows1252Reason;
      try {
        ReadFileText(c.file, encoding);
        EXPECT_EQ(reason, "") << "accepted " << c.file << " " << utf8;
      } catch (const RefusedText& refused) {
        EXPECT_EQ(refused.where, utf8 ? c.utf8Where : c.windows1252Where) << c.file << " " << utf8;
        EXPECT_EQ(std::string(refused.what()), reason) << c.file << " " << utf8;
      }
    }
}

// How a read ends: the text and its format, written back and unit by
// unit, or the refusal with its place.
template <class Read>
std::string OutcomeOf(Read read) {
  try {
    const FileText text = read();
    std::string outcome =
        Written(text.text, text.format) + (text.format.byteOrderMark ? " BOM" : "");
    for (const char16_t unit : text.text.view()) outcome.append(" ").append(std::to_string(unit));
    return outcome;
  } catch (const RefusedText& refused) {
    return std::to_string(refused.where.line) + ":" + std::to_string(refused.where.column) + " " +
           refused.what();
  }
}

// How a read in order ends, the file handed over `piece` bytes at a time
// at most, as a pipe may hand them, and of a size not known ahead; a read
// from positions in the same blocks must end alike.
std::string Outcome(std::string_view file, Encoding encoding, const TextReading& reading,
                    std::size_t piece = SIZE_MAX) {
  const std::string inOrder = OutcomeOf([&] {
    std::string_view rest = file;
    return ReadFileText(
        [&](char* into, std::size_t size) {
          size = std::min({size, piece, rest.size()});
          std::copy_n(rest.data(), size, into);
          rest.remove_prefix(size);
          return size;
        },
        encoding, 0, reading);
  });
  EXPECT_EQ(OutcomeOf([&] { return ReadFileText(file, encoding, reading); }), inOrder)
      << "read from positions";
  return inOrder;
}

// The bytes are decoded in blocks, several at once: a byte order mark, a
// UTF-8 sequence, a CR LF or an invalid sequence cut by a block's end is
// read as the whole file reads it, refusals with their places included,
// however the input hands the bytes over.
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
      "ab\xE0\x80\r\n\xC0\xAF\xF5",
      "x\x80\x80\x80\x80\x80\x80y",
      "\xFF\xFE",
      std::string("\xFE\xFF\0a", 4),
      std::string("ab\r\0\nc", 6),
      std::string("\xEF\xBB\xBF\xC3\0\xA9", 6),
  };
  for (const std::string& file : files) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
      const std::string whole =
          Outcome(file, encoding, {.threads = 1, .blockBytes = file.size() + 1});
      for (std::size_t block = 1; block <= file.size(); ++block) {
        for (const unsigned threads : {1u, 3u}) {
          EXPECT_EQ(Outcome(file, encoding, {.threads = threads, .blockBytes = block}), whole)
              << file << " in blocks of " << block << " on " << threads;
        }
        EXPECT_EQ(Outcome(file, encoding, {.threads = 2, .blockBytes = 4}, block), whole)
            << file << " handed over " << block << " bytes at a time";
      }
    }
  }
}

// Invalid UTF-8 in any block, found while the other threads read on and
// decode the blocks around it, is refused at its place.
TEST(FileTextTest, InvalidUtf8InAnyBlockIsRefusedAtItsPlace) {
  const std::string line = "@he left the caf\xC3\xA9 at dawn\n";
  std::string dialogue;
  for (int k = 0; k < 300; ++k) dialogue += line;
  for (std::size_t invalid = 0; invalid < 300; ++invalid) {
    std::string file = dialogue;
    file.insert(invalid * line.size(), "\xFF");
    EXPECT_EQ(Outcome(file, Encoding::Utf8, {.threads = 3, .blockBytes = 16}),
              std::to_string(invalid + 1) + ":1 invalid UTF-8: bytes FF");
  }
}

// A read that fails part way, while other threads decode and join the
// blocks before it, fails the whole read with what it threw.
TEST(FileTextTest, AFailedReadEndsTheReadingOnEveryThread) {
  const std::string file(1 << 15, 'x');
  for (int failing = 1; failing < 400; ++failing) {
    int reads = 0;
    std::string_view rest = file;
    const ReadMore more = [&](char* into, std::size_t size) {
      if (++reads == failing) throw std::runtime_error("read failed");
      size = std::min(size, rest.size());
      std::copy_n(rest.data(), size, into);
      rest.remove_prefix(size);
      return size;
    };
    EXPECT_THROW(ReadFileText(more, Encoding::Utf8, file.size(), {.threads = 4, .blockBytes = 64}),
                 std::runtime_error)
        << failing;
  }
}

// A file read from its positions whose every block, read again, reads as
// `after` (past the first read of each position, as the second round
// reads it); `before` the first time.
ReadAt ChangingFile(const std::string& before, const std::string& after) {
  auto readsOf = std::make_shared<std::map<std::uint64_t, int>>();
  auto lock = std::make_shared<std::mutex>();
  return [=, &before, &after](char* into, std::size_t size, std::uint64_t offset) {
    bool again = false;
    {
      const std::lock_guard guard(*lock);
      again = (*readsOf)[offset]++ > 0;
    }
    const std::string_view file = again ? after : before;
    const std::string_view from = file.substr(std::min<std::size_t>(offset, file.size()));
    size = std::min(size, from.size());
    std::copy_n(from.data(), size, into);
    return size;
  };
}

// A file read from positions that changes meanwhile, growing, shrinking or
// changing bytes between the round that counts the units and the one
// that decodes them, is refused as changed, not read half old, half new,
// and never decoded past the room counted (under the sanitizers, a write
// past it fails the test).  One that the first round finds longer or
// shorter than told is told apart: it may be a file of /sys, which the
// caller reads in order.
TEST(FileTextTest, AFileThatChangesWhileReadFromPositionsIsRefused) {
  const std::string before(1000, 'x');
  auto with = [&](std::size_t at, const std::string& bytes) {
    std::string file = before;
    return file.replace(at, bytes.size(), bytes);
  };
  // The last block of euro signs, three bytes each, turned to ASCII of the
  // same size: three times the units counted.
  std::string euros = before;
  for (std::size_t at = 901; at + 3 <= euros.size(); at += 3) euros.replace(at, 3, "\xE2\x82\xAC");
  struct Case {
    const char* name;
    std::string before;
    std::size_t toldBytes;
    std::string after;  // what reads see once the first round is done
    bool notAsLongAsTold;
  };
  const Case cases[] = {
      {"grown", before, before.size(), before + "x", false},
      {"shrunk", before, before.size(), before.substr(0, 900), false},
      {"a byte changed into more units", before, before.size(), with(500, "\n"), false},
      {"same size and units, other bytes", before, before.size(), with(500, "y"), false},
      {"bytes moved within a block", with(410, "ab"), before.size(), with(410, "ba"), false},
      {"euro signs turned to ASCII", euros, euros.size(), before, false},
      {"ASCII turned to euro signs", before, euros.size(), euros, false},
      {"a CR LF's LF moved to the next block", with(99, "\r\n"), before.size(), with(99, "\rx"),
       false},
      {"longer than told", before, before.size() - 1, before, true},
      {"shorter than told", "0-14\n", 4096, "0-14\n", true},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 4u}) {
      try {
        ReadFileText(ChangingFile(c.before, c.after), c.toldBytes, Encoding::Utf8,
                     {.threads = threads, .blockBytes = 100});
        ADD_FAILURE() << c.name << " was read";
      } catch (const InputNotAsLongAsTold&) {
        EXPECT_TRUE(c.notAsLongAsTold) << c.name << " on " << threads;
      } catch (const InputChanged&) {
        EXPECT_FALSE(c.notAsLongAsTold) << c.name << " on " << threads;
      }
    }
  }
}

// A regular file's read as a whole: the blocks' agreement, the file's
// status after the read, and a told size that is not the file's length.
TEST(FileTextTest, ARegularFileIsReadAsItStoodOrRefusedAsChanged) {
  const std::string text = "caf\xC3\xA9\n", other = "caf\xC3\xA8\n";
  struct Case {
    const char* name;
    std::string before, after;  // as ChangingFile reads them
    std::size_t toldBytes;
    bool statusMoved;     // the file's size or times, after the read
    std::string inOrder;  // what reading it in order gives
    std::string outcome;
  };
  const Case cases[] = {
      {"as it stood", text, text, text.size(), false, "", "read caf\xC3\xA9\n"},
      {"its times moved", text, text, text.size(), true, "", "changed"},
      {"a block read otherwise", text, other, text.size(), false, "", "changed"},
      // A file of /sys tells a size of 4096 and holds 5 bytes.
      {"shorter than told, untouched", "0-14\n", "0-14\n", 4096, false, "0-14\n", "read 0-14\n"},
      {"longer than told, untouched", text, text, 3, false, text, "read caf\xC3\xA9\n"},
      {"shorter than told, written to", "0-14\n", "0-14\n", 4096, true, "0-14\n", "changed"},
      {"invalid, untouched", "a\xFF\n", "a\xFF\n", 3, false, "", "refused"},
      // What was refused may be a mix of old and new.
      {"invalid, written to", "a\xFF\n", "a\xFF\n", 3, true, "", "changed"},
  };
  for (const Case& c : cases) {
    std::string_view rest = c.inOrder;
    const ReadMore more = [&](char* into, std::size_t size) {
      size = std::min(size, rest.size());
      std::copy_n(rest.data(), size, into);
      rest.remove_prefix(size);
      return size;
    };
    const FileAtPositions file{ChangingFile(c.before, c.after), [&] { return !c.statusMoved; }};
    std::string outcome;
    try {
      const FileText read = ReadRegularFileText(file, c.toldBytes, more, Encoding::Utf8,
                                                {.threads = 2, .blockBytes = 2});
      outcome = "read " + Written(read.text, read.format);
    } catch (const InputChanged&) {
      outcome = "changed";
    } catch (const RefusedText&) {
      outcome = "refused";
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
}

// Decoding stops before a character that would pass the room it is given,
// and writes nothing past it, whatever the bytes: those read again from a
// file may not be those that were counted.
TEST(FileTextTest, DecodingNeverWritesPastItsRoom) {
  struct Case {
    std::string bytes;
    bool utf8;
    std::size_t room;
    std::size_t units;  // decoded before it stops
    bool overran;
  };
  const Case cases[] = {
      {"abcdef", true, 6, 6, false},
      {"abcdefghijklmnop", true, 5, 0, true},  // a run of ASCII, put whole or not at all
      {"ab\n", true, 3, 2, true},              // a line break takes two units
      {"ab\r\n", false, 4, 4, false},
      // Runs and the CR LFs between them are taken together only as far
      // as they fit.
      {"ab\r\ncd\r\nef", true, 9, 8, true},
      {"\xE2\x82\xAC\xE2\x82\xAC", true, 1, 1, true},
      {"\xF0\x9F\x98\x80", true, 1, 0, true},  // a surrogate pair
      {"\x80\x81", false, 1, 1, true},
      {"a\xFF", true, 1, 1, false},  // invalid UTF-8 stops it first
  };
  for (const Case& c : cases) {
    std::u16string room(c.room + 4, u'#');
    const DecodedBlock block =
        DecodeBlock(c.bytes, c.bytes.size(), false, c.utf8, room.data(), c.room);
    EXPECT_EQ(block.units, c.units) << c.bytes;
    EXPECT_EQ(block.overran, c.overran) << c.bytes;
    EXPECT_EQ(room.substr(c.room), u"####") << c.bytes;
  }
}

// The units counted ahead are those that decoding makes, and no fewer
// where it stops: for text made of every kind of byte that counts (breaks
// of each ending, characters of one to four UTF-8 bytes, and in some
// texts bytes that are not UTF-8), long enough to be counted sixteen
// bytes at a time and past 255 rounds of them, in both encodings and
// widths, with and without a byte order mark.
TEST(FileTextTest, TheUnitsCountedAreThoseDecoded) {
  const char* const valid[] = {"I said ",
                               "a",
                               "\r",
                               "\n",
                               "\r\n",
                               "\t",
                               "\xC3\xA9",
                               "\xC2\xBF",
                               "\xE2\x82\xAC",
                               "\xF0\x9F\x98\x80",
                               "\xF4\x8F\xBF\xBF"};
  const char* const invalid[] = {"\x80", "\xFF", "\xC3", "\xE2\x82"};
  std::mt19937 random(25);
  for (int round = 0; round < 300; ++round) {
    const std::size_t tokens = round < 30 ? 3000 + random() % 3000 : random() % 30;
    std::string bytes = round % 3 == 0 ? "\xEF\xBB\xBF" : "";
    for (std::size_t k = 0; k < tokens; ++k)
      bytes += round % 4 == 1 && random() % 500 == 0 ? invalid[random() % std::size(invalid)]
                                                     : valid[random() % std::size(valid)];
    for (const bool utf8 : {false, true})
      for (const bool fileStart : {false, true}) {
        auto check = [&](auto unit) {
          using Unit = decltype(unit);
          const std::size_t counted = CountUnits<Unit>(bytes, bytes.size(), fileStart, utf8);
          std::vector<Unit> room(counted + 1);
          const DecodedBlock decoded =
              DecodeBlock(bytes, bytes.size(), fileStart, utf8, room.data(), room.size());
          if (decoded.invalidAt)
            EXPECT_LE(decoded.units, counted);
          else
            EXPECT_EQ(decoded.units, counted) << "round " << round << (utf8 ? ", UTF-8" : "");
        };
        check(char{});
        check(char16_t{});
      }
  }
}

// Generated dialogue with every line ending and characters of one, two
// and three UTF-8 bytes, in both encodings.
std::string DialogueFile(Encoding encoding, std::uint32_t seed) {
  const std::u16string dialogue = morvane::oracle::DialogueText(20'000, false, seed);
  std::u16string text;
  std::size_t line = 0;
  for (std::size_t i = 0; i < dialogue.size(); ++i) {
    if (dialogue[i] != u'\r') {
      text += dialogue[i];
      continue;
    }
    ++i;  // its LF
    text += line % 5 == 1 ? u" caf\u00E9\u2026" : u"";
    text += line % 3 == 0 ? u"\n" : line % 3 == 1 ? u"\r\n" : u"\r";
    ++line;
  }
  if (encoding == Encoding::Windows1252) return oracle::EncodeWindows1252(text);
  std::string bytes = "\xEF\xBB\xBF";
  text::AppendUtf8(text, bytes);
  return bytes;
}

TEST(FileTextTest, GeneratedFilesReadTheSameInBlocksOnAnyThreadsAsInOne) {
  for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
    for (const std::uint32_t seed : {1u, 2u}) {
      const std::string file = DialogueFile(encoding, seed);
      const FileText whole =
          ReadFileText(file, encoding, {.threads = 1, .blockBytes = file.size()});
      ASSERT_EQ(Written(whole.text, whole.format), file);
      for (const std::size_t block : {3, 7, 64, 1000}) {
        for (const unsigned threads : {1u, 2u, 5u}) {
          const FileText read =
              ReadFileText(file, encoding, {.threads = threads, .blockBytes = block});
          EXPECT_EQ(read.text.view(), whole.text.view()) << block << " on " << threads;
          EXPECT_EQ(read.format.lineEndings, whole.format.lineEndings)
              << block << " on " << threads;
          EXPECT_EQ(read.format.byteOrderMark, whole.format.byteOrderMark);
        }
      }
    }
  }
}

// A text larger than the room reserved for it, from lines of a line break
// alone or a size told short of the file's, grows on the way while other
// threads decode the blocks before, and reads as the whole file does.
TEST(FileTextTest, ATextThatOutgrowsItsRoomReadsAsTheWholeFile) {
  std::string breaks;
  for (int k = 0; k < 30000; ++k) breaks += k % 3 == 0 ? "\n" : k % 3 == 1 ? "\r" : "\r\n";
  const std::string dialogue = DialogueFile(Encoding::Utf8, 4);
  struct Case {
    const std::string& file;
    std::size_t toldBytes;
  };
  const Case cases[] = {{breaks, breaks.size()}, {dialogue, dialogue.size() / 5}, {dialogue, 1}};
  for (const Case& c : cases) {
    const FileText whole =
        ReadFileText(c.file, Encoding::Utf8, {.threads = 1, .blockBytes = c.file.size()});
    ASSERT_EQ(Written(whole.text, whole.format), c.file);
    for (const std::size_t block : {100, 4096}) {
      for (const unsigned threads : {1u, 4u}) {
        std::string_view rest = c.file;
        const FileText read = ReadFileText(
            [&](char* into, std::size_t size) {
              size = std::min(size, rest.size());
              std::copy_n(rest.data(), size, into);
              rest.remove_prefix(size);
              return size;
            },
            Encoding::Utf8, c.toldBytes, {.threads = threads, .blockBytes = block});
        EXPECT_EQ(read.text.view(), whole.text.view()) << c.toldBytes << " in blocks of " << block;
        EXPECT_EQ(read.format.lineEndings, whole.format.lineEndings);
      }
    }
  }
  EXPECT_EQ(ReadFileText(breaks, Encoding::Utf8).text.size(), 2 * 30000u);
}

// Troubles far into a file, in blocks after the first: invalid UTF-8
// anywhere is refused before a character outside Windows-1252, and the
// first of each in the file counts, at its line and column, whichever
// block found it first.
TEST(FileTextTest, TroubleInLaterBlocksIsRefusedWhereTheWholeFileIsRefused) {
  const std::string dialogue = DialogueFile(Encoding::Utf8, 3);
  const std::string invalid = "\xE2\x82\x41", outside = "\xE2\x86\x92";  // E2 82, U+2192
  // The places, near a block's end and start among them; each trouble is
  // put in before a line break, which no character can straddle.
  std::vector<std::size_t> places;
  for (const std::size_t at : {999, 1000, 1001, 4096, 9000, 15000}) {
    const std::size_t line = dialogue.find_first_of("\r\n", at);
    ASSERT_NE(line, std::string::npos);
    places.push_back(line);
  }
  struct Case {
    std::size_t first, second;  // into `places`
    std::string firstBytes, secondBytes;
    std::size_t refused;  // the place refused, into `places`
    std::string reason;
  };
  const Case cases[] = {
      {2, 4, outside, invalid, 4, "invalid UTF-8: bytes E2 82"},
      {0, 5, invalid, invalid, 0, "invalid UTF-8: bytes E2 82"},
      {1, 3, outside, outside, 1, "character U+2192 is not in Windows-1252"},
      // Quoted across a block's end.
      {1, 5, "\xC0\xAF\xAF\xAF\xAF", outside, 1, "invalid UTF-8: bytes C0 AF AF AF"},
  };
  for (const Case& c : cases) {
    std::string file = dialogue;
    file.insert(places[c.second], c.secondBytes);
    file.insert(places[c.first], c.firstBytes);
    const std::size_t refusedAt =
        places[c.refused] + (c.refused == c.second ? c.firstBytes.size() : 0);
    const text::LineColumn where = oracle::LineColumnInUtf8(file, refusedAt);
    const std::string expected =
        std::to_string(where.line) + ":" + std::to_string(where.column) + " " + c.reason;
    for (const std::size_t block : {1000, 4096, 1 << 20}) {
      for (const unsigned threads : {1u, 4u}) {
        EXPECT_EQ(Outcome(file, Encoding::Utf8, {.threads = threads, .blockBytes = block}),
                  expected)
            << c.reason << " in blocks of " << block << " on " << threads;
      }
    }
  }
}

// The text in bytes, as the default passes take it: read in order and
// from positions, in blocks of any size, it is the UTF-16 text a byte a
// character, or refused with the same message at the same line and column
// (a character past U+FFFF counting one, as in UTF-16); written back, in
// whole and in prepared stretches, it gives the bytes the UTF-16 text
// gives.
TEST(FileTextTest, TheTextInBytesIsTheUtf16TextAByteACharacter) {
  auto outcomeOfBytes = [](auto read) {
    try {
      const FileBytes text = read();
      std::string written, prepared;
      WriteFileText(text.text.view(), text.format,
                    [&](std::string_view piece) { written += piece; });
      TextWriter writer(text.format, [&](std::string_view piece) { prepared += piece; });
      TextWriter::BasicPrepared<char> room;
      for (std::size_t at = 0; at < text.text.size(); at += 3) {
        writer.Prepare(text.text.view().substr(at, 3), room);
        writer.Write(room);
      }
      writer.Finish();
      EXPECT_EQ(prepared, written);
      std::string outcome = written + (text.format.byteOrderMark ? " BOM" : "");
      for (const char byte : text.text.view())
        outcome.append(" ").append(
            std::to_string(text::Windows1252ToUnit(static_cast<unsigned char>(byte))));
      return outcome;
    } catch (const RefusedText& refused) {
      return std::to_string(refused.where.line) + ":" + std::to_string(refused.where.column) +
             " " + refused.what();
    }
  };
  const std::string crLf =
      oracle::EncodeWindows1252(morvane::oracle::DialogueText(2000, true) + u"caf\u00E9\u2026\r\n");
  const std::string files[] = {
      "\xEF\xBB\xBF" "caf\xC3\xA9\r\n\xE2\x82\xAC\xC5\x93\r\rx\n\r",
      "M\xE9tal \x80\x81\x8D\x9D\xFF\r\n\x85 yes\nno\r",
      "\xF0\x9F\x98\x80 \xE2\x86\x92 \xC2\x80x\xFF\n",
      "ab\n\xF0\x9F\x98\x80\xF0\x9F\x98\x80 \xE2\x82",
      "a\rb\xE2\x86\x92\n\xC3",
      std::string("ok\r\n\xE2\x86\x92" "ab\0", 10),
      "\xFF\xFEH",
      DialogueFile(Encoding::Utf8, 1).substr(0, 3000),
      DialogueFile(Encoding::Windows1252, 1).substr(0, 3000),
      // Windows-1252 with CR LF throughout, whose blocks are read straight
      // into the text, one with a NUL and one with a UTF-16 mark far in.
      crLf,
      crLf + std::string(1, '\0') + crLf,
      "\xFF\xFE" + crLf,
      crLf + "\xFF\xFE" + crLf,
  };
  for (const std::string& file : files)
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252})
      for (const std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{64} << 10})
        for (const unsigned threads : {1u, 4u}) {
          SCOPED_TRACE(testing::Message() << file.substr(0, 20) << " in "
                                          << (encoding == Encoding::Utf8 ? "UTF-8" : "W-1252")
                                          << ", blocks of " << block << " on " << threads);
          const TextReading reading{.threads = threads, .blockBytes = block};
          const std::string wide = OutcomeOf([&] { return ReadFileText(file, encoding, reading); });
          EXPECT_EQ(outcomeOfBytes([&] { return ReadFileText<char>(file, encoding, reading); }),
                    wide);
          std::string_view rest = file;
          EXPECT_EQ(outcomeOfBytes([&] {
                      return ReadFileText<char>(
                          [&](char* into, std::size_t size) {
                            size = std::min(size, rest.size());
                            std::copy_n(rest.data(), size, into);
                            rest.remove_prefix(size);
                            return size;
                          },
                          encoding, 0, reading);
                    }),
                    wide)
              << "read in order";
        }
}

// A Windows-1252 file with CR LF throughout is its own text: its blocks
// are read from their positions straight into the text, and a file that
// reads otherwise there than when its units were counted is refused as
// changed, whatever the bytes became.
TEST(FileTextTest, AWindows1252TextReadStraightIntoItsRoomIsRefusedWhenItChanged) {
  std::string before;
  for (int line = 0; line < 100; ++line) before += "I said caf\xE9\x85\r\n";
  auto with = [&](std::size_t at, const std::string& bytes) {
    std::string file = before;
    return file.replace(at, bytes.size(), bytes);
  };
  const std::string afters[] = {with(500, "y"), with(401, "\n\r"), with(300, "\n"),
                                with(650, std::string(1, '\0'))};
  for (const std::string& after : afters)
    for (const unsigned threads : {1u, 4u}) {
      // Every read once the first round has looked past the file's end
      // sees the bytes after.
      auto pastTheEnd = std::make_shared<std::atomic<bool>>(false);
      const ReadAt file = [&, pastTheEnd](char* into, std::size_t size, std::uint64_t offset) {
        if (offset >= before.size()) *pastTheEnd = true;
        const std::string_view bytes = *pastTheEnd ? after : before;
        const std::string_view from = bytes.substr(std::min<std::size_t>(offset, bytes.size()));
        size = std::min(size, from.size());
        std::copy_n(from.data(), size, into);
        return size;
      };
      EXPECT_THROW(ReadFileText<char>(file, before.size(), Encoding::Windows1252,
                                      {.threads = threads, .blockBytes = 100}),
                   InputChanged)
          << after.substr(0, 20) << " on " << threads;
    }
}

}  // namespace
}  // namespace morvane::cli
