#include "cli/file_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/utf8.h"
#include "text/windows1252.h"

namespace morvane::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Output is handed on once the buffer holds this many bytes.  Past them
// it takes what a stretch's first and last units add (a CR held back and a
// break, or a byte order mark) and a chunk of units encoded at once, each
// unit in at most three bytes (UTF-8; a CR LF takes two bytes or fewer).
constexpr std::size_t kWriteBytes = 256 * 1024;
constexpr std::size_t kMaxUnitBytes = 3;
constexpr std::size_t kChunkUnits = 16 * 1024;
constexpr std::size_t kBufferSlack = 8 + kMaxUnitBytes * (kChunkUnits + 1);

// The invalid sequence quoted in a refusal: its first byte and at most
// three continuation bytes after it.
constexpr std::size_t kQuotedBytes = 4;

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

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

enum class Sequence { Complete, CutShort, Invalid };

// The UTF-8 sequence that starts with the byte `at[0]`, at least 0x80, of
// `size` bytes: overlong forms, surrogates and code points past U+10FFFF
// are invalid, and so is a sequence that ends before it is complete.
Sequence DecodeSequence(const unsigned char* at, std::size_t size, char32_t& point,
                        std::size_t& length) {
  const unsigned char lead = at[0];
  if (lead < 0xC2 || lead > 0xF4) return Sequence::Invalid;
  length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (k == size) return Sequence::CutShort;
    const unsigned char next = at[k];
    if (!IsContinuation(next)) return Sequence::Invalid;
    if (k == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F) ||
                   (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F)))
      return Sequence::Invalid;
    point = (point << 6) | (next & 0x3F);
  }
  return Sequence::Complete;
}

// The end of the run of printable ASCII bytes (the units they read as,
// with nothing to check) in `bytes` from `from` on, up to `size`: looked
// for eight bytes at a time, as most script text is such a run between
// line breaks.
std::size_t PrintableAsciiEnd(const unsigned char* bytes, std::size_t from, std::size_t size) {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLows = 0x0101010101010101, kHighs = 0x8080808080808080;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes + i, sizeof eight);
      // Flags each byte of 0x80 or more, and each one below 0x20; the
      // lowest flag is the first such byte, those above it may be false.
      const std::uint64_t flagged = (eight | ((eight - kLows * 0x20) & ~eight)) & kHighs;
      if (flagged != 0) return i + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
    }
  }
  while (i < size && bytes[i] >= 0x20 && bytes[i] < 0x80) ++i;
  return i;
}

// The part of a stretch that encodes on its own: without a line feed
// first, which may end a CR before the stretch, and a CR last, which a line
// feed after it may end.
std::u16string_view Inner(std::u16string_view stretch) {
  if (!stretch.empty() && stretch.front() == u'\n') stretch.remove_prefix(1);
  if (!stretch.empty() && stretch.back() == u'\r') stretch.remove_suffix(1);
  return stretch;
}

char* PutEnding(char* out, text::LineEnding ending) {
  if (ending != text::LineEnding::Lf) *out++ = '\r';
  if (ending != text::LineEnding::Cr) *out++ = '\n';
  return out;
}

// Writes the run of ASCII units other than CR at the start of `units`,
// sixteen at a time where the processor takes them at once, and returns
// how many it wrote; the units after them are left to the caller.
std::size_t PutPlainAscii(std::u16string_view units, char*& out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i cr = _mm_set1_epi16(u'\r');
  for (; i + 16 <= units.size(); i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(units.data() + i);
    const __m128i low = _mm_loadu_si128(at), high = _mm_loadu_si128(at + 1);
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(low, high), nonAscii), _mm_setzero_si128());
    const __m128i crs = _mm_or_si128(_mm_cmpeq_epi16(low, cr), _mm_cmpeq_epi16(high, cr));
    if (_mm_movemask_epi8(ascii) != 0xFFFF || _mm_movemask_epi8(crs) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    out += 16;
  }
#else
  (void)units;
  (void)out;
#endif
  return i;
}

// Encodes `units` into `out`, which has room for kMaxUnitBytes a unit, every
// CR LF among them written by `lineBreak`; returns the end of the bytes.
template <typename LineBreak>
char* EncodeUnits(std::u16string_view units, bool utf8, char* out, LineBreak lineBreak) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    i += PutPlainAscii(units.substr(i), out);
    if (i == units.size()) break;
    const char16_t unit = units[i];
    if (unit < 0x80) {
      if (unit == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
        out = lineBreak(out);
        ++i;
      } else {
        *out++ = static_cast<char>(unit);
      }
    } else if (!utf8) {
      *out++ = static_cast<char>(*text::UnitToWindows1252(unit));
    } else if (unit < 0x800) {
      *out++ = static_cast<char>(0xC0 | (unit >> 6));
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      // Windows-1252 characters are never surrogates.
      *out++ = static_cast<char>(0xE0 | (unit >> 12));
      *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

}  // namespace

