// A pass's result held whole, for the passes that return it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "coding/engine_interface.h"

namespace morvane {

template <class Unit>
class BasicStringSink final : public BasicResultSink<Unit> {
 public:
  explicit BasicStringSink(std::size_t total) : total_(total) {}

  void Append(std::basic_string_view<Unit> stretch, std::size_t inputUnits) override {
    MakeRoom(inputUnits);
    out_.append(stretch);
    consumed_ += inputUnits;
  }
  std::basic_string<Unit> Take() { return std::move(out_); }

 private:
  // Makes room for what the next `units` code units of input can become:
  // a piece grows less than three times (a code for a 3-unit phrase, a
  // 16-unit phrase for a code).  Once some input is done, the room is made
  // for the whole text at the ratio seen so far, so the text is rarely
  // moved and seldom held twice.
  void MakeRoom(std::size_t units) {
    const std::size_t needed = out_.size() + 3 * units;
    if (out_.capacity() >= needed || consumed_ == 0) return;
    const double ratio = static_cast<double>(out_.size()) / static_cast<double>(consumed_);
    const auto projected = static_cast<std::size_t>(ratio * 1.02 * static_cast<double>(total_));
    out_.reserve(std::max(needed, projected + 3 * units));
  }

  std::basic_string<Unit> out_;
  std::size_t total_;
  std::size_t consumed_ = 0;
};

using StringSink = BasicStringSink<char16_t>;

}  // namespace morvane
