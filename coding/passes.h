// The passes: the one public entry of the engines behind them.
//
// The compress pass and the decompress pass walk the dictionary's 764 rows
// in dictionary order, first row first, and rewrite the text one row at a
// time through `search`, so every match is found as InString finds it:
// letter case ignored, plus the loose comparison that InString describes.
// Each row replaces every match from left to right, exactly as searching
// again from position 1 after every splice would.  Three engines stand
// behind this header (see DESIGN.md for which runs when, and why they
// agree): the one-scan engine behind cmp and decmp, the row-by-row
// engine it falls back on, and the lossless mode.  They are reached only
// through this header, which brings the dictionary and the notation with
// it, so that a front end includes nothing else of the core.  What the
// engines share with this header is in engine_interface.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "coding/dictionary.h"
#include "coding/engine_interface.h"
#include "coding/notation.h"
#include "search/InString.h"

namespace morvane {

// The compress pass: every row's phrase gives way to the row's code.  No
// phrase is matched over a stretch that overlaps a bracketed byte group
// ("[15 BE]", "[1C 02 01]"), neither one the text held nor a code an
// earlier row wrote, so codes and control codes pass through intact.
// `replaced`, when given, receives the number of codes written.
std::u16string cmp(InString& search, std::u16string_view str, std::size_t* replaced = nullptr);

// The decompress pass: every row's code, its hexadecimal digits in either
// case, gives way to the row's phrase as the dictionary writes it.
// `replaced`, when given, receives the number of codes expanded.
std::u16string decmp(InString& search, std::u16string_view str, std::size_t* replaced = nullptr);

// The passes a front end runs.  LosslessCompress replaces only stretches
// equal, code unit for code unit, to a row's phrase, never one that
// overlaps a bracketed byte group, and among all such choices makes one
// with the fewest game bytes (a code 2, a group its bytes, every other
// character 1); of those, the one that, at the first place where two
// differ, takes the longer piece.  Near text the decompress pass could take
// for a code, a code may change where that pass's scans land; there the
// parses are searched in order of their bytes, each tried by the
// decompress pass, within a bound on the work (see DESIGN.md): the answer
// has the fewest bytes of all that come back, and a text is refused only
// where none does, unless PassSummary::fewestKnown says the bound was
// reached, when they are the best found.  Ties found by that search go to
// the first it finds.
//
// Guarantee: decmp of a LosslessCompress result is the text whenever the
// text is not refused: only a parse that the decompress pass brings back
// is answered (see DESIGN.md).
enum class Pass { Compress, LosslessCompress, Decompress };

// Starts, in the background, the threads that passes with these settings
// run on, so that a pass that follows soon does not wait for them.  Never
// needed; threads that cannot be had are left to the pass.
void StartThreads(const EngineSettings& settings);

// A pass's result held whole: empty when refused.
template <class Unit>
struct BasicPassResult : PassSummary {
  std::basic_string<Unit> text;
};
using PassResult = BasicPassResult<char16_t>;
using BytePassResult = BasicPassResult<char>;

// Runs `pass` over `str` with the rows of settings.table, delivering the
// result to `out` as it is made.  LosslessCompress parses the text in pieces too, on the threads
// `settings` give: beside the text it needs memory for a few pieces a
// thread, except that the text up to its last look-alike of a code is
// parsed whole, and so is a piece that finds no place to end (see
// DESIGN.md, the lossless mode).  For LosslessCompress, `str` must hold
// fewer than 2^31 code units, as for InString; time and memory grow
// linearly with it.
PassSummary RunPass(Pass pass, const EngineSettings& settings, InString& search,
                    std::u16string_view str, ResultSink& out);
// The same, the result held whole.
PassResult RunPass(Pass pass, const EngineSettings& settings, InString& search,
                   std::u16string_view str);

// The same with the rows of `table` in place of settings.table: every
// rule above holds for them alike.  What the engines derive from a table
// is built on its first pass and kept with it, so a table is best made
// once and kept.
PassSummary RunPass(Pass pass, const Table& table, const EngineSettings& settings, InString& search,
                    std::u16string_view str, ResultSink& out);
PassResult RunPass(Pass pass, const Table& table, const EngineSettings& settings, InString& search,
                   std::u16string_view str);

// A text passed a segment at a time, so that it need never be held whole:
// for Pass::Compress and Pass::Decompress only.  `known` is what is known
// of the text from the end of the stretch that the last call passed (the
// text's start when `textStart`); `textEnd` tells that it runs to the
// text's end.  Passes a leading stretch of `known` and delivers its result
// to `out`: all of it when `textEnd`, else a stretch that ends well before
// the end of `known`, behind a place where passing the text's two sides
// apart gives what passing it whole gives, whatever follows (DESIGN.md,
// passing a text in segments); none when there is no such place.  The next
// call starts where this one stopped.  What is delivered is always the
// start of what the whole text's pass delivers past the earlier calls'
// stretches; when the summary says it does not stand, the rest comes only
// from RunPass over the whole text, its first units, those already
// delivered, left out.  The result is the same for any segments.
SegmentSummary PassSegment(Pass pass, const EngineSettings& settings, InString& search,
                           std::u16string_view known, bool textStart, bool textEnd,
                           ResultSink& out);

// Every pass above also takes a Windows-1252 text as its bytes, one a
// character, and delivers its result in the same bytes: the result is
// then what the pass gives for the text the bytes decode to, in bytes.
// (Every character a pass writes has a byte: the rows' phrases and codes
// are ASCII.)
std::string cmp(InString& search, std::string_view str, std::size_t* replaced = nullptr);
std::string decmp(InString& search, std::string_view str, std::size_t* replaced = nullptr);
PassSummary RunPass(Pass pass, const EngineSettings& settings, InString& search,
                    std::string_view str, ByteResultSink& out);
BytePassResult RunPass(Pass pass, const EngineSettings& settings, InString& search,
                       std::string_view str);
PassSummary RunPass(Pass pass, const Table& table, const EngineSettings& settings, InString& search,
                    std::string_view str, ByteResultSink& out);
BytePassResult RunPass(Pass pass, const Table& table, const EngineSettings& settings,
                       InString& search, std::string_view str);
SegmentSummary PassSegment(Pass pass, const EngineSettings& settings, InString& search,
                           std::string_view known, bool textStart, bool textEnd,
                           ByteResultSink& out);

// The leftmost stretch of `text` that the decompress pass's search finds
// for a row's code, or nothing when the pass leaves `text` as it is.  Each
// row's search runs on `text` as given, so the stretch is one the pass
// takes unless an earlier row has changed the text before it.  `text` must
// hold fewer than 2^31 code units, as for InString.
std::optional<Stretch> FindExpandableCode(InString& search, std::u16string_view text);
// The same for the codes of `table`.
std::optional<Stretch> FindExpandableCode(const Table& table, InString& search,
                                          std::u16string_view text);
// The same for a Windows-1252 text as its bytes: the stretch in bytes,
// which are its characters, so it is the one found in the text the bytes
// decode to.
std::optional<Stretch> FindExpandableCode(InString& search, std::string_view text);
std::optional<Stretch> FindExpandableCode(const Table& table, InString& search,
                                          std::string_view text);

}  // namespace morvane
