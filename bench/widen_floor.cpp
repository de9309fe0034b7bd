// The floor under morvane-cli's passes: read a file and widen its bytes to
// UTF-16, nothing else.  Each of THREADS threads reads its slice of the
// file from its positions, in blocks of 1 MB, and widens it into a piece
// of UTF-16 of its own; no pass, no output.  What the tool takes beyond
// this is the pass and the writing.
//
// Usage: morvane_widen_floor FILE utf-8|windows-1252 [THREADS]
//   THREADS defaults to 8.  Prints the units read and a sum of them, so
//   that the widening cannot be left out and runs can be compared.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/literal_windows1252.h"

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Widens the complete sequences of `bytes` to `out` and returns how many
// bytes it took: all of them, or all but an unfinished sequence at their
// end when `more` follows.  A byte that starts no valid sequence becomes
// U+FFFD.
std::size_t WidenUtf8(const unsigned char* bytes, std::size_t size, bool more, char16_t*& out) {
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      *out++ = lead;
      ++i;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4) {
      *out++ = u'\uFFFD';
      ++i;
      continue;
    }
    if (i + length > size && more) break;
    std::uint32_t point = lead & (0x7F >> length);
    std::size_t k = 1;
    for (; k < length && i + k < size && IsContinuation(bytes[i + k]); ++k)
      point = (point << 6) | (bytes[i + k] & 0x3F);
    if (k < length) {
      *out++ = u'\uFFFD';
      i += k;
      continue;
    }
    if (point >= 0x10000) {
      point -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (point >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(point);
    }
    i += length;
  }
  return i;
}

struct Piece {
  std::unique_ptr<char16_t[]> units;
  std::size_t size = 0;
  bool failed = false;
};

// Reads [begin, end) of the file and widens it into `piece`.
void WidenSlice(int file, std::size_t begin, std::size_t end, bool utf8,
                const std::array<char16_t, 256>& windows1252, Piece& piece) {
  // No more units than bytes in either encoding; room not written takes
  // no memory.
  piece.units.reset(new char16_t[end - begin + 1]);
  char16_t* out = piece.units.get();
  std::vector<unsigned char> block(kBlockBytes + 4);
  std::size_t carried = 0;  // an unfinished UTF-8 sequence from the last block
  for (std::size_t at = begin; at < end;) {
    const std::size_t want = std::min(kBlockBytes, end - at);
    const ssize_t got = pread(file, block.data() + carried, want, static_cast<off_t>(at));
    if (got <= 0) {
      piece.failed = true;
      return;
    }
    at += static_cast<std::size_t>(got);
    const std::size_t size = carried + static_cast<std::size_t>(got);
    if (utf8) {
      const std::size_t taken = WidenUtf8(block.data(), size, at < end, out);
      carried = size - taken;
      std::copy(block.data() + taken, block.data() + size, block.data());
    } else {
      for (std::size_t i = 0; i < size; ++i) *out++ = windows1252[block[i]];
    }
  }
  piece.size = static_cast<std::size_t>(out - piece.units.get());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: morvane_widen_floor FILE utf-8|windows-1252 [THREADS]\n");
    return 2;
  }
  const std::string_view encoding = argv[2];
  if (encoding != "utf-8" && encoding != "windows-1252") {
    std::fprintf(stderr, "morvane_widen_floor: unknown encoding %s\n", argv[2]);
    return 2;
  }
  const bool utf8 = encoding == "utf-8";
  const int threads = argc == 4 ? std::atoi(argv[3]) : 8;
  if (threads < 1) {
    std::fprintf(stderr, "morvane_widen_floor: THREADS must be at least 1\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (file < 0 || fstat(file, &status) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const std::size_t bytes = static_cast<std::size_t>(status.st_size);
  std::array<char16_t, 256> windows1252{};
  for (int b = 0; b < 256; ++b)
    windows1252[b] = morvane::oracle::LiteralWindows1252Character(static_cast<unsigned char>(b));

  // Slices of equal size, each moved on to the start of a character.
  std::vector<std::size_t> cuts{0};
  for (int t = 1; t < threads; ++t) {
    std::size_t cut = std::max(cuts.back(), bytes * t / threads);
    if (utf8) {
      unsigned char probe[4];
      const ssize_t got = pread(file, probe, sizeof probe, static_cast<off_t>(cut));
      for (ssize_t k = 0; k < got && IsContinuation(probe[k]); ++k) ++cut;
    }
    cuts.push_back(std::min(cut, bytes));
  }
  cuts.push_back(bytes);

  std::vector<Piece> pieces(threads);
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back(WidenSlice, file, cuts[t], cuts[t + 1], utf8, std::cref(windows1252),
                           std::ref(pieces[t]));
  }
  close(file);
  std::size_t units = 0;
  std::uint64_t sum = 0;
  for (const Piece& piece : pieces) {
    if (piece.failed) {
      std::fprintf(stderr, "morvane_widen_floor: could not read %s\n", argv[1]);
      return 1;
    }
    units += piece.size;
    for (std::size_t i = 0; i < piece.size; i += 4096) sum += piece.units[i];
  }
  std::printf("%zu units, sum %llu\n", units, static_cast<unsigned long long>(sum));
  return 0;
}
