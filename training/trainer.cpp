#include "training/trainer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <mutex>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

#include "threads/worker_threads.h"

namespace morvane::training {

std::size_t BuiltInPhraseCharacters() {
  std::size_t characters = 0;
  for (const Row& row : kDictionary) characters += row.phrase.size();
  return characters;
}

std::vector<std::uint16_t> TableCodes(std::size_t rows) {
  std::vector<std::uint16_t> codes;
  std::vector<bool> taken(std::size_t{1} << 16);
  for (const Row& row : kDictionary) {
    const auto value = static_cast<std::uint16_t>(CodeValue(row.code));
    taken[value] = true;
    if (codes.size() < rows) codes.push_back(value);
  }
  for (unsigned value = kFirstBank << 8; value < (kLastBank + 1u) << 8 && codes.size() < rows;
       ++value)
    if (!taken[value]) codes.push_back(static_cast<std::uint16_t>(value));
  return codes;
}

std::optional<std::size_t> BytesOut(Pass pass, const Table& table, const EngineSettings& engine,
                                    std::span<const std::u16string_view> texts) {
  std::size_t bytes = 0;
  InString search;
  for (const std::u16string_view text : texts) {
    const PassResult result = RunPass(pass, table, engine, search, text);
    if (result.expandableCode) return std::nullopt;
    bytes += GameByteSize(result.text);
  }
  return bytes;
}

namespace {

// A byte of the training text that no phrase can hold.
constexpr std::uint8_t kBarrier = 0;
constexpr std::size_t kKeyBytes = 16;
static_assert(kLongestPhrase <= kKeyBytes);

// What ProblemsOf lets a phrase hold: printable ASCII but the brackets.
bool PhraseUnit(char16_t unit) {
  return unit >= 0x20 && unit < 0x7F && unit != u'[' && unit != u']' && unit != u'{' &&
         unit != u'}';
}

bool HexOrBlank(std::uint8_t byte) {
  return byte == ' ' || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') ||
         (byte >= 'A' && byte <= 'F');
}

// The training texts as one row of bytes: each unit a phrase may hold,
// its letter case folded for the default pass, and a barrier for every
// other unit, for each unit of a bracketed group (which the pass never
// matches over) and between texts, so that no candidate crosses them.
struct Corpus {
  std::vector<std::uint8_t> bytes;  // followed by kKeyBytes barriers
  std::vector<char16_t> units;      // as written, for a phrase's letter case
  std::size_t size() const { return units.size(); }
};

Corpus MakeCorpus(std::span<const std::u16string_view> texts, bool lossless) {
  Corpus corpus;
  std::size_t total = kKeyBytes;
  for (const std::u16string_view text : texts) total += text.size() + 1;
  if (total >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("the training texts hold 2^32 code units or more");
  corpus.bytes.reserve(total);
  corpus.units.reserve(total);
  for (const std::u16string_view text : texts) {
    const std::size_t start = corpus.bytes.size();
    for (const char16_t unit : text) {
      char16_t byte = PhraseUnit(unit) ? unit : kBarrier;
      if (!lossless && byte >= u'A' && byte <= u'Z') byte = static_cast<char16_t>(byte + 32);
      corpus.bytes.push_back(static_cast<std::uint8_t>(byte));
      corpus.units.push_back(unit);
    }
    for (const Stretch& group : FindByteGroups(text))
      std::fill(corpus.bytes.begin() + static_cast<std::ptrdiff_t>(start + group.begin),
                corpus.bytes.begin() + static_cast<std::ptrdiff_t>(start + group.end), kBarrier);
    corpus.bytes.push_back(kBarrier);
    corpus.units.push_back(0);
  }
  corpus.bytes.insert(corpus.bytes.end(), kKeyBytes, kBarrier);
  return corpus;
}

// A phrase that may be chosen: a distinct string of the corpus, found at
// the positions sorted[first, first + count).
struct Candidate {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint8_t length = 0;
  long long Bound() const { return (static_cast<long long>(length) - 2) * count; }
};

// The positions of the corpus sorted by the (up to 16) bytes that follow
// them, and the candidates: every string of 3 to 16 bytes without a
// barrier that occurs twice or more.
struct Candidates {
  std::vector<std::uint32_t> sorted;
  std::vector<Candidate> list;
};

// The most candidates kept, those of the greatest bound: past this many,
// the ones left out could never make a row of a full table.
constexpr std::size_t kMostCandidates = std::size_t{1} << 20;

Candidates FindCandidates(const Corpus& corpus) {
  // A candidate that could save no more than this is left out: on a long
  // text no such row is ever worth its place, and the many of them would
  // take more memory than the rest.
  const long long leastBound = std::max<long long>(2, static_cast<long long>(corpus.size() >> 17));
  struct Key {
    std::uint64_t high, low;
    std::uint32_t at;
    std::uint8_t run;  // bytes before the first barrier, up to kKeyBytes
  };
  std::vector<Key> keys;
  const std::uint8_t* bytes = corpus.bytes.data();
  for (std::uint32_t at = 0; at < corpus.size(); ++at) {
    if (bytes[at] == kBarrier || bytes[at + 1] == kBarrier || bytes[at + 2] == kBarrier) continue;
    Key key{0, 0, at, 0};
    while (key.run < kKeyBytes && bytes[at + key.run] != kBarrier) ++key.run;
    for (std::size_t k = 0; k < key.run; ++k) {
      std::uint64_t& half = k < 8 ? key.high : key.low;
      half |= std::uint64_t{bytes[at + k]} << (8 * (7 - k % 8));
    }
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.high != b.high ? a.high < b.high : a.low != b.low ? a.low < b.low : a.at < b.at;
  });
  // common[i]: the bytes keys[i - 1] and keys[i] share, barriers not counted.
  std::vector<std::uint8_t> common(keys.size());
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const Key &a = keys[i - 1], &b = keys[i];
    const int shared = a.high != b.high ? std::countl_zero(a.high ^ b.high) / 8
                       : a.low != b.low ? 8 + std::countl_zero(a.low ^ b.low) / 8
                                        : 16;
    common[i] = static_cast<std::uint8_t>(std::min<int>(shared, std::min(a.run, b.run)));
  }
  Candidates found;
  found.sorted.reserve(keys.size());
  for (const Key& key : keys) found.sorted.push_back(key.at);
  for (std::size_t length = kShortestPhrase; length <= kLongestPhrase; ++length) {
    std::size_t first = 0;
    for (std::size_t i = 1; i <= keys.size(); ++i) {
      if (i < keys.size() && common[i] >= length) continue;
      const std::size_t count = i - first;
      const std::uint8_t* phrase = bytes + keys[first].at;
      // A phrase of hexadecimal digits and blanks alone could lie inside a
      // code, which the table's chain rule limits; such phrases save little.
      if (count >= 2 &&
          (static_cast<long long>(length) - 2) * static_cast<long long>(count) >= leastBound &&
          !std::all_of(phrase, phrase + length, HexOrBlank))
        found.list.push_back({static_cast<std::uint32_t>(first),
                              static_cast<std::uint32_t>(count),
                              static_cast<std::uint8_t>(length)});
      first = i;
    }
  }
  if (found.list.size() > kMostCandidates) {
    std::nth_element(found.list.begin(),
                     found.list.begin() + static_cast<std::ptrdiff_t>(kMostCandidates),
                     found.list.end(),
                     [](const Candidate& a, const Candidate& b) { return a.Bound() > b.Bound(); });
    found.list.resize(kMostCandidates);
  }
  return found;
}

// A chosen phrase.  Rows are applied longest first; among rows of one
// length, in the order they were chosen (`order`).
struct Chosen {
  std::uint32_t candidate;
  std::uint8_t length;
  std::uint64_t order;
  std::size_t codes = 0;  // what the model finds it writes
  long long Saving() const { return (static_cast<long long>(length) - 2) * static_cast<long long>(codes); }
};

bool AppliedBefore(const Chosen& a, const Chosen& b) {
  return a.length != b.length ? a.length > b.length : a.order < b.order;
}

// The pass as the candidates see it: which row's code stands where in the
// training text.  Each row replaces, left to right, its matches that no
// earlier row's code overlaps, as the pass does, so a row's use counts
// what the rows before it left.
class Model {
 public:
  Model(const Corpus& corpus, const Candidates& candidates, std::size_t rowLimit,
        std::size_t characterLimit)
      : corpus_(corpus),
        candidates_(candidates),
        rowLimit_(rowLimit),
        characterLimit_(characterLimit),
        owner_(corpus.size(), kNoMatch),
        coverLength_(corpus.size(), 0),
        chosenAs_(candidates.list.size(), kNotChosen),
        banned_(candidates.list.size(), 0),
        taken_(corpus.size() + kKeyBytes, 0) {}

