#include "cli/script_text/text_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli/script_text/block_decoding.h"
#include "cli/script_text/script_format.h"
#include "text/windows1252.h"

namespace morvane::cli {
namespace {

// Output is handed on once the buffer holds this many bytes.  Past them
// it takes what a stretch's first and last units add (a CR held back and a
// break, or a byte order mark) and a chunk of units encoded at once, each
// unit in at most three bytes (UTF-8; a CR LF takes two bytes or fewer).
constexpr std::size_t kWriteBytes = 128 * 1024;
constexpr std::size_t kMaxUnitBytes = 3;
constexpr std::size_t kChunkUnits = 16 * 1024;
constexpr std::size_t kBufferSlack = 8 + kMaxUnitBytes * (kChunkUnits + 1);

// The part of a stretch that encodes on its own: without a line feed
// first, which may end a CR before the stretch, and a CR last, which a line
// feed after it may end.
template <class Unit>
std::basic_string_view<Unit> Inner(std::basic_string_view<Unit> stretch) {
  if (!stretch.empty() && stretch.front() == Unit{'\n'}) stretch.remove_prefix(1);
  if (!stretch.empty() && stretch.back() == Unit{'\r'}) stretch.remove_suffix(1);
  return stretch;
}

char* PutEnding(char* out, text::LineEnding ending) {
  if (ending != text::LineEnding::Lf) *out++ = '\r';
  if (ending != text::LineEnding::Cr) *out++ = '\n';
  return out;
}

// Writes the run of ASCII units other than CR at the start of `units`,
// sixteen at a time where the processor takes them at once, and returns
// how many it wrote; the units after them are left to the caller.  The
// sixteen that hold the run's end are written whole, those past it to be
// written over: `out` has room for a byte a unit of `units`.
std::size_t PutPlainAscii(std::u16string_view units, char*& out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i zero = _mm_setzero_si128();
  auto plain = [&](__m128i eight) {
    return _mm_andnot_si128(_mm_cmpeq_epi16(eight, cr), _mm_cmpeq_epi16(_mm_and_si128(eight, nonAscii), zero));
  };
  for (; i + 16 <= units.size(); i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(units.data() + i);
    const __m128i low = _mm_loadu_si128(at), high = _mm_loadu_si128(at + 1);
    const auto plainUnits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(plain(low), plain(high))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    if (plainUnits != 0xFFFF) {
      const auto run = static_cast<std::size_t>(std::countr_zero(~plainUnits));
      out += run;
      return i + run;
    }
    out += 16;
  }
#else
  (void)units;
  (void)out;
#endif
  return i;
}

// The same of bytes that are written as they are: ASCII other than CR, and
// into Windows-1252 (not `utf8`) every byte but CR.
std::size_t PutPlainBytes(std::string_view units, bool utf8, char*& out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i high = utf8 ? _mm_set1_epi8(static_cast<char>(0x80)) : _mm_setzero_si128();
  for (; i + 16 <= units.size(); i += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units.data() + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sixteen);
    const auto stops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_and_si128(sixteen, high), _mm_cmpeq_epi8(sixteen, cr))));
    if (stops != 0) {
      const auto run = static_cast<std::size_t>(std::countr_zero(stops));
      out += run;
      return i + run;
    }
    out += 16;
  }
#else
  (void)units;
  (void)utf8;
  (void)out;
#endif
  return i;
}

std::size_t PutPlain(std::u16string_view units, bool, char*& out) {
  return PutPlainAscii(units, out);
}
std::size_t PutPlain(std::string_view units, bool utf8, char*& out) {
  return PutPlainBytes(units, utf8, out);
}