TextReader::TextReader(Encoding encoding, std::size_t expectedBytes)
    : started_(encoding == Encoding::Windows1252) {
  file_.format.encoding = encoding;
  // A break written as LF grows by one unit; most lines are longer than 16.
  file_.text.reserve(expectedBytes + expectedBytes / 16 + 16);
}

void TextReader::EmitAscii(const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const std::size_t taken = std::min(count, kChunk - used_);
    std::copy_n(bytes, taken, chunk_ + used_);
    used_ += taken;
    bytes += taken;
    count -= taken;
    if (used_ == kChunk) Flush();
  }
}

void TextReader::Flush() {
  file_.text.append(chunk_, used_);
  used_ = 0;
}

void TextReader::LineBreak(text::LineEnding ending) {
  file_.format.lineEndings.Add(ending);
  Emit(u'\r');
  Emit(u'\n');
}

text::LineColumn TextReader::Here() {
  Flush();
  const std::u16string_view text = file_.text;
  text::LineColumn where;
  std::size_t start = 0;
  for (std::size_t at = text.find(u"\r\n"); at != std::u16string_view::npos;
       at = text.find(u"\r\n", start)) {
    ++where.line;
    start = at + 2;
  }
  if (pendingCr_) return {where.line + 1, 1};
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] < 0xDC00 || text[i] > 0xDFFF) ++where.column;
  return where;
}

void TextReader::Invalid(std::string_view from) {
  failed_ = true;
  invalidAt_ = Here();
  invalid_ = from.substr(0, kQuotedBytes);
  ThrowInvalidOnceKnown(false);
}

void TextReader::ThrowInvalidOnceKnown(bool atEnd) {
  std::size_t end = 1;
  while (end < invalid_.size() && IsContinuation(static_cast<unsigned char>(invalid_[end]))) ++end;
  if (!atEnd && end == invalid_.size() && end < kQuotedBytes) return;
  throw RefusedText(invalidAt_, "invalid UTF-8: bytes " + HexBytes(invalid_.substr(0, end)));
}

std::size_t TextReader::Decode(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const bool utf8 = file_.format.encoding == Encoding::Utf8;
  std::size_t i = 0;
  if (pendingCr_ && size > 0) {
    pendingCr_ = false;
    const bool pair = at[0] == '\n';
    LineBreak(pair ? text::LineEnding::CrLf : text::LineEnding::Cr);
    i += pair ? 1 : 0;
  }
  while (i < size) {
    const unsigned char byte = at[i];
    if (byte >= 0x20 && byte < 0x80) {
      const std::size_t end = PrintableAsciiEnd(at, i + 1, size);
      EmitAscii(at + i, end - i);
      i = end;
    } else if (byte == '\n') {
      LineBreak(text::LineEnding::Lf);
      ++i;
    } else if (byte == '\r') {
      if (i + 1 == size) {
        pendingCr_ = true;
        return 0;
      }
      const bool pair = at[i + 1] == '\n';
      LineBreak(pair ? text::LineEnding::CrLf : text::LineEnding::Cr);
      i += pair ? 2 : 1;
    } else if (byte < 0x80 || !utf8) {
      Emit(text::Windows1252ToUnit(byte));
      ++i;
    } else {
      char32_t point = 0;
      std::size_t length = 0;
      switch (DecodeSequence(at + i, size - i, point, length)) {
        case Sequence::CutShort:
          return size - i;
        case Sequence::Invalid:
          Invalid(bytes.substr(i));
          return 0;
        case Sequence::Complete:
          break;
      }
      i += length;
      if (point >= 0x10000) {
        if (!outside_) outside_.emplace(Here(), point);
        Emit(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
        Emit(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
      } else {
        const auto unit = static_cast<char16_t>(point);
        if (!outside_ && !text::IsWindows1252(unit)) outside_.emplace(Here(), point);
        Emit(unit);
      }
    }
  }
  return 0;
}

void TextReader::Read(std::string_view bytes) {
  if (failed_) {
    invalid_ += bytes.substr(0, kQuotedBytes - invalid_.size());
    ThrowInvalidOnceKnown(false);
    return;
  }
  // A possible byte order mark, or a sequence the last bytes cut short,
  // takes what it needs of these one byte at a time.
  while ((!started_ || !carried_.empty()) && !bytes.empty()) {
    carried_ += bytes.front();
    bytes.remove_prefix(1);
    if (!started_) {
      if (carried_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(carried_)) continue;
      started_ = true;
      if (carried_ == kByteOrderMark) {
        file_.format.byteOrderMark = true;
        carried_.clear();
        continue;
      }
    }
    const std::string head = std::move(carried_);
    carried_ = head.substr(head.size() - Decode(head));
    if (failed_) return Read(bytes);
  }
  if (!started_ || !carried_.empty()) return;
  const std::size_t kept = Decode(bytes);
  if (failed_) return;
  carried_ = bytes.substr(bytes.size() - kept);
}

FileText TextReader::Finish() {
  if (!failed_ && !carried_.empty()) {
    const std::string head = std::move(carried_);
    carried_.clear();
    const std::size_t kept = Decode(head);
    if (!failed_ && kept != 0) Invalid(std::string_view(head).substr(head.size() - kept));
  }
  if (failed_) ThrowInvalidOnceKnown(true);
  if (pendingCr_) {
    pendingCr_ = false;
    LineBreak(text::LineEnding::Cr);
  }
  if (outside_) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(outside_->second));
    throw RefusedText(outside_->first,
                      "character " + std::string(name) + " is not in Windows-1252");
  }
  Flush();
  return std::move(file_);
}