  const std::vector<Chosen>& chosen() const { return chosen_; }

  // Candidates that Fill passes over, until Unban.
  void Ban(std::uint32_t candidate) { banned_[candidate] = 1; }
  void Unban() { std::ranges::fill(banned_, 0); }

  // The bytes the rows save in the model.
  long long Saving() const {
    long long saving = 0;
    for (const Chosen& row : chosen_) saving += row.Saving();
    return saving;
  }

  // Makes `rows` the table and places their codes afresh.
  void SetRows(std::vector<Chosen> rows) {
    std::ranges::fill(chosenAs_, kNotChosen);
    std::ranges::fill(owner_, kNoMatch);
    std::ranges::fill(coverLength_, 0);
    matches_.clear();
    std::sort(rows.begin(), rows.end(), AppliedBefore);
    chosen_ = std::move(rows);
    characters_ = 0;
    for (std::uint32_t r = 0; r < chosen_.size(); ++r) {
      Chosen& row = chosen_[r];
      chosenAs_[row.candidate] = r;
      characters_ += row.length;
      row.codes = 0;
      std::uint32_t end = 0;
      for (const std::uint32_t at : SortedPositions(row.candidate)) {
        if (at < end || !std::all_of(coverLength_.begin() + at,
                                     coverLength_.begin() + at + row.length,
                                     [](std::uint8_t covered) { return covered == 0; }))
          continue;
        Place(r, at);
        end = at + row.length;
      }
    }
  }