// Encodes `units` into `out`, which has room for kMaxUnitBytes a unit, every
// CR LF among them written by `lineBreak`; returns the end of the bytes.
template <class Unit, typename LineBreak>
char* EncodeUnits(std::basic_string_view<Unit> units, bool utf8, char* out, LineBreak lineBreak) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    i += PutPlain(units.substr(i), utf8, out);
    if (i == units.size()) break;
    // A byte stands for the Windows-1252 character it is.
    const char16_t unit = std::is_same_v<Unit, char>
                              ? text::Windows1252ToUnit(static_cast<unsigned char>(units[i]))
                              : static_cast<char16_t>(units[i]);
    if (unit < 0x80) {
      if (unit == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
        out = lineBreak(out);
        ++i;
      } else {
        *out++ = static_cast<char>(unit);
      }
    } else if (!utf8) {
      if constexpr (std::is_same_v<Unit, char>)
        *out++ = units[i];
      else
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

TextWriter::TextWriter(const FileFormat& format, std::function<void(std::string_view)> write)
    : TextWriter(format, [write = std::move(write)](std::string& buffer, std::size_t used) {
        write(std::string_view(buffer.data(), used));
      }) {}

std::size_t TextWriter::BufferSize() {
  return kWriteBytes + kBufferSlack;
}

TextWriter::TextWriter(const FileFormat& format, HandOnBuffer handOn)
    : format_(format),
      commonest_(format.lineEndings.commonest()),
      handOn_(std::move(handOn)),
      endings_(format.lineEndings),
      buffer_(BufferSize(), '\0') {
  if (format_.encoding == Encoding::Utf8 && format_.byteOrderMark)
    for (const char byte : kByteOrderMark) Put(byte);
}

bool TextWriter::MayNotEndAlike() const {
  // A text read in segments may have had no breaks yet when the writer
  // was made, and later ones of another ending than it assumed.
  return format_.lineEndings.mixed() || format_.lineEndings.commonest() != commonest_;
}

bool TextWriter::BytesAsTheyStand() const {
  return format_.encoding != Encoding::Utf8 && commonest_ == text::LineEnding::CrLf &&
         !MayNotEndAlike();
}

void TextWriter::PutBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ >= kWriteBytes) HandOn();
    const std::size_t part = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), part);
    used_ += part;
    bytes.remove_prefix(part);
  }
}

char* TextWriter::Break(char* out) {
  text::LineEnding ending = text::LineEnding::CrLf;
  endings_.Next(ending);
  return PutEnding(out, ending);
}

void TextWriter::HandOn() {
  handOn_(buffer_, used_);
  used_ = 0;
}

void TextWriter::Enter(bool lineFeedFirst) {
  if (lineFeedFirst) {
    if (pendingCr_)
      used_ = static_cast<std::size_t>(Break(buffer_.data() + used_) - buffer_.data());
    else
      Put('\n');
  } else if (pendingCr_) {
    Put('\r');
  }
  pendingCr_ = false;
}

void TextWriter::Leave(bool carriageReturnLast) {
  pendingCr_ = carriageReturnLast;
  if (used_ >= kWriteBytes) HandOn();
}

template <class Unit>
void TextWriter::WriteInner(std::basic_string_view<Unit> inner) {
  if constexpr (std::is_same_v<Unit, char>)
    if (BytesAsTheyStand()) {
      // Each CR LF takes the next ending, which is CR LF.
      endings_.SkipAlike(CountCrLfs(inner), text::LineEnding::CrLf);
      return PutBytes(inner);
    }
  const bool utf8 = format_.encoding == Encoding::Utf8;
  while (!inner.empty()) {
    if (used_ >= kWriteBytes) HandOn();
    std::size_t units = std::min(inner.size(), kChunkUnits);
    // A CR LF stays in one chunk.
    if (units < inner.size() && inner[units - 1] == Unit{'\r'}) ++units;
    char* const end = EncodeUnits(inner.substr(0, units), utf8, buffer_.data() + used_,
                                  [this](char* out) { return Break(out); });
    used_ = static_cast<std::size_t>(end - buffer_.data());
    inner.remove_prefix(units);
  }
}

