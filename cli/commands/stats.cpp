/*
 * Measures texts and turns the figures of a pass into the two forms a user sees, plain lines and a
 * JSON object. Measure yields the character and game byte counts that PassFigures holds for each
 * side, and a long text is cut at line feeds and counted by several threads. FormatStats and
 * StatsJson both take savings from SavedBytes and SavedPercent, so the two forms agree.
 */
#include "cli/commands/stats.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "coding/passes.h"
#include "threads/usable_cores.h"
#include "threads/worker_threads.h"

namespace morvane::cli {

// Both sides are made signed before the subtraction, as an unsigned difference would wrap where
// the text grew.
long long PassFigures::SavedBytes() const {
  return static_cast<long long>(in.gameBytes) - static_cast<long long>(out.gameBytes);
}

double PassFigures::SavedPercent() const {
  if (in.gameBytes == 0) return 0;
  // Scaling by 1000 and rounding gives tenths of a per cent: 300 bytes in and 200 out make 333.3,
  // rounded to 333, thus 33.3.
  const double tenths =
      std::round(static_cast<double>(SavedBytes()) * 1000 / static_cast<double>(in.gameBytes));
  return tenths / 10 + 0.0;  // + 0.0 makes a rounded -0.0 plain 0.0
}

namespace {

// A text is counted in this many stretches, shared among the threads, if
// it holds this many units.
constexpr std::size_t kStretches = 64;
constexpr std::size_t kLeastUnitsOnThreads = std::size_t{1} << 16;

// Gives the same sum as GameByteSize over the whole text; short texts and single threads take that
// direct way.
std::size_t GameBytesOnThreads(std::u16string_view text, unsigned threads) {
  if (threads == 0) threads = UsableCores();
  if (threads <= 1 || text.size() < kLeastUnitsOnThreads) return GameByteSize(text);
  // No group holds a line feed, so the counts of stretches cut behind one
  // add up.
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < kStretches; ++k) {
    // The search starts no earlier than the last cut, so one long line that spans several
    // stretches yields one cut, not repeated ones. Without a further line feed the remainder stays
    // one stretch.
    const std::size_t feed = text.find(u'\n', std::max(cuts.back(), k * text.size() / kStretches));
    if (feed == std::u16string_view::npos) break;
    cuts.push_back(feed + 1);
  }
  cuts.push_back(text.size());
  std::atomic<std::size_t> next{0}, total{0};
  // A thread that cannot be had leaves its stretches to the others.
  RunOnThreads(threads, [&](unsigned) {
    // Each fetch_add hands out a different stretch, so none is counted twice. The last cut only
    // ends a stretch, hence k + 1.
    for (std::size_t k; (k = next.fetch_add(1)) + 1 < cuts.size();)
      total += GameByteSize(text.substr(cuts[k], cuts[k + 1] - cuts[k]));
  });
  return total;
}

}  // namespace

TextFigures Measure(std::u16string_view text, const text::LineEndings& endings, unsigned threads) {
  // The text holds CR LF for every break, so one written as a single unit is one too long in both
  // counts: "A", CR LF, "B" is 4 units but 3 characters in an LF file.
  const std::size_t shorter = endings.singleUnitBreaks();
  return {text.size() - shorter, GameBytesOnThreads(text, threads) - shorter};
}

namespace {

std::string Percent(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", percent);
  return text;
}

// The figures of a run whose game bytes out are `gameBytesOut` instead.
PassFigures WithOut(const PassFigures& figures, std::size_t gameBytesOut) {
  PassFigures other = figures;
  other.out.gameBytes = gameBytesOut;
  return other;
}

}  // namespace

std::string FormatStats(Pass pass, const PassFigures& figures, const LosslessBeside& lossless) {
  const bool expanding = pass == Pass::Decompress;
  const char* codesName = expanding ? "codes expanded: " : "codes written:  ";
  std::string stats = "characters in:  " + std::to_string(figures.in.characters) + "\n" +
                      "characters out: " + std::to_string(figures.out.characters) + "\n" +
                      codesName + std::to_string(figures.codes) + "\n" +
                      "game bytes in:  " + std::to_string(figures.in.gameBytes) + "\n" +
                      "game bytes out: " + std::to_string(figures.out.gameBytes) + "\n";
  // Growth is the negated saving; adding 0.0 keeps a zero from printing as -0.0.
  if (expanding)
    stats += "growth:         " + std::to_string(-figures.SavedBytes()) + " bytes (" +
             Percent(-figures.SavedPercent() + 0.0) + "%)\n";
  else
    stats += "saving:         " + std::to_string(figures.SavedBytes()) + " bytes (" +
             Percent(figures.SavedPercent()) + "%)\n";
  if (lossless.measured) {
    if (lossless.gameBytes) {
      // Only the bytes out are swapped, so this saving is measured against the same input.
      const PassFigures other = WithOut(figures, *lossless.gameBytes);
      stats += "--lossless out: " + std::to_string(*lossless.gameBytes) + " game bytes, saving " +
               std::to_string(other.SavedBytes()) + " bytes (" + Percent(other.SavedPercent()) +
               "%)\n";
    } else {
      stats += "--lossless out: none, a text holds a code\n";
    }
  }
  return stats;
}

nlohmann::ordered_json StatsJson(Pass pass, const PassFigures& figures,
                                 const LosslessBeside& lossless) {
  nlohmann::ordered_json stats = {{"pass", pass == Pass::Decompress ? "decompress" : "compress"},
                                  {"lossless", pass == Pass::LosslessCompress},
                                  {"characters_in", figures.in.characters},
                                  {"characters_out", figures.out.characters},
                                  {"codes", figures.codes},
                                  {"game_bytes_in", figures.in.gameBytes},
                                  {"game_bytes_out", figures.out.gameBytes},
                                  {"saving_bytes", figures.SavedBytes()},
                                  {"saving_percent", figures.SavedPercent()}};
  if (pass == Pass::Decompress) {
    stats["growth_bytes"] = -figures.SavedBytes();
    stats["growth_percent"] = -figures.SavedPercent() + 0.0;
  }
  // The key is absent when nothing was measured, and null when some text has no lossless form.
  if (lossless.measured)
    stats["lossless_game_bytes"] = lossless.gameBytes ? nlohmann::ordered_json(*lossless.gameBytes)
                                                      : nlohmann::ordered_json(nullptr);
  return stats;
}

}  // namespace morvane::cli