  // Adds rows by their estimated saving, less `perCharacter` bytes for
  // each character they take, until the table is full or no candidate is
  // worth a row.  Lazy: a candidate's estimate only falls as rows are
  // added, so one found still best once measured is the best.
  void Fill(double perCharacter) {
    struct Entry {
      float score;
      std::uint32_t candidate;
      std::uint32_t round;
      bool operator<(const Entry& other) const { return score < other.score; }
    };
    std::vector<Entry> heap;
    for (std::uint32_t c = 0; c < candidates_.list.size(); ++c) {
      const Candidate& candidate = candidates_.list[c];
      const double score = static_cast<double>(candidate.Bound()) - perCharacter * candidate.length;
      if (chosenAs_[c] == kNotChosen && !banned_[c] && score > 0)
        heap.push_back({static_cast<float>(score), c, kStale});
    }
    std::make_heap(heap.begin(), heap.end());
    std::uint32_t round = 0;
    while (chosen_.size() < rowLimit_ && !heap.empty()) {
      std::pop_heap(heap.begin(), heap.end());
      const Entry top = heap.back();
      heap.pop_back();
      const Candidate& candidate = candidates_.list[top.candidate];
      if (characters_ + candidate.length > characterLimit_) continue;
      if (top.round == round) {
        Add(top.candidate);
        ++round;
        continue;
      }
      const double score =
          static_cast<double>(Gain(top.candidate, nullptr)) - perCharacter * candidate.length;
      if (score <= 0) continue;
      heap.push_back({static_cast<float>(score), top.candidate, round});
      std::push_heap(heap.begin(), heap.end());
    }
  }

  // The rows as a table would hold them, each phrase in the letter case
  // most of its matches are written in.
  std::vector<std::u16string> Phrases() const {
    std::vector<std::vector<std::uint32_t>> placesOf(chosen_.size());
    for (const Match& match : matches_)
      if (match.live && placesOf[match.row].size() < kCaseSamples)
        placesOf[match.row].push_back(match.at);
    std::vector<std::u16string> phrases;
    for (std::size_t r = 0; r < chosen_.size(); ++r) {
      const std::uint8_t length = chosen_[r].length;
      std::vector<std::u16string> written;
      for (const std::uint32_t at : placesOf[r])
        written.emplace_back(corpus_.units.begin() + at, corpus_.units.begin() + at + length);
      if (written.empty()) {
        const std::uint32_t at = candidates_.sorted[candidates_.list[chosen_[r].candidate].first];
        written.emplace_back(corpus_.units.begin() + at, corpus_.units.begin() + at + length);
      }
      std::sort(written.begin(), written.end());
      std::size_t best = 0, bestRun = 0;
      for (std::size_t k = 0; k < written.size();) {
        std::size_t next = k;
        while (next < written.size() && written[next] == written[k]) ++next;
        if (next - k > bestRun) best = k, bestRun = next - k;
        k = next;
      }
      phrases.push_back(written[best]);
    }
    return phrases;
  }