template <class Unit>
void TextWriter::WriteStretch(std::basic_string_view<Unit> stretch) {
  if (stretch.empty()) return;
  Enter(stretch.front() == Unit{'\n'});
  WriteInner(Inner(stretch));
  Leave(stretch.back() == Unit{'\r'});
}

void TextWriter::Write(std::u16string_view stretch) {
  WriteStretch(stretch);
}

void TextWriter::Write(std::string_view stretch) {
  WriteStretch(stretch);
}

void TextWriter::Prepare(std::u16string_view stretch, Prepared& into) const {
  PrepareStretch(stretch, into);
}

void TextWriter::Prepare(std::string_view stretch, BasicPrepared<char>& into) const {
  PrepareStretch(stretch, into);
}

template <class Unit>
void TextWriter::PrepareStretch(std::basic_string_view<Unit> stretch,
                                BasicPrepared<Unit>& into) const {
  into.size = 0;
  into.lineBreaks = 0;
  into.units = stretch.size();
  into.lineFeedFirst = !stretch.empty() && stretch.front() == Unit{'\n'};
  into.carriageReturnLast = !stretch.empty() && stretch.back() == Unit{'\r'};
  if (MayNotEndAlike()) into.stretch = stretch;
  const std::basic_string_view<Unit> inner = Inner(stretch);
  const bool utf8 = format_.encoding == Encoding::Utf8;
  // Windows-1252 takes a byte a unit, or fewer (a CR LF as LF).
  const std::size_t room = (utf8 ? kMaxUnitBytes : 1) * inner.size();
  if (into.roomSize < room) {
    into.roomSize = room;
    into.room = std::make_unique_for_overwrite<char[]>(into.roomSize);
  }
  char* const begin = into.room.get();
  if constexpr (std::is_same_v<Unit, char>)
    if (!utf8 && commonest_ == text::LineEnding::CrLf) {
      // Into Windows-1252 with CR LF breaks, the bytes stand as they are.
      std::memcpy(begin, inner.data(), inner.size());
      into.lineBreaks = CountCrLfs(inner);
      into.size = inner.size();
      return;
    }
  char* const end = EncodeUnits(inner, utf8, begin, [&](char* out) {
    ++into.lineBreaks;
    return PutEnding(out, commonest_);
  });
  into.size = static_cast<std::size_t>(end - begin);
}

template <class Unit>
void TextWriter::Write(const BasicPrepared<Unit>& prepared) {
  if (prepared.units == 0) return;
  Enter(prepared.lineFeedFirst);
  if (!endings_.SkipAlike(prepared.lineBreaks, commonest_)) {
    // Every break ends alike where the stretch is not kept, so only more
    // breaks than the file had can get here.
    if (!MayNotEndAlike()) throw std::logic_error("the text gained line breaks");
    WriteInner(Inner(std::basic_string_view<Unit>(prepared.stretch)));
  } else {
    // A stretch of a lone break leaves its room unmade.  A longer one than
    // the buffer takes goes through it a buffer at a time.
    PutBytes(prepared.bytes());
  }
  Leave(prepared.carriageReturnLast);
}

void TextWriter::Finish() {
  if (pendingCr_) Put('\r');
  pendingCr_ = false;
  text::LineEnding unused;
  if (endings_.Next(unused)) throw std::logic_error("the text lost line breaks");
  if (used_ != 0) HandOn();
}

template void TextWriter::Write(const Prepared&);
template void TextWriter::Write(const BasicPrepared<char>&);

void WriteFileText(std::u16string_view text, const FileFormat& format,
                   const std::function<void(std::string_view)>& write) {
  TextWriter writer(format, write);
  writer.Write(text);
  writer.Finish();
}

void WriteFileText(std::string_view text, const FileFormat& format,
                   const std::function<void(std::string_view)>& write) {
  TextWriter writer(format, write);
  writer.Write(text);
  writer.Finish();
}

}  // namespace morvane::cli
