// The lossless compress pass: the text comes back exactly, in the fewest
// game bytes.
//
// The compress pass ignores letter case and the search's loose equalities,
// so "MAN" comes back as "man".  This pass replaces only stretches equal,
// code unit for code unit, to a row's phrase, never one that overlaps a
// bracketed byte group, and among all such choices makes one with the
// fewest game bytes (a code 2, a group its bytes, every other character 1).
//
// Of the choices with the fewest bytes it makes the one that, at the first
// place where two differ, takes the longer piece: a phrase before a shorter
// one, any phrase before a single character.
//
// Guarantee: decmp(CompressLossless(text).text) == text for every text in
// which the decompress pass finds no code.  A code the pass writes can only
// be read back as itself: a window the decompress pass accepts ends in "]"
// and holds no other "]", and neither a phrase nor a code's first six units
// hold one, so any other window lies in the text as given, with the
// phrases put back.  There it is a lookalike (see code_lookalikes.h) that
// the text's own scan jumps over; the pass writes no code before the end
// of the last lookalike, so every scan lands as it did on the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "coding/notation.h"
#include "search/InString.h"

namespace morvane {

struct LosslessCompression {
  // Set when the decompress pass finds a code in the text as given
  // (FindExpandableCode): then no compression of it comes back exactly,
  // and `text` is empty.
  std::optional<Stretch> expandableCode;
  std::u16string text;
  std::size_t replaced = 0;  // the codes written
};

// `str` must hold fewer than 2^31 code units, as for InString.  Time and
// memory grow linearly with it.
LosslessCompression CompressLossless(InString& search, std::u16string_view str);

}  // namespace morvane