 private:
  static constexpr std::int32_t kNoMatch = -1;
  static constexpr std::uint32_t kNotChosen = ~std::uint32_t{0};
  static constexpr std::uint32_t kStale = ~std::uint32_t{0};
  static constexpr std::size_t kCaseSamples = 256;

  struct Match {
    std::uint32_t row;
    std::uint32_t at;
    bool live;
  };

  const std::vector<std::uint32_t>& SortedPositions(std::uint32_t c) {
    const Candidate& candidate = candidates_.list[c];
    const auto first = candidates_.sorted.begin() + candidate.first;
    positions_.assign(first, first + candidate.count);
    std::sort(positions_.begin(), positions_.end());
    return positions_;
  }

  std::size_t LengthOf(std::int32_t match) const {
    return chosen_[matches_[static_cast<std::size_t>(match)].row].length;
  }

  void Place(std::uint32_t row, std::uint32_t at) {
    const auto id = static_cast<std::int32_t>(matches_.size());
    matches_.push_back({row, at, true});
    std::fill(owner_.begin() + at, owner_.begin() + at + chosen_[row].length, id);
    std::fill(coverLength_.begin() + at, coverLength_.begin() + at + chosen_[row].length,
              chosen_[row].length);
    ++chosen_[row].codes;
  }

  // What adding candidate `c` after the rows of its length or longer would
  // save: its matches that no such row's code overlaps, less the codes of
  // shorter rows that those matches take the place of.  With `places`, the
  // matches left to right, as the pass takes them, and their positions;
  // without, an estimate that takes them in any order (which differs only
  // for a phrase that overlaps itself) and needs no sorting.
  long long Gain(std::uint32_t c, std::vector<std::uint32_t>* places) {
    const std::size_t length = candidates_.list[c].length;
    stamps_.resize(matches_.size());
    ++stamp_;
    if (++takenStamp_ == 0) {
      // Stamps are narrow to keep a model small: cleared when they wrap.
      std::ranges::fill(taken_, 0);
      takenStamp_ = 1;
    }
    long long codes = 0, lost = 0;
    std::uint32_t end = 0;
    const Candidate& candidate = candidates_.list[c];
    const std::span<const std::uint32_t> positions =
        places ? std::span<const std::uint32_t>(SortedPositions(c))
               : std::span<const std::uint32_t>(candidates_.sorted).subspan(candidate.first,
                                                                           candidate.count);
    for (const std::uint32_t at : positions) {
      if (places) {
        if (at < end) continue;
      } else if (taken_[at] == takenStamp_ || taken_[at + length - 1] == takenStamp_) {
        continue;
      }
      bool blocked = false;
      bool covered = false;
      for (std::size_t k = 0; k < length; ++k) {
        blocked = blocked || coverLength_[at + k] >= length;
        covered = covered || coverLength_[at + k] != 0;
      }
      if (blocked) continue;
      for (std::size_t k = 0; covered && k < length; ++k) {
        if (coverLength_[at + k] == 0) continue;
        const std::int32_t o = owner_[at + k];
        if (stamps_[static_cast<std::size_t>(o)] == stamp_) continue;
        stamps_[static_cast<std::size_t>(o)] = stamp_;
        lost += static_cast<long long>(LengthOf(o)) - 2;
      }
      ++codes;
      end = at + static_cast<std::uint32_t>(length);
      if (places)
        places->push_back(at);
      else
        std::fill(taken_.begin() + at, taken_.begin() + end, takenStamp_);
    }
    return codes * (static_cast<long long>(length) - 2) - lost;
  }

  void Add(std::uint32_t c) {
    std::vector<std::uint32_t> places;
    Gain(c, &places);
    const auto row = static_cast<std::uint32_t>(chosen_.size());
    const std::uint8_t length = candidates_.list[c].length;
    chosen_.push_back({c, length, nextOrder_++, 0});
    chosenAs_[c] = row;
    characters_ += length;
    for (const std::uint32_t at : places) {
      // The shorter rows' codes this one takes the place of.
      for (std::size_t k = 0; k < length; ++k) {
        const std::int32_t o = owner_[at + k];
        if (o == kNoMatch) continue;
        Match& match = matches_[static_cast<std::size_t>(o)];
        match.live = false;
        --chosen_[match.row].codes;
        const std::size_t other = chosen_[match.row].length;
        for (std::size_t u = match.at; u < match.at + other; ++u)
          if (owner_[u] == o) owner_[u] = kNoMatch, coverLength_[u] = 0;
      }
      Place(row, at);
    }
  }

