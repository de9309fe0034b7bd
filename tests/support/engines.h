// The engines of the passes, each as a name and its two passes, the
// literal model in the same shape, and the lossless mode: what the
// differential tests, the fuzzers and the benchmarks run.  engines.cpp is the one place among them
// that calls the engines' entry points, so a change to those is made there.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "coding/dictionary.h"
#include "coding/notation.h"

namespace morvane::oracle {

// A pass over `text` with the rows of `table`.  `replaced`, when given,
// receives the number of codes written (compressing) or expanded
// (decompressing).
using PassFunction = std::function<std::u16string(const Table& table, std::u16string_view text,
                                                  std::size_t* replaced)>;

struct Engine {
  std::string_view name;
  PassFunction compressWith;
  PassFunction decompressWith;

  // The passes with the built-in table, or with `table`.
  std::u16string compress(std::u16string_view text, std::size_t* replaced = nullptr,
                          const Table& table = Table::BuiltIn()) const {
    return compressWith(table, text, replaced);
  }
  std::u16string decompress(std::u16string_view text, std::size_t* replaced = nullptr,
                            const Table& table = Table::BuiltIn()) const {
    return decompressWith(table, text, replaced);
  }
};

// Every engine, the default one (the passes' cmp and decmp) first.
std::span<const Engine> Engines();

// The engine that runs the rows one by one: the reference for texts too
// long for the literal model.
const Engine& RowByRowEngine();

// The default engine with its work divided in other ways: one thread,
// several threads, pieces of a few code units, so that a short text is cut
// into many pieces and a long one is run on one thread and on several,
// pieces long enough that tracked rows are handed on side by side, and
// the text given a segment at a time (PassSegment).  No setting may change
// a result; the checker runs these beside Engines().
std::span<const Engine> SettingsVariants();

// The engines above on the text's Windows-1252 bytes (passes.h), the
// text encoded for them and their result decoded: each takes only a text
// whose every character has a byte.
std::span<const Engine> ByteEngines();

// `text` with every character that has no Windows-1252 byte replaced by
// one of the characters of bytes 0x80 to 0x9F, whose units differ from
// their bytes, so that the byte engines meet them instead.
std::u16string WithWindows1252Characters(std::u16string_view text);

// The default engine held to one thread, for benchmarks that set it beside
// the same engine on every core.
const Engine& OneScanOnOneThread();

// The literal model (literal_passes.h).
const Engine& LiteralModel();

// What the lossless compress pass makes of a text.
struct LosslessOutcome {
  // Nothing when the text holds a code that the decompress pass would
  // expand, for then no compression of it comes back exactly.
  std::optional<std::u16string> text;
  std::size_t replaced = 0;  // the codes written
  // When refused: the code unit where that code begins, and its end.
  std::size_t refusedBegin = 0, refusedEnd = 0;
  // Whether the text, or the refusal, is known to have the fewest bytes
  // (PassSummary::fewestKnown).
  bool fewestKnown = true;
  friend bool operator==(const LosslessOutcome&, const LosslessOutcome&) = default;
};
// Each with the rows of `table`.
LosslessOutcome CompressLosslessly(std::u16string_view text, const Table& table = Table::BuiltIn());

// The same with the text cut into pieces of a unit or so wherever the mode
// may cut it, on several threads; no setting may change a result.
LosslessOutcome CompressLosslesslyInSmallPieces(std::u16string_view text,
                                                const Table& table = Table::BuiltIn());

// The same with the whole text parsed at once, as the mode did before it
// went piece by piece: what the pieces must agree with.
LosslessOutcome CompressLosslesslyAtOnce(std::u16string_view text,
                                         const Table& table = Table::BuiltIn());

// The lossless mode on the text's Windows-1252 bytes (passes.h), the text
// encoded for it and its result decoded: with the default settings, in
// small pieces on several threads, and parsed at once.  Each takes only a
// text whose every character has a byte (WithWindows1252Characters), and
// must give what the mode gives on the text in UTF-16.
struct ByteLosslessRun {
  std::string_view name;
  LosslessOutcome (*run)(std::u16string_view text, const Table& table);
};
std::span<const ByteLosslessRun> ByteLosslessRuns();

// FindExpandableCode on the text's bytes, with the rows of `table`.
std::optional<Stretch> FindExpandableCodeInBytes(std::u16string_view text,
                                                 const Table& table = Table::BuiltIn());

// The exact parse in the fewest game bytes that the lossless mode starts
// from, before it makes sure the text comes back: what it must not be
// beaten by where that parse comes back itself.
std::u16string CompressExactlyUnchecked(std::u16string_view text,
                                        const Table& table = Table::BuiltIn());

}  // namespace morvane::oracle
