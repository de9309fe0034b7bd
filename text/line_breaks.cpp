/*
 * Makes each LF, CR or CR LF of a UTF-16 text a CR LF and remembers what it was, so that the text
 * can be written out with its own breaks again. Unify records the breaks in order as runs of equal
 * endings, then widens the single ones. Restore walks the runs and the text's CR LF pairs side by
 * side, the n-th ending belonging to the n-th pair. Sequence reads a record forwards, one break or
 * a stretch at a time.
 */
#include "text/line_breaks.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace morvane::text {

void LineEndings::Add(LineEnding ending) {
  if (runs_.empty() || runs_.back().ending != ending) runs_.push_back({0, ending});
  ++runs_.back().count;
  if (ending != LineEnding::CrLf) ++singleUnitBreaks_;
}

// A zero count must leave no trace: an empty run would split equal neighbours.
void LineEndings::Add(LineEnding ending, std::size_t count) {
  if (count == 0) return;
  if (runs_.empty() || runs_.back().ending != ending) runs_.push_back({0, ending});
  runs_.back().count += count;
  if (ending != LineEnding::CrLf) singleUnitBreaks_ += count;
}

void LineEndings::Append(const LineEndings& later) {
  for (const Run& run : later.runs_) {
    if (!runs_.empty() && runs_.back().ending == run.ending)
      runs_.back().count += run.count;
    else
      runs_.push_back(run);
  }
  singleUnitBreaks_ += later.singleUnitBreaks_;
}

// On a tie the lower enum value wins, as max_element returns the first of equals; without runs
// that is value 0.
LineEnding LineEndings::commonest() const {
  std::size_t counts[3] = {0, 0, 0};
  for (const Run& run : runs_) counts[static_cast<std::size_t>(run.ending)] += run.count;
  const std::size_t* most = std::max_element(std::begin(counts), std::end(counts));
  return static_cast<LineEnding>(most - std::begin(counts));
}

// Moves copies of the position, so a false answer changes nothing: asked for 3 Lf where 2 are
// left, it stays before those 2. Breaks past the last run count as CrLf.
bool LineEndings::Sequence::SkipAlike(std::size_t count, LineEnding ending) {
  std::size_t run = run_, given = given_;
  for (const std::vector<Run>& runs = endings_->runs_; count > 0;) {
    if (run == runs.size()) {
      if (ending != LineEnding::CrLf) return false;
      break;
    }
    const std::size_t left = runs[run].count - given;
    if (left == 0) {
      ++run;
      given = 0;
      continue;
    }
    if (runs[run].ending != ending) return false;
    const std::size_t taken = std::min(left, count);
    given += taken;
    count -= taken;
  }
  run_ = run;
  given_ = given;
  return true;
}

bool LineEndings::Sequence::Next(LineEnding& ending) {
  while (run_ < endings_->runs_.size() && given_ == endings_->runs_[run_].count) {
    ++run_;
    given_ = 0;
  }
  if (run_ == endings_->runs_.size()) return false;
  ++given_;
  ending = endings_->runs_[run_].ending;
  return true;
}

LineEndings LineEndings::Unify(std::u16string& text) {
  LineEndings endings;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      endings.Add(LineEnding::Lf);
    } else if (text[i] == u'\r') {
      const bool pair = i + 1 < text.size() && text[i + 1] == u'\n';
      endings.Add(pair ? LineEnding::CrLf : LineEnding::Cr);
      i += pair ? 1 : 0;
    }
  }
  if (endings.singleUnitBreaks_ == 0) return endings;

  // Widen in place from the back: `to` stays ahead of `from` by the single
  // breaks not yet widened, so nothing is overwritten before it is read.
  std::size_t from = text.size();
  text.resize(text.size() + endings.singleUnitBreaks_);
  std::size_t to = text.size();
  // Once the two meet, the rest is already in place. "a\nb" grows from 3 units to 4: b moves to
  // index 3, CR LF fills 1 and 2, and both stop at 1.
  while (to != from) {
    const char16_t unit = text[--from];
    if (unit == u'\n' || unit == u'\r') {
      if (unit == u'\n' && from > 0 && text[from - 1] == u'\r') --from;
      text[--to] = u'\n';
      text[--to] = u'\r';
    } else {
      text[--to] = unit;
    }
  }
  return endings;
}

void LineEndings::Restore(std::u16string_view text,
                          const std::function<void(std::u16string_view)>& write) const {
  std::size_t pieceBegin = 0;
  std::size_t next = 0;
  for (const Run& run : runs_) {
    for (std::size_t k = 0; k < run.count; ++k) {
      const std::size_t lineBreak = text.find(u"\r\n", next);
      // Too few pairs end in the exception, perhaps after some pieces were written; surplus pairs
      // go out as CR LF with the last piece.
      if (lineBreak == std::u16string_view::npos)
        throw std::logic_error("the text lost line breaks");
      next = lineBreak + 2;
      // CR LF stays as it is and goes out with the piece around it.
      if (run.ending == LineEnding::CrLf) continue;
      write(text.substr(pieceBegin, lineBreak - pieceBegin));
      write(run.ending == LineEnding::Lf ? u"\n" : u"\r");
      pieceBegin = next;
    }
  }
  write(text.substr(pieceBegin));
}

}  // namespace morvane::text
