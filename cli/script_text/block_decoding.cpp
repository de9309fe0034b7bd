#include "cli/script_text/block_decoding.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/text_position.h"
#include "text/windows1252.h"
#include "threads/usable_cores.h"

namespace morvane::cli {
namespace {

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

// The length of the sequence that a lead byte from 0xC2 to 0xF4 starts.
std::size_t SequenceLength(unsigned char lead) {
  return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

enum class Sequence { Complete, CutShort, Invalid };

// The UTF-8 sequence that starts with the byte `at[0]`, at least 0x80, of
// `size` bytes: overlong forms, surrogates and code points past U+10FFFF
// are invalid, and so is a sequence that ends before it is complete.
Sequence DecodeSequence(const unsigned char* at, std::size_t size, char32_t& point,
                        std::size_t& length) {
  const unsigned char lead = at[0];
  if (lead < 0xC2 || lead > 0xF4) return Sequence::Invalid;
  length = SequenceLength(lead);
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
// for sixteen or eight bytes at a time, as most script text is such a run
// between line breaks.
std::size_t PrintableAsciiEnd(const unsigned char* bytes, std::size_t from, std::size_t size) {
  std::size_t i = from;
#if defined(__SSE2__)
  // As signed bytes, those of 0x80 or more are below zero, so one compare
  // flags them with those below 0x20.
  const __m128i bound = _mm_set1_epi8(0x20);
  for (; i + 16 <= size; i += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const int flagged = _mm_movemask_epi8(_mm_cmplt_epi8(sixteen, bound));
    if (flagged != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(flagged)));
  }
#else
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
#endif
  while (i < size && bytes[i] >= 0x20 && bytes[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::uint64_t Checksum(std::string_view bytes) {
  constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87, kPrime2 = 0xC2B2AE3D27D4EB4F;
  std::uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  auto step = [&](std::uint64_t& lane, std::uint64_t word) {
    lane = std::rotl(lane + word * kPrime2, 31) * kPrime1;
  };
  const char* const data = bytes.data();
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t word;
      std::memcpy(&word, data + i + 8 * lane, sizeof word);
      step(lanes[lane], word);
    }
  }
  // The rest, in words padded with zeros; the size tells the padding apart.
  for (int lane = 0; i < bytes.size(); i += 8, lane = (lane + 1) % 4) {
    std::uint64_t word = 0;
    std::memcpy(&word, data + i, std::min<std::size_t>(8, bytes.size() - i));
    step(lanes[lane], word);
  }
  return std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
         std::rotl(lanes[3], 18) + bytes.size() * kPrime1;
}

bool IsUtf16Mark(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

namespace {

// The bytes of kinds that tell how many units a stretch makes.
struct ByteCounts {
  std::size_t breaks = 0;         // CRs and LFs
  std::size_t pairs = 0;          // CR LFs
  std::size_t continuations = 0;  // 0x80 to 0xBF, each inside a UTF-8 sequence
  std::size_t fourByteLeads = 0;  // 0xF0 and over, each the lead of a pair in UTF-16
};

// The kinds a count takes: always the CR LFs, and on demand the breaks
// and the kinds of UTF-8 bytes.
enum KindsCounted : unsigned { kPairs = 0, kBreaks = 1, kUtf8Kinds = 2 };

// Counts the kinds among `size` bytes, sixteen at a time where the machine
// can: a text is counted at about the speed of reading it.  Only those
// asked for are counted, the others left at 0.
template <unsigned kKinds>
ByteCounts CountKinds(const unsigned char* at, std::size_t size) {
  constexpr bool kCountBreaks = (kKinds & kBreaks) != 0, kCountUtf8 = (kKinds & kUtf8Kinds) != 0;
  ByteCounts found;
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  // As signed bytes, continuations are below -64 and four-byte leads from
  // -16 to -1.
  const __m128i leadBound = _mm_set1_epi8(-64), fourBound = _mm_set1_epi8(-17);
  auto sum = [&](__m128i counts) {
    const __m128i halves = _mm_sad_epu8(counts, zero);
    return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
  };
  // Each lane of a byte counts at most 255 before it is summed; the pairs
  // read one byte ahead, which stays before `size`.
  while (k + 17 <= size) {
    __m128i breaks = zero, pairs = zero, continuations = zero, fourByteLeads = zero;
    for (int round = 0; round < 255 && k + 17 <= size; ++round, k += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k + 1));
      const __m128i isCr = _mm_cmpeq_epi8(bytes, cr);
      pairs = _mm_sub_epi8(pairs, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lf)));
      if constexpr (kCountBreaks)
        breaks = _mm_sub_epi8(breaks, _mm_or_si128(isCr, _mm_cmpeq_epi8(bytes, lf)));
      if constexpr (kCountUtf8) {
        continuations = _mm_sub_epi8(continuations, _mm_cmplt_epi8(bytes, leadBound));
        fourByteLeads = _mm_sub_epi8(fourByteLeads, _mm_and_si128(_mm_cmpgt_epi8(bytes, fourBound),
                                                                  _mm_cmplt_epi8(bytes, zero)));
      }
    }
    found.breaks += sum(breaks);
    found.pairs += sum(pairs);
    found.continuations += sum(continuations);
    found.fourByteLeads += sum(fourByteLeads);
  }
#endif
  for (; k < size; ++k) {
    found.pairs += at[k] == '\r' && k + 1 < size && at[k + 1] == '\n';
    if constexpr (kCountBreaks) found.breaks += at[k] == '\r' || at[k] == '\n';
    if constexpr (kCountUtf8) {
      found.continuations += IsContinuation(at[k]);
      found.fourByteLeads += at[k] >= 0xF0;
    }
  }
  return found;
}

}  // namespace

std::size_t BlockCut(const unsigned char* bytes, std::size_t size, bool utf8) {
  if (size > 0 && bytes[size - 1] == '\r') return size - 1;
  if (!utf8) return size;
  for (std::size_t back = 1; back <= std::min(kCarriedBytes, size); ++back) {
    const unsigned char byte = bytes[size - back];
    if (IsContinuation(byte)) continue;
    return byte >= 0xC2 && byte <= 0xF4 && SequenceLength(byte) > back ? size - back : size;
  }
  return size;
}

template <class Unit>
DecodedBlock DecodeBlock(std::string_view bytes, std::size_t end, bool fileStart, bool utf8,
                         Unit* out, std::size_t room) {
  constexpr bool kBytes = std::is_same_v<Unit, char>;
  DecodedBlock block;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  Unit* next = out;
  Unit* const last = out + room;
  auto lineBreak = [&](text::LineEnding ending) {
    block.lineEndings.Add(ending);
    *next++ = Unit{'\r'};
    *next++ = Unit{'\n'};
  };
  // Whether `units` more units fit; once they do not, decoding stops.
  auto fits = [&](std::size_t units) {
    if (static_cast<std::size_t>(last - next) >= units) return true;
    block.overran = true;
    return false;
  };
  std::size_t i = 0;
  auto stop = [&](Unreadable what) {
    block.invalidAt = static_cast<std::size_t>(next - out);
    block.invalid = what;
    block.invalidBytes = bytes.substr(i, kQuotedBytes);
  };
  // The bytes past `end` count: the mark may be all the file has.
  if (fileStart && IsUtf16Mark(bytes)) {
    stop(Unreadable::Utf16Mark);
    return block;
  }
  if (utf8 && fileStart && bytes.substr(0, end).starts_with(kByteOrderMark)) {
    block.byteOrderMark = true;
    i = kByteOrderMark.size();
  }
  while (i < end) {
    const unsigned char byte = at[i];
    if (byte >= 0x20 && byte < 0x80) {
      std::size_t run = PrintableAsciiEnd(at, i + 1, end);
      if (!fits(run - i)) break;
      // Most of a script is printable ASCII and CR LFs, which read as they
      // stand: the CR LFs and the runs after them are taken along, as far
      // as they fit, and copied in one go.
      std::size_t pairs = 0;
      while (run + 1 < end && at[run] == '\r' && at[run + 1] == '\n') {
        const std::size_t after = PrintableAsciiEnd(at, run + 2, end);
        if (static_cast<std::size_t>(last - next) < after - i) break;
        ++pairs;
        run = after;
      }
      if (pairs > 0) block.lineEndings.Add(text::LineEnding::CrLf, pairs);
      next = std::copy(at + i, at + run, next);
      i = run;
    } else if (byte == '\n') {
      if (!fits(2)) break;
      lineBreak(text::LineEnding::Lf);
      ++i;
    } else if (byte == '\r') {
      if (!fits(2)) break;
      const bool pair = i + 1 < size && at[i + 1] == '\n';
      lineBreak(pair ? text::LineEnding::CrLf : text::LineEnding::Cr);
      i += pair ? 2 : 1;
    } else if (byte < 0x80 || !utf8) {
      // Off the path of printable text, so the test costs nothing there.
      if (byte == 0) {
        stop(Unreadable::Nul);
        break;
      }
      if (!fits(1)) break;
      if constexpr (kBytes)
        *next++ = static_cast<char>(byte);
      else
        *next++ = text::Windows1252ToUnit(byte);
      ++i;
    } else {
      char32_t point = 0;
      std::size_t length = 0;
      if (DecodeSequence(at + i, size - i, point, length) != Sequence::Complete) {
        stop(Unreadable::InvalidUtf8);
        break;
      }
      if (!fits(!kBytes && point >= 0x10000 ? 2 : 1)) break;
      const std::optional<unsigned char> byteOf =
          point >= 0x10000 ? std::nullopt : text::UnitToWindows1252(static_cast<char16_t>(point));
      if (!block.outside && !byteOf)
        block.outside.emplace(static_cast<std::size_t>(next - out), point);
      i += length;
      if constexpr (kBytes) {
        // A character without a byte is refused: its unit only holds its place.
        *next++ = byteOf ? static_cast<char>(*byteOf) : '?';
      } else if (point >= 0x10000) {
        *next++ = static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
        *next++ = static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
      } else {
        *next++ = static_cast<char16_t>(point);
      }
    }
  }
  block.units = static_cast<std::size_t>(next - out);
  return block;
}

template <class Unit>
std::size_t CountUnits(std::string_view bytes, std::size_t end, bool fileStart, bool utf8) {
  constexpr bool kBytes = std::is_same_v<Unit, char>;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  // A byte a unit, and one more for a CR or an LF that is not half of a
  // CR LF, written as one.  (A CR before `end` with its LF past it, which
  // BlockCut never leaves, counts two all the same.)  In UTF-8 a
  // sequence's continuations count none, and in UTF-16 a lead of four
  // bytes two.
  const std::size_t from = utf8 && fileStart && bytes.substr(0, end).starts_with(kByteOrderMark)
                               ? kByteOrderMark.size()
                               : 0;
  const ByteCounts counts = utf8 ? CountKinds<kBreaks | kUtf8Kinds>(at + from, end - from)
                                 : CountKinds<kBreaks>(at + from, end - from);
  std::size_t units = end - from + counts.breaks - 2 * counts.pairs;
  if (utf8) units -= counts.continuations;
  if (utf8 && !kBytes) units += counts.fourByteLeads;
  return units;
}

std::size_t CountCrLfs(std::string_view bytes) {
  return CountKinds<kPairs>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())
      .pairs;
}

