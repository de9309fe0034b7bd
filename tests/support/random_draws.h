// The draws the text generators make from their random generator.
#pragma once

#include <cstddef>
#include <iterator>
#include <random>

namespace morvane::oracle {

// True `percent` times in a hundred.
inline bool Chance(std::mt19937& random, int percent) {
  return std::uniform_int_distribution<int>(0, 99)(random) < percent;
}

// A number from `low` to `high`, both included.
inline int Between(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// One element of `list`, any of them equally likely.
template <class List>
auto Pick(std::mt19937& random, const List& list) {
  return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)];
}

}  // namespace morvane::oracle