  const Corpus& corpus_;
  const Candidates& candidates_;
  std::size_t rowLimit_, characterLimit_;
  std::vector<std::int32_t> owner_;  // the match whose code covers a byte
  std::vector<std::uint8_t> coverLength_;  // its row's length, 0 where none
  std::vector<Match> matches_;
  std::vector<Chosen> chosen_;
  std::vector<std::uint32_t> chosenAs_;  // each candidate's row, or kNotChosen
  std::vector<std::uint8_t> banned_;
  std::size_t characters_ = 0;
  std::uint64_t nextOrder_ = 0;
  std::vector<std::uint32_t> positions_;
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 0;
  std::vector<std::uint16_t> taken_;  // the estimate's own matches, by stamp
  std::uint16_t takenStamp_ = 0;
};

// What the pass with `rows` leaves of the texts, and the codes each row
// wrote there: its code's groups in the result less those the texts held.
struct Measured {
  std::size_t bytesOut = 0;
  std::vector<std::size_t> codes;
};

std::optional<Measured> MeasureRows(Pass pass, const std::vector<TableRow>& rows,
                                    const EngineSettings& engine,
                                    std::span<const std::u16string_view> texts) {
  std::vector<std::uint32_t> rowOfValue(std::size_t{1} << 16, ~std::uint32_t{0});
  for (std::uint32_t r = 0; r < rows.size(); ++r) rowOfValue[rows[r].value] = r;
  Measured measured;
  measured.codes.assign(rows.size(), 0);
  std::vector<long long> codes(rows.size(), 0);
  auto count = [&](std::u16string_view text, long long sign) {
    for (const Stretch& group : FindByteGroups(text)) {
      if (ByteCount(group) != 2) continue;
      const std::int32_t value = CodeValue(text.substr(group.begin, group.end - group.begin));
      if (value >= 0 && rowOfValue[static_cast<std::size_t>(value)] != ~std::uint32_t{0})
        codes[rowOfValue[static_cast<std::size_t>(value)]] += sign;
    }
  };
  const Table table(rows);
  InString search;
  for (const std::u16string_view text : texts) {
    const PassResult result = RunPass(pass, table, engine, search, text);
    if (result.expandableCode) return std::nullopt;
    measured.bytesOut += GameByteSize(result.text);
    count(result.text, 1);
    count(text, -1);
  }
  for (std::size_t r = 0; r < rows.size(); ++r)
    measured.codes[r] = static_cast<std::size_t>(std::max(0LL, codes[r]));
  return measured;
}

// The costs of a character tried first, in bytes saved a row must make up
// for each character it takes; then the best one's neighbours.
constexpr double kFirstCosts[] = {0, 1, 2, 4, 8, 16, 32, 64};
constexpr double kNeighbourCosts[] = {0.6, 0.8, 1.25, 1.6};
// Models filled at once, each holding some 15 bytes for every unit of the
// texts.
constexpr std::size_t kMostModels = 4;
// Then a few rounds in which the rows that save least for their characters
// give way to others, the table kept only when the pass finds it saves
// more.
constexpr std::size_t kRefiningRounds = 4;
constexpr double kDroppedShare = 0.04;

}  // namespace

