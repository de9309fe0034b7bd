// What the passes' door (passes.h) shares with the engines behind it: how
// a pass divides its work, where it delivers its result, and what it tells
// besides.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "coding/dictionary.h"
#include "coding/notation.h"

namespace morvane {

// How a pass divides its work, and the rows it runs.  No setting but
// `table` changes a result.
struct EngineSettings {
  // The threads a pass runs on; 0: as many as the cores this process may
  // run on, up to 16.
  unsigned threads = 0;
  // A piece ends at the first cut point past this many code units (at
  // least 1; 2048 at most for LosslessCompress); pieces are rewritten
  // independently.
  std::size_t pieceSize = std::size_t{1} << 13;

  // The rows the pass runs, where RunPass is not given a table of its own.
  Table table = Table::BuiltIn();

  // The threads `threads` stands for.
  unsigned Threads() const;
};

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
template <class Unit>
class BasicResultSink {
 public:
  // What Prepare makes of a stretch, kept until it is appended.
  class Prepared {
   public:
    virtual ~Prepared() = default;
  };

  virtual ~BasicResultSink() = default;
  // The next stretch of the result, made from the next `inputUnits` code
  // units of the text.
  virtual void Append(std::basic_string_view<Unit> stretch, std::size_t inputUnits) = 0;
  // Room for what Prepare makes, used again from stretch to stretch; null
  // when the sink prepares nothing.
  virtual std::unique_ptr<Prepared> NewPrepared() const { return nullptr; }
  // The work on a stretch that needs nothing from the others, everything
  // AppendPrepared needs of it kept in `into`.  Called on several threads
  // at once, each with its own `into`, beside the other calls.
  virtual void Prepare(std::basic_string_view<Unit> /*stretch*/, Prepared& /*into*/) const {}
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

// A text's code units: UTF-16, or Windows-1252 bytes, one a character.
using ResultSink = BasicResultSink<char16_t>;
using ByteResultSink = BasicResultSink<char>;

// What a pass tells besides the result it delivers.
struct PassSummary {
  std::size_t codes = 0;  // written or expanded
  // LosslessCompress only: set when the decompress pass finds a code in
  // the text as given (FindExpandableCode) and no compression that comes
  // back exactly was found.  Then nothing is delivered.
  std::optional<Stretch> expandableCode;
  // LosslessCompress only: false where, near look-alikes of codes, the
  // search for the fewest bytes reached its bound, so that the form (or
  // the refusal) is the best found, not known to be the fewest.
  bool fewestKnown = true;
};

// What PassSegment (passes.h) made of the start of what it was given.
struct SegmentSummary {
  std::size_t codes = 0;  // written or expanded in what was delivered
  // The units of the text that the stretch delivered was made from.
  std::size_t passed = 0;
  // False when the segment's result may depend on the text before it, or
  // when the whole-text pass is faster: what was delivered is the start of
  // the whole text's result all the same, but the rest must come from a
  // pass over the whole text.
  bool stands = true;
};

}  // namespace morvane