FileText ReadFileText(std::string bytes, Encoding encoding) {
  TextReader reader(encoding, bytes.size());
  reader.Read(bytes);
  std::string().swap(bytes);
  return reader.Finish();
}

TextWriter::TextWriter(const FileFormat& format, std::function<void(std::string_view)> write)
    : format_(format),
      commonest_(format.lineEndings.commonest()),
      write_(std::move(write)),
      endings_(format.lineEndings),
      buffer_(kWriteBytes + kBufferSlack, '\0') {
  if (format_.encoding == Encoding::Utf8 && format_.byteOrderMark)
    for (const char byte : kByteOrderMark) Put(byte);
}

char* TextWriter::Break(char* out) {
  text::LineEnding ending = text::LineEnding::CrLf;
  endings_.Next(ending);
  return PutEnding(out, ending);
}

void TextWriter::HandOn() {
  write_(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

void TextWriter::Enter(std::u16string_view stretch) {
  if (stretch.front() == u'\n') {
    if (pendingCr_)
      used_ = static_cast<std::size_t>(Break(buffer_.data() + used_) - buffer_.data());
    else
      Put('\n');
  } else if (pendingCr_) {
    Put('\r');
  }
  pendingCr_ = false;
}

void TextWriter::Leave(std::u16string_view stretch) {
  pendingCr_ = stretch.back() == u'\r';
  if (used_ >= kWriteBytes) HandOn();
}

void TextWriter::WriteInner(std::u16string_view inner) {
  const bool utf8 = format_.encoding == Encoding::Utf8;
  while (!inner.empty()) {
    if (used_ >= kWriteBytes) HandOn();
    std::size_t units = std::min(inner.size(), kChunkUnits);
    // A CR LF stays in one chunk.
    if (units < inner.size() && inner[units - 1] == u'\r') ++units;
    char* const end = EncodeUnits(inner.substr(0, units), utf8, buffer_.data() + used_,
                                  [this](char* out) { return Break(out); });
    used_ = static_cast<std::size_t>(end - buffer_.data());
    inner.remove_prefix(units);
  }
}

void TextWriter::Write(std::u16string_view stretch) {
  if (stretch.empty()) return;
  Enter(stretch);
  WriteInner(Inner(stretch));
  Leave(stretch);
}

void TextWriter::Prepare(std::u16string_view stretch, Prepared& into) const {
  const std::u16string_view inner = Inner(stretch);
  into.lineBreaks = 0;
  if (into.room.size() < kMaxUnitBytes * inner.size())
    into.room.resize(kMaxUnitBytes * inner.size());
  char* const begin = into.room.data();
  char* const end = EncodeUnits(inner, format_.encoding == Encoding::Utf8, begin, [&](char* out) {
    ++into.lineBreaks;
    return PutEnding(out, commonest_);
  });
  into.size = static_cast<std::size_t>(end - begin);
}

void TextWriter::Write(std::u16string_view stretch, const Prepared& prepared) {
  if (stretch.empty()) return;
  Enter(stretch);
  if (!endings_.SkipAlike(prepared.lineBreaks, commonest_)) {
    WriteInner(Inner(stretch));
  } else if (used_ + prepared.size <= buffer_.size()) {
    std::memcpy(buffer_.data() + used_, prepared.room.data(), prepared.size);
    used_ += prepared.size;
  } else {
    HandOn();
    write_(prepared.bytes());
  }
  Leave(stretch);
}

void TextWriter::Finish() {
  if (pendingCr_) Put('\r');
  pendingCr_ = false;
  text::LineEnding unused;
  if (endings_.Next(unused)) throw std::logic_error("the text lost line breaks");
  if (used_ != 0) HandOn();
}

void WriteFileText(std::u16string_view text, const FileFormat& format,
                   const std::function<void(std::string_view)>& write) {
  TextWriter writer(format, write);
  writer.Write(text);
  writer.Finish();
}

}  // namespace morvane::cli