std::vector<TableRow> Train(std::span<const std::u16string_view> texts,
                            const TrainingSettings& settings) {
  if (settings.rows == 0 || settings.rows > kMostRows)
    throw std::invalid_argument("a table holds 1 to " + std::to_string(kMostRows) + " rows");
  const std::size_t characterLimit =
      settings.maxCharacters == 0 ? BuiltInPhraseCharacters() : settings.maxCharacters;
  if (characterLimit < kShortestPhrase)
    throw std::invalid_argument("a phrase takes at least " + std::to_string(kShortestPhrase) +
                                " characters");
  const Pass pass = settings.lossless ? Pass::LosslessCompress : Pass::Compress;
  const Corpus corpus = MakeCorpus(texts, settings.lossless);
  const Candidates candidates = FindCandidates(corpus);
  const std::vector<std::uint16_t> codes = TableCodes(settings.rows);

  std::size_t bytesIn = 0;
  for (const std::u16string_view text : texts) bytesIn += GameByteSize(text);
  TrainingProgress progress{0, kRefiningRounds + 2, 0, bytesIn};
  // Told as each round starts.
  auto tell = [&] {
    ++progress.round;
    if (settings.progress) settings.progress(progress);
  };
  tell();

  // The rows the model fills in with each cost, side by side: each model
  // holds a few bytes for every unit of the texts.
  auto tryCosts = [&](std::span<const double> costs) {
    std::vector<std::pair<long long, std::vector<Chosen>>> tried(costs.size());
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failing;
    const auto workers = static_cast<unsigned>(
        std::min<std::size_t>({std::max(1u, settings.engine.Threads()), costs.size(), kMostModels}));
    RunOnThreads(workers, [&](unsigned) {
      try {
        for (std::size_t k; (k = next.fetch_add(1)) < costs.size();) {
          Model model(corpus, candidates, settings.rows, characterLimit);
          model.Fill(costs[k]);
          model.SetRows(model.chosen());
          tried[k] = {model.Saving(), model.chosen()};
        }
      } catch (...) {
        const std::lock_guard lock(failing);
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
    std::size_t best = 0;
    for (std::size_t k = 1; k < costs.size(); ++k)
      if (tried[k].first > tried[best].first) best = k;
    return std::pair{costs[best], std::move(tried[best].second)};
  };
  std::pair<double, std::vector<Chosen>> chosen = tryCosts(kFirstCosts);
  tell();
  std::vector<double> neighbours;
  for (const double factor : kNeighbourCosts)
    neighbours.push_back(chosen.first == 0 ? factor / 4 : chosen.first * factor);
  neighbours.push_back(chosen.first);
  chosen = tryCosts(neighbours);
  const double cost = chosen.first;

  Model model(corpus, candidates, settings.rows, characterLimit);
  // The model's rows as a table, those that write a code in the model,
  // measured by the pass: each row's codes as the pass wrote them.  Where
  // the pass cannot take them (a lossless pass that runs the built-in rows
  // only), the model's figures.
  struct Tried {
    std::vector<Chosen> rows;
    std::vector<TableRow> table;
    std::size_t bytesOut = 0;
  };
  auto measure = [&]() {
    Tried tried;
    const std::vector<std::u16string> phrases = model.Phrases();
    for (std::size_t r = 0; r < phrases.size(); ++r)
      if (model.chosen()[r].codes > 0) {
        tried.rows.push_back(model.chosen()[r]);
        tried.table.push_back({codes[tried.table.size()], phrases[r]});
      }
    tried.bytesOut = static_cast<std::size_t>(std::max(0LL, static_cast<long long>(bytesIn) - model.Saving()));
    if (tried.table.empty()) return tried;
    if (const std::optional<Measured> measured =
            MeasureRows(pass, tried.table, settings.engine, texts)) {
      tried.bytesOut = measured->bytesOut;
      for (std::size_t r = 0; r < tried.rows.size(); ++r) tried.rows[r].codes = measured->codes[r];
    }
    return tried;
  };
  model.SetRows(std::move(chosen.second));
  Tried best = measure();
  progress.bestBytesOut = best.bytesOut;

  for (std::size_t round = 0; round < kRefiningRounds; ++round) {
    tell();
    std::vector<Chosen> rows = best.rows;
    std::sort(rows.begin(), rows.end(), [&](const Chosen& a, const Chosen& b) {
      return static_cast<double>(a.Saving()) - cost * a.length <
             static_cast<double>(b.Saving()) - cost * b.length;
    });
    const std::size_t dropped = std::min(
        rows.size(),
        std::max<std::size_t>(1, static_cast<std::size_t>(kDroppedShare *
                                                          static_cast<double>(rows.size()))));
    // The rows dropped are not taken again at once, or the same would come
    // back.
    model.Unban();
    for (std::size_t r = 0; r < dropped; ++r) model.Ban(rows[r].candidate);
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(dropped));
    model.SetRows(std::move(rows));
    model.Fill(cost);
    model.SetRows(model.chosen());
    Tried tried = measure();
    if (tried.bytesOut < best.bytesOut) best = std::move(tried);
    progress.bestBytesOut = best.bytesOut;
  }
  std::vector<TableRow> bestRows = std::move(best.table);

  // Rows the passes refuse are left out (none is expected: the phrases are
  // chosen from what ProblemsOf allows).
  for (std::vector<TableProblem> problems; !(problems = ProblemsOf(bestRows)).empty();) {
    if (bestRows.empty()) break;
    bestRows.erase(bestRows.begin() +
                   static_cast<std::ptrdiff_t>(std::min(problems.front().row, bestRows.size() - 1)));
    for (std::size_t r = 0; r < bestRows.size(); ++r) bestRows[r].value = codes[r];
  }
  return bestRows;
}

}  // namespace morvane::training