bool DecodeOwnText(std::string_view text, DecodedBlock& block) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
  block.units = text.size();
  // Every break is a CR LF.
  block.lineEndings.Add(text::LineEnding::CrLf, CountCrLfs(text));
  return true;
}

void Prefault(char* begin, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Whole pages, the first one possibly shared with what lies before it,
  // no page past the end.
  const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(kPage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)bytes;
#endif
}

template <class Unit>
std::unique_ptr<Unit[]> NewTextRoom(std::size_t units) {
  auto room = std::make_unique_for_overwrite<Unit[]>(units);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only the huge pages wholly inside the room.
  const auto begin = reinterpret_cast<std::uintptr_t>(room.get());
  const auto first = (begin + kPrefaultBytes - 1) & ~(kPrefaultBytes - 1);
  const auto last = (begin + units * sizeof(Unit)) & ~(kPrefaultBytes - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  return room;
}

template <class Unit>
void ReleaseRoomPast(Unit* room, std::size_t used, std::size_t capacity) {
#if defined(__linux__)
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<std::uintptr_t>(room + used) + kPage - 1) & ~(kPage - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(room + capacity) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
  (void)room;
  (void)used;
  (void)capacity;
#endif
}

unsigned ReadingThreads(const TextReading& reading, std::size_t expectedBytes) {
  const unsigned threads = reading.threads != 0 ? reading.threads : UsableCores();
  // A thread for every few blocks of a file whose size is known, at most:
  // more would cost more to start than they save.
  constexpr std::size_t kLeastBlocksForEachThread = 16;
  if (expectedBytes == 0) return threads;
  return static_cast<unsigned>(std::min<std::size_t>(
      threads,
      expectedBytes / (kLeastBlocksForEachThread * std::max<std::size_t>(reading.blockBytes, 1)) +
          1));
}

void JoinedBlocks::Join(const DecodedBlock& block, std::size_t at, std::string_view head) {
  if (invalid_) {
    if (invalid_->bytes.size() < kQuotedBytes)
      invalid_->bytes += head.substr(0, kQuotedBytes - invalid_->bytes.size());
    return;
  }
  format_.lineEndings.Append(block.lineEndings);
  if (block.byteOrderMark) format_.byteOrderMark = true;
  if (block.outside && !outside_)
    outside_.emplace(at + block.outside->first, block.outside->second);
  if (block.invalidAt) invalid_ = Invalid{at + *block.invalidAt, block.invalid, block.invalidBytes};
}

void JoinedBlocks::ThrowIfRefused(const char16_t* text) const {
  Throw([text](std::size_t at) { return text::LineColumnInUtf16({text, at}, at); });
}

void JoinedBlocks::ThrowIfRefused(const char* text) const {
  Throw([text](std::size_t at) { return text::LineColumnInBytes({text, at}, at); });
}

void JoinedBlocks::Throw(const std::function<text::LineColumn(std::size_t at)>& placeOf) const {
  if (invalid_) {
    const text::LineColumn where = placeOf(invalid_->at);
    if (invalid_->what == Unreadable::Nul)
      throw RefusedText(where, "NUL character: this looks like UTF-16 or a binary file");
    if (invalid_->what == Unreadable::Utf16Mark)
      throw RefusedText(where,
                        "UTF-16 byte order mark: convert the file to UTF-8 first, "
                        "e.g. iconv -f UTF-16 -t UTF-8");
    std::size_t quoted = 1;
    while (quoted < invalid_->bytes.size() &&
           IsContinuation(static_cast<unsigned char>(invalid_->bytes[quoted])))
      ++quoted;
    throw RefusedText(where, "invalid UTF-8: bytes " + HexBytes(invalid_->bytes.substr(0, quoted)));
  }
  if (outside_ && refuseOutside_) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(outside_->second));
    throw RefusedText(placeOf(outside_->first),
                      "character " + std::string(name) + " is not in Windows-1252");
  }
}

template DecodedBlock DecodeBlock(std::string_view, std::size_t, bool, bool, char16_t*,
                                  std::size_t);
template DecodedBlock DecodeBlock(std::string_view, std::size_t, bool, bool, char*, std::size_t);
template std::size_t CountUnits<char16_t>(std::string_view, std::size_t, bool, bool);
template std::size_t CountUnits<char>(std::string_view, std::size_t, bool, bool);
template std::unique_ptr<char16_t[]> NewTextRoom(std::size_t);
template std::unique_ptr<char[]> NewTextRoom(std::size_t);
template void ReleaseRoomPast(char16_t*, std::size_t, std::size_t);
template void ReleaseRoomPast(char*, std::size_t, std::size_t);

}  // namespace morvane::cli
