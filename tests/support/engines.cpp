#include "support/engines.h"

#include <array>
#include <utility>

#include "coding/lossless/exact_parse.h"
#include "coding/passes.h"
#include "search/InString.h"
#include "support/literal_passes.h"

namespace morvane::oracle {
namespace {

// The search object an engine runs its rows through; one for each thread,
// as an engine may not share it.
InString& Search() {
  thread_local InString search;
  return search;
}

// `pass` run through Search().
template <std::u16string (*pass)(InString&, std::u16string_view, std::size_t*)>
std::u16string WithSearch(std::u16string_view text, std::size_t* replaced) {
  return pass(Search(), text, replaced);
}

const std::array<Engine, 2> kEngines = {{
    {"OneScan", WithSearch<cmp>, WithSearch<decmp>},
    {"RowByRow", WithSearch<CompressRowByRow>, WithSearch<DecompressRowByRow>},
}};

}  // namespace

std::span<const Engine> Engines() {
  return kEngines;
}

const Engine& RowByRowEngine() {
  return kEngines[1];
}

const Engine& OneScanOnOneThread() {
  static const Engine engine = {"OneScan/1 thread",
                                [](std::u16string_view text, std::size_t* replaced) {
                                  return CompressWith({.threads = 1}, Search(), text, replaced);
                                },
                                [](std::u16string_view text, std::size_t* replaced) {
                                  return DecompressWith({.threads = 1}, Search(), text, replaced);
                                }};
  return engine;
}

const Engine& LiteralModel() {
  static const Engine model = {"Literal", LiteralCompressPass, LiteralDecompressPass};
  return model;
}

std::optional<std::u16string> CompressLosslessly(std::u16string_view text, std::size_t* replaced) {
  LosslessCompression compression = CompressLossless(Search(), text);
  if (replaced != nullptr) *replaced = compression.replaced;
  if (compression.expandableCode) return std::nullopt;
  return std::move(compression.text);
}

std::u16string CompressExactlyUnchecked(std::u16string_view text) {
  return CompressExactly(text);
}

}  // namespace morvane::oracle
