// Line breaks: the passes see every break as CR LF, the way the text box
// holds them, while a script file may end its lines with LF, CR LF or a
// lone CR, or a mix of them.  The file's own endings are kept aside and
// put back afterwards.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::text {

enum class LineEnding : unsigned char { CrLf, Lf, Cr };

// The endings of a text's line breaks, in order.  They are kept as runs of
// one kind, so a file with a single kind of ending costs one entry however
// long it is.
class LineEndings {
 public:
  // Rewrites every line break of `text` (LF, CR LF, or a CR not followed by
  // LF) as CR LF, in place, and returns the endings it had.
  static LineEndings Unify(std::u16string& text);

  // Breaks written as a single LF or CR, each one code unit shorter than
  // the CR LF that Unify made of it.
  std::size_t singleUnitBreaks() const { return singleUnitBreaks_; }

  // Hands `write` consecutive pieces that together form `text` with its
  // k-th CR LF written as the k-th ending recorded.  `text` must hold the
  // recorded number of CR LF; a text with fewer throws std::logic_error.
  void Restore(std::u16string_view text,
               const std::function<void(std::u16string_view)>& write) const;

  // Records the next break's ending, for a text unified as it is read.
  void Add(LineEnding ending);
  // Records the next `count` breaks, all of one ending.
  void Add(LineEnding ending, std::size_t count);
  // Records the endings of `later`, the breaks that follow these, for a
  // text unified in parts.
  void Append(const LineEndings& later);

  // The ending that most breaks have (CR LF when there are none).
  LineEnding commonest() const;
  // Whether the breaks end in more than one way.
  bool mixed() const { return runs_.size() > 1; }

  // The recorded endings one after another, for a text restored as it
  // arrives in stretches.
  class Sequence {
   public:
    explicit Sequence(const LineEndings& endings) : endings_(&endings) {}
    // The next ending; false once every recorded one has been given.
    bool Next(LineEnding& ending);
    // Gives the next `count` endings at once when each is `ending`, a break
    // past the recorded ones counting as CR LF; false, giving none, when
    // not.
    bool SkipAlike(std::size_t count, LineEnding ending);

   private:
    const LineEndings* endings_;
    std::size_t run_ = 0, given_ = 0;
  };

  friend bool operator==(const LineEndings&, const LineEndings&) = default;

 private:
  struct Run {
    std::size_t count = 0;
    LineEnding ending = LineEnding::CrLf;
    friend bool operator==(const Run&, const Run&) = default;
  };

  std::vector<Run> runs_;
  std::size_t singleUnitBreaks_ = 0;
};

}  // namespace morvane::text
