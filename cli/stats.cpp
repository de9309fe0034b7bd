/*
 * Measures a text as its file would store it and turns a pass's before and after figures into a
 * saving, given as plain text or JSON. Both outputs take the saving from the same two methods, so
 * they agree to the tenth.
 */
#include "cli/stats.h"

#include <cmath>
#include <cstdio>

#include "coding/notation.h"

namespace morvane::cli {

// Converts before subtracting, since unsigned counts would wrap when a pass grows the text: 100 in
// and 120 out give -20.
long long PassFigures::SavedBytes() const {
  return static_cast<long long>(in.gameBytes) - static_cast<long long>(out.gameBytes);
}

double PassFigures::SavedPercent() const {
  if (in.gameBytes == 0) return 0;
  // Scaling by 1000 rounds to tenths of a percent: 100 saved of 300 gives 333, then 33.3.
  const double tenths =
      std::round(static_cast<double>(SavedBytes()) * 1000 / static_cast<double>(in.gameBytes));
  return tenths / 10 + 0.0;  // + 0.0 makes a rounded -0.0 plain 0.0
}

TextFigures Measure(std::u16string_view text, const text::LineEndings& endings) {
  // The text holds each break as CR LF, so one the file writes as a single unit counts one too
  // many in both figures.
  const std::size_t shorter = endings.singleUnitBreaks();
  return {text.size() - shorter, GameByteSize(text) - shorter};
}

std::string FormatStats(Pass pass, const PassFigures& figures) {
  const char* codesName = pass == Pass::Decompress ? "codes expanded: " : "codes written:  ";
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.1f", figures.SavedPercent());
  return "characters in:  " + std::to_string(figures.in.characters) + "\n" +
         "characters out: " + std::to_string(figures.out.characters) + "\n" + codesName +
         std::to_string(figures.codes) + "\n" +
         "game bytes in:  " + std::to_string(figures.in.gameBytes) + "\n" +
         "game bytes out: " + std::to_string(figures.out.gameBytes) + "\n" +
         "saving:         " + std::to_string(figures.SavedBytes()) + " bytes (" + percent + "%)\n";
}

nlohmann::ordered_json StatsJson(Pass pass, const PassFigures& figures) {
  // Both compressing passes share one name here; "lossless" tells them apart.
  return {{"pass", pass == Pass::Decompress ? "decompress" : "compress"},
          {"lossless", pass == Pass::LosslessCompress},
          {"characters_in", figures.in.characters},
          {"characters_out", figures.out.characters},
          {"codes", figures.codes},
          {"game_bytes_in", figures.in.gameBytes},
          {"game_bytes_out", figures.out.gameBytes},
          {"saving_bytes", figures.SavedBytes()},
          {"saving_percent", figures.SavedPercent()}};
}

}  // namespace morvane::cli
