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
// it, so that a front end includes nothing else of the core.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "coding/dictionary.h"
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

// The replace-all of the compress pass: every match of `txtLook` in `txt`
// not overlapping a bracketed byte group becomes `txtReplace`.
void Compress(InString& search, std::u16string& txt, std::u16string_view txtLook,
              std::u16string_view txtReplace);

// The replace-all of the decompress pass: every match of `txtLook` in
// `txt` becomes `txtReplace`.  The two strings come in the other order.
void Decompress(InString& search, std::u16string& txt, std::u16string_view txtReplace,
                std::u16string_view txtLook);

// The passes a front end runs.  LosslessCompress replaces only stretches
// equal, code unit for code unit, to a row's phrase, never one that
// overlaps a bracketed byte group, and among all such choices makes one
// with the fewest game bytes (a code 2, a group its bytes, every other
// character 1); of those, the one that, at the first place where two
// differ, takes the longer piece.  Near text the decompress pass could take
// for a code, a code may change where that pass's scans land; there codes
// are held back as far as needed for the round trip, so the bytes are the
// fewest found, not always the fewest of all.
//
// Guarantee: decmp of a LosslessCompress result is the text whenever the
// text is not refused: only a parse that the decompress pass brings back
// is answered (see DESIGN.md).
enum class Pass { Compress, LosslessCompress, Decompress };

// How a pass divides its work.  No setting changes a result.
struct EngineSettings {
  // The threads a pass runs on; 0: as many as the cores this process may
  // run on, up to 16.
  unsigned threads = 0;
  // A piece ends at the first cut point past this many code units (at
  // least 1; 2048 at most for LosslessCompress); pieces are rewritten
  // independently.
  std::size_t pieceSize = std::size_t{1} << 13;

  // The threads `threads` stands for.
  unsigned Threads() const;
};

// Starts, in the background, the threads that passes with these settings
// run on, so that a pass that follows soon does not wait for them.  Never
// needed; threads that cannot be had are left to the pass.
void StartThreads(const EngineSettings& settings);

// Where a pass delivers its result when the caller takes it as it is made:
// the pieces' results in text order, one stretch at a time, so that the
// whole result need never be held.  Each stretch comes once and is final,
// also from a pass that has to start over (see DESIGN.md, tracked rows).
// Called from one thread at a time, not always the caller's.
//
// A sink may also have each piece's result prepared on the thread that
// made it, side by side with the others, so that the appending in order,
// which no two threads share, does little more than copy.  What Prepare
// makes then stands for the stretch, which the pass need not keep.
class ResultSink {
 public:
  // What Prepare makes of a stretch, kept until it is appended.
  class Prepared {
   public:
    virtual ~Prepared() = default;
  };

  virtual ~ResultSink() = default;
  // The next stretch of the result, made from the next `inputUnits` code
  // units of the text.
  virtual void Append(std::u16string_view stretch, std::size_t inputUnits) = 0;
  // Room for what Prepare makes, used again from stretch to stretch; null
  // when the sink prepares nothing.
  virtual std::unique_ptr<Prepared> NewPrepared() const { return nullptr; }
  // The work on a stretch that needs nothing from the others, everything
  // AppendPrepared needs of it kept in `into`.  Called on several threads
  // at once, each with its own `into`, beside the other calls.
  virtual void Prepare(std::u16string_view /*stretch*/, Prepared& /*into*/) const {}
  // Append, of the stretch that Prepare made `prepared` of.  Called only
  // on a sink whose NewPrepared gives room.
  virtual void AppendPrepared(std::size_t /*inputUnits*/, const Prepared& /*prepared*/) {
    throw std::logic_error("a stretch prepared by a sink that prepares nothing");
  }
  // Called by a thread that has appended, once it has stopped appending,
  // for work that need not be done in line (writing out what the appends
  // filled); beside the other calls, on several threads at once.
  virtual void AfterAppend() {}
};

// What a pass tells besides the result it delivers.
struct PassSummary {
  std::size_t codes = 0;  // written or expanded
  // LosslessCompress only: set when the decompress pass finds a code in
  // the text as given (FindExpandableCode) and no compression that comes
  // back exactly was found.  Then nothing is delivered.
  std::optional<Stretch> expandableCode;
};

// A pass's result held whole: empty when refused.
struct PassResult : PassSummary {
  std::u16string text;
};

// Runs `pass` over `str`, delivering the result to `out` as it is made.
// LosslessCompress parses the text in pieces too, on the threads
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

// The leftmost stretch of `text` that the decompress pass's search finds
// for a row's code, or nothing when the pass leaves `text` as it is.  Each
// row's search runs on `text` as given, so the stretch is one the pass
// takes unless an earlier row has changed the text before it.  `text` must
// hold fewer than 2^31 code units, as for InString.
std::optional<Stretch> FindExpandableCode(InString& search, std::u16string_view text);

}  // namespace morvane
