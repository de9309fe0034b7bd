// The built-in dictionary: 764 phrase/code rows in dictionary order.
//
// A code writes a two-byte dictionary reference in seven characters:
// "[", the bank (15, 16 or 17) in hexadecimal, a blank, the index in
// hexadecimal with upper-case letters, "]".  Phrases are 3 to 16 characters
// of plain text, blanks at either end included, and never grow longer from
// one row to the next.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct Row {
  std::u16string_view phrase;
  std::u16string_view code;
};

inline constexpr std::size_t kRowCount = 764;

extern const std::array<Row, kRowCount> kDictionary;

// The shape every table keeps, the built-in one included: at most this
// many rows, codes in banks 15 to 17, phrases of 3 to 16 characters.
inline constexpr std::size_t kMostRows = 768;
inline constexpr std::size_t kShortestPhrase = 3;
inline constexpr std::size_t kLongestPhrase = 16;
inline constexpr std::uint8_t kFirstBank = 0x15;
inline constexpr std::uint8_t kLastBank = 0x17;

// One row of a table as given: the code's two bytes, bank high, and the
// phrase.
struct TableRow {
  std::uint16_t value = 0;
  std::u16string phrase;
};

// Why rows cannot make a table: the row it concerns (an index into the
// rows; for the table as a whole, the rows' count) and the reason.
struct TableProblem {
  std::size_t row = 0;
  std::string reason;
};

// Every problem of `rows` as a table, in row order; empty when the passes
// take it.  Beyond the shape: no code twice, phrase lengths that never
// grow, phrases of printable ASCII without "[", "]", "{" or "}" (which the
// search takes for a code's brackets), and no row that both completes a
// later row's code and has its own code completed by an earlier row's
// phrase (the safe positions of DESIGN.md, section 6, rest on a feeding
// row that no earlier row feeds).
// `lines`, when given, names each row as its reader counts (a file's line
// numbers) where a reason refers to another row.
std::vector<TableProblem> ProblemsOf(std::span<const TableRow> rows,
                                     std::span<const std::size_t> lines = {});

struct TableReading;
TableReading ReadTable(std::u16string_view text);

// A dictionary the passes run: rows in order, each a phrase and its code.
// A value: copies share the rows and the state the engines derive from
// them, which is built once per table, on first use, and kept.
class Table {
 public:
  // The built-in rows (kDictionary).
  static const Table& BuiltIn();
  // Throws std::invalid_argument naming the first problem (ProblemsOf).
  explicit Table(std::span<const TableRow> rows);

  std::size_t size() const { return data_->rows.size(); }
  const Row& operator[](std::size_t row) const { return data_->rows[row]; }
  std::span<const Row> rows() const { return data_->rows; }
  auto begin() const { return data_->rows.begin(); }
  auto end() const { return data_->rows.end(); }
  // The same rows, phrase for phrase and code for code, in the same order.
  friend bool operator==(const Table& a, const Table& b);

  // State an engine derives from the rows, kept with them.
  class Derived {
   public:
    virtual ~Derived() = default;
  };
  static constexpr std::size_t kDerivedSlots = 8;
  // The state in `slot`, made by make() (a std::unique_ptr<T>, T derived
  // from Derived) the first time it is asked for.  Each engine keeps to a
  // slot of its own.  What make() throws (memory running out) reaches the
  // caller, and the next call tries again.
  template <class T, class Make>
  const T& Derive(std::size_t slot, Make make) const {
    Data& data = *data_;
    // A lock rather than std::call_once: under it glibc's pthread_once has
    // an exception unwound through its own frames, which may load the
    // unwinder, and with no memory left that ended the program ("libgcc_s.so.1
    // must be installed for unwinding to work") where it should have said
    // that memory ran out.
    const Derived* made = data.ready[slot].load(std::memory_order_acquire);
    if (made == nullptr) {
      const std::lock_guard lock(data.making[slot]);
      made = data.ready[slot].load(std::memory_order_relaxed);
      if (made == nullptr) {
        data.derived[slot] = make();
        made = data.derived[slot].get();
        data.ready[slot].store(made, std::memory_order_release);
      }
    }
    return static_cast<const T&>(*made);
  }

 private:
  struct Data {
    std::vector<std::u16string> strings;  // a loaded table's phrases and codes
    std::vector<Row> rows;                // views of kDictionary or of `strings`
    std::array<std::mutex, kDerivedSlots> making;
    std::array<std::unique_ptr<Derived>, kDerivedSlots> derived;
    std::array<std::atomic<const Derived*>, kDerivedSlots> ready{};  // once made
  };
  Table() = default;
  // Rows that ProblemsOf has found none in already (ReadTable's).
  struct Checked {};
  Table(std::span<const TableRow> rows, Checked);
  friend TableReading ReadTable(std::u16string_view text);
  std::shared_ptr<Data> data_;
};

// The slots of Table::Derive, one for each engine's state.
enum DerivedSlot : std::size_t {
  kCompressRowsSlot,
  kDecompressRowsSlot,
  kLosslessSlot,
  kLosslessLookalikesSlot,
  kLosslessPiecesSlot,
  kLosslessFirstUnitsSlot,
};

// A table read from the text `table` writes, a row a line: the code's two
// bytes as four hexadecimal digits, "=", and the phrase exactly, blanks at
// its ends included ("151E=@Do you want to ").  Lines that start with "#",
// and lines of blanks alone, hold no row.  Lines end at LF, CR LF or CR.
struct TableReading {
  std::vector<TableRow> rows;
  std::vector<std::size_t> lines;  // each row's line, counted from 1
  // Every problem, by line: the malformed lines, then ProblemsOf's.
  struct Problem {
    std::size_t line = 0;
    std::string reason;
  };
  std::vector<Problem> problems;
  // Made when there is no problem.
  std::optional<Table> table;
};
TableReading ReadTable(std::u16string_view text);

// The code that writes `value`: "[15 1E]".
std::u16string CodeOf(std::uint16_t value);

}  // namespace morvane
