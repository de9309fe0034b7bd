// A file's bytes decoded a block at a time, straight into the text the
// passes read, by the readers that take the blocks in order (a pipe) or
// from their positions (a regular file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/script_text/script_format.h"
#include "text/line_breaks.h"

namespace morvane::cli {

// The invalid sequence quoted in a refusal: its first byte and at most
// three continuation bytes after it.
inline constexpr std::size_t kQuotedBytes = 4;

// A block may leave to the next one, at its end, the start of a UTF-8
// sequence cut short (three bytes at most) or a CR.
inline constexpr std::size_t kCarriedBytes = 3;

inline bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// A UTF-16 byte order mark, FF FE or FE FF, which Windows tools write at
// the start of a UTF-16 file.  The first block of a file is read at least
// this long, so that the mark is seen whole whatever the blocks' size.
inline constexpr std::size_t kUtf16MarkBytes = 2;
bool IsUtf16Mark(std::string_view bytes);

// Where the decoding of `size` bytes, not the file's last, stops, so that
// the next block starts where a character or a line break does: before a
// CR at their end, which a line feed after them may join, or before a
// sequence whose lead byte stands too near their end to be complete.  Only
// the last kCarriedBytes bytes are looked at.
std::size_t BlockCut(const unsigned char* bytes, std::size_t size, bool utf8);

// A checksum of bytes that are read twice, to tell whether they read
// alike: four words at a time in four lanes (the round of xxHash64).  Each
// lane's step is one-to-one in the word it takes, so bytes changed within
// one lane's words always change the checksum, and any other change all
// but always.  At some 19 GB/s on a core it adds a small part to the reads.
std::uint64_t Checksum(std::string_view bytes);

// What stops the decoding: bytes that are not UTF-8, a NUL character,
// which no script holds but UTF-16 and binary files are full of, or a
// UTF-16 byte order mark at the file's start.
enum class Unreadable { InvalidUtf8, Nul, Utf16Mark };

// A block's bytes decoded: its units, their line endings, and the first
// of each trouble in it, at the unit where it starts.
struct DecodedBlock {
  std::size_t units = 0;
  text::LineEndings lineEndings;
  bool byteOrderMark = false;
  std::optional<std::size_t> invalidAt;
  Unreadable invalid = Unreadable::InvalidUtf8;
  std::string invalidBytes;  // from the invalid byte on, as far as the block goes
  std::optional<std::pair<std::size_t, char32_t>> outside;  // the first non-Windows-1252
  // The bytes decode into more units than `room`: they are not those that
  // were counted.
  bool overran = false;
};

// Decodes the bytes before `end` into `out`, which has room for `room`
// units, those CountUnits gave for the same bytes.  The bytes past `end`
// are looked at only to end a sequence or a CR LF that starts before it;
// BlockCut leaves none that needs more, but at the file's end, where what
// is cut short is invalid.  Decoding stops at invalid UTF-8, at a NUL and
// at a UTF-16 byte order mark, in either encoding, and before a character
// that would pass the room (`overran`): bytes read again from a file may
// not be those counted, and nothing is written past the room.
//
// The units are UTF-16 (char16_t) or Windows-1252 bytes (char), one a
// character.  In bytes, a character outside Windows-1252, which is found
// and refused all the same, takes one unit of no meaning, so that lines
// and columns count alike in both.
template <class Unit>
DecodedBlock DecodeBlock(std::string_view bytes, std::size_t end, bool fileStart, bool utf8,
                         Unit* out, std::size_t room);

// The units that DecodeBlock makes of the bytes before `end` when they are
// valid, counted before they are decoded, so that each block's units go
// straight to their place in the text: a character or a line break ending
// there counts at its first byte, a line break as two (CR LF), a character
// past U+FFFF as two in UTF-16 (a surrogate pair), one in bytes.  For
// bytes that are not valid, no fewer than it decodes before it stops.
template <class Unit>
std::size_t CountUnits(std::string_view bytes, std::size_t end, bool fileStart, bool utf8);

// Decodes the Windows-1252 bytes of a block that CountUnits counted as
// many units as bytes, so that its only breaks are CR LF and each byte is
// its own unit: `text` holds them already, in its place, and only a NUL,
// which stops the decoding, is looked for and the breaks counted.  False,
// nothing decoded, where it holds one (DecodeBlock then tells where).  Not
// for a file's first block, where a UTF-16 mark is looked for.
bool DecodeOwnText(std::string_view text, DecodedBlock& block);

// The CR LFs among `bytes`, counted sixteen bytes at a time.
std::size_t CountCrLfs(std::string_view bytes);

// The text is made resident ahead in stretches of this many bytes: as many
// as a page table maps on x86-64, and as a huge page holds.
inline constexpr std::size_t kPrefaultBytes = std::size_t{2} << 20;

// Makes the pages of `bytes` bytes from `begin` resident and writable at
// once, ahead of the blocks decoded into them, which would otherwise take
// a page fault each, several threads at a time in the pages that one page
// table maps.  Their contents stay as they are, as other threads may be
// writing there; where the system cannot, nothing is done.
void Prefault(char* begin, std::size_t bytes);

// Room for the text of a file.  Where the system lets a program ask for
// huge pages, they are asked for: a large text then takes one page fault,
// and later one release, for every 2 MB instead of every 4 KB, which on a
// file of hundreds of megabytes is a sixth of the run.
template <class Unit>
std::unique_ptr<Unit[]> NewTextRoom(std::size_t units);

// Gives back the pages of a text's room wholly past its first `used`
// units.  A huge page that the text ends in was made resident whole; the
// part past the text goes, before the passes need memory of their own.
template <class Unit>
void ReleaseRoomPast(Unit* room, std::size_t used, std::size_t capacity);

// The threads that decode a file of `expectedBytes` (0 when not known).
unsigned ReadingThreads(const TextReading& reading, std::size_t expectedBytes);

// What a file's decoded blocks found, joined in the file's order: its
// format, and the first of each trouble.
class JoinedBlocks {
 public:
  explicit JoinedBlocks(Encoding encoding, bool refuseOutside = true)
      : refuseOutside_(refuseOutside) {
    format_.encoding = encoding;
  }

  // Adds what the block decoded at unit `at` of the text found.  Past
  // invalid UTF-8, a block only lends its first bytes (`head`) to the
  // quote, which an earlier block may have cut short.
  void Join(const DecodedBlock& block, std::size_t at, std::string_view head = {});

  // Throws RefusedText for the first trouble, invalid UTF-8 or a NUL
  // anywhere before a character outside Windows-1252 (unless told to keep
  // those), at its line and column in `text`, which is decoded that far.
  void ThrowIfRefused(const char16_t* text) const;
  void ThrowIfRefused(const char* text) const;

  FileFormat TakeFormat() { return std::move(format_); }

 private:
  void Throw(const std::function<text::LineColumn(std::size_t at)>& placeOf) const;

  struct Invalid {
    std::size_t at = 0;  // in the text
    Unreadable what = Unreadable::InvalidUtf8;
    std::string bytes;
  };

  bool refuseOutside_;
  FileFormat format_;
  std::optional<Invalid> invalid_;
  std::optional<std::pair<std::size_t, char32_t>> outside_;
};

}  // namespace morvane::cli
