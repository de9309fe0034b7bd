// Long texts that hold none of the units behind which the one-scan engine
// cuts a text for the compress pass (line breaks, "?" and the like), or
// for neither pass, so that it can cut them only where it proves a cut
// safe, or not at all.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace morvane::oracle {

// Dialogue (DialogueText) in one line: its line breaks blanks, its
// question marks exclamation marks.  With `confusableEvery` (0: none), a
// unit that the loose comparison confuses with a phrase's ("`", BEL, BS,
// FF, U+0000, U+0141), about that many units apart.
std::u16string DialogueLine(std::mt19937& random, std::size_t units,
                            std::size_t confusableEvery = 0);

// Codes and control codes side by side in mixed case, now and then nested
// as in "[17[17 77]]", and `bentPercent` of them bent ("{" for "[", U+0000
// for the blank, U+0141 for "A", U+0017 for "7"): no cut point of the
// decompress pass.
std::u16string CodeSoup(std::mt19937& random, std::size_t units, int bentPercent);

// Phrases that overlap so closely ("thank you going to what the ...") that
// every position lies inside a match of some row: nowhere to cut it for the
// compress pass.
std::u16string StraddledLine(std::mt19937& random, std::size_t units);

// Codes with "[17 77]", whose phrase completes later codes, every other
// one: nowhere to cut it for the decompress pass.
std::u16string FeedingCodes(std::mt19937& random, std::size_t units);

// Long runs of blanks or of dots, each after a bit that may reach into
// it ("@Do you want to", "you.", U+0000, "[1C"): every position of a run
// lies in a match, yet the compress pass can cut it where the rows take
// it alike either way.  The runs grow to about `units` / 10.
std::u16string LongRuns(std::mt19937& random, std::size_t units);

// Look-alikes of row 0's code, "{15 1E]", between runs of "0": scans of
// the decompress pass that enter a run at different window ends never
// meet in it, so where the runs are cut, row 0 is tracked from piece to
// piece.
std::u16string LookAlikesInDigits(std::mt19937& random, std::size_t units);

}  // namespace morvane::oracle
