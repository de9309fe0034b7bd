// Where the caret goes when a line is rewritten (a pass, or its Undo or
// Redo): to the same place in the text, and never inside a bracketed byte
// group.
#pragma once

#include <cstddef>
#include <string_view>

namespace morvane::window {

// The caret's column in `after` for column `column` of `before`.  The two
// lines are compared as characters and whole bracketed groups ("[15 1E]"):
// a caret in a stretch both share keeps its place in it, one inside a
// stretch that changed goes to the end of what replaced it, one at the
// start of such a stretch to the start of its replacement.
std::size_t CaretColumnAfter(std::u16string_view before, std::u16string_view after,
                             std::size_t column);

}  // namespace morvane::window
