/*
 * Trains tables on small scripts, largely invented dialogue, and checks the rows that come back:
 * their codes, lengths, order, total size and use. Train takes views, so each test keeps its
 * scripts alive beside them, and builds a Table from the rows where it needs to compress. Fixed
 * seeds give the same scripts on each run, which the numeric limits depend on. CodesWritten is the
 * measure for the tests on row use and letter case.
 */
#include "training/trainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "training/invented_script.h"

namespace morvane::training {
namespace {

using morvane::testing::InventedScript;

// Makes a new search for each call, so no call depends on an earlier one, and keeps only the
// number of codes of the pass.
std::size_t CodesWritten(const Table& table, std::u16string_view text) {
  InString search;
  return RunPass(Pass::Compress, table, EngineSettings{}, search, text).codes;
}

std::u16string Lowered(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& unit : lowered)
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
  return lowered;
}

TEST(TrainerTest, TableCodesAreTheBuiltInOnesThenTheFreeOnes) {
  // The largest table is asked for, so the list covers the built-in codes and the free ones after
  // them.
  const std::vector<std::uint16_t> codes = TableCodes(kMostRows);
  ASSERT_EQ(codes.size(), kMostRows);
  std::set<std::uint16_t> builtIn;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    EXPECT_EQ(codes[r], CodeValue(kDictionary[r].code)) << r;
    builtIn.insert(codes[r]);
  }
  for (std::size_t r = kRowCount; r < kMostRows; ++r) {
    EXPECT_FALSE(builtIn.contains(codes[r])) << r;
    // The shift leaves the high byte, 0x15 for 0x151E, which must lie within the bank limits.
    EXPECT_GE(codes[r] >> 8, kFirstBank);
    EXPECT_LE(codes[r] >> 8, kLastBank);
    // The first free code follows a built-in one, which may be larger, so the order is checked
    // from the next row on. Strictly rising values also rule out duplicates among the free codes.
    if (r > kRowCount) {
      EXPECT_GT(codes[r], codes[r - 1]);
    }
  }
  // A shorter request gives the start of the same list, so a row's code depends on its position
  // and not on the table's size.
  EXPECT_EQ(TableCodes(3), (std::vector<std::uint16_t>(codes.begin(), codes.begin() + 3)));
}

TEST(TrainerTest, TablesKeepTheShapeAsked) {
  const std::u16string script = InventedScript(400, 1);
  const std::u16string_view texts[] = {script};
  const struct {
    std::size_t rows;
    std::size_t characters;  // 0: the built-in rows'
    bool lossless;
  } cases[] = {
      {kRowCount, 0, false}, {kMostRows, 0, true}, {10, 0, false},
      {kRowCount, 40, false}, {kRowCount, 3, true}, {2, 1000, false},
  };
  for (const auto& c : cases) {
    TrainingSettings settings;
    settings.rows = c.rows;
    settings.maxCharacters = c.characters;
    settings.lossless = c.lossless;
    const std::vector<TableRow> rows = Train(texts, settings);
    SCOPED_TRACE(::testing::Message() << c.rows << " rows, " << c.characters << " characters");
    ASSERT_FALSE(rows.empty());
    // The row count is an upper limit: with a budget of 3 characters there is room for just one
    // phrase of three.
    EXPECT_LE(rows.size(), c.rows);
    EXPECT_TRUE(ProblemsOf(rows).empty());
    std::size_t characters = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      characters += rows[r].phrase.size();
      EXPECT_GE(rows[r].phrase.size(), kShortestPhrase);
      EXPECT_LE(rows[r].phrase.size(), kLongestPhrase);
      if (r > 0) {
        // Rows apply in order, so a short phrase placed first could take pieces out of a longer
        // one before that had its turn. Equal lengths may follow each other.
        EXPECT_LE(rows[r].phrase.size(), rows[r - 1].phrase.size());
      }
      EXPECT_EQ(rows[r].value, TableCodes(rows.size())[r]);
    }
    EXPECT_LE(characters, c.characters == 0 ? BuiltInPhraseCharacters() : c.characters);
  }
}

TEST(TrainerTest, SavesMoreThanTheBuiltInRowsOnTextTheyFitBadly) {
  const std::u16string script = InventedScript(400, 2), heldOut = InventedScript(400, 3);
  const std::u16string_view texts[] = {script}, tests[] = {heldOut};
  for (const bool lossless : {false, true}) {
    TrainingSettings settings;
    settings.lossless = lossless;
    const Table trained(Train(texts, settings));
    // The lossless pass is measured as the default one here: both take the
    // same exact matches on this text, which holds no letter-case variant.
    const std::size_t in = GameByteSize(heldOut);
    // The savings are measured on text from another seed, so a table that had merely learned the
    // script's own lines would not be enough.
    const std::size_t builtIn = *BytesOut(Pass::Compress, Table::BuiltIn(), {}, tests);
    const std::size_t mine = *BytesOut(Pass::Compress, trained, {}, tests);
    // For an input of 10000 bytes, the built-in rows must leave more than 9000 and the trained
    // ones fewer than 5000.
    EXPECT_LT(in - builtIn, in / 10) << lossless;
    EXPECT_GT(in - mine, in / 2) << lossless;
  }
}

// Rows apply in order, so each row's codes are what its table's prefix
// adds: none is dead weight, a phrase that longer rows swallow whole.
TEST(TrainerTest, EveryRowWritesCodesWhereTheRowsBeforeItLeaveText) {
  const std::u16string script = InventedScript(300, 4);
  const std::u16string_view texts[] = {script};
  TrainingSettings settings;
  settings.rows = 40;
  const std::vector<TableRow> rows = Train(texts, settings);
  // The check needs a full table: the script must offer 40 useful phrases before each one's share
  // can be measured.
  ASSERT_EQ(rows.size(), 40u);
  std::size_t before = 0;
  for (std::size_t r = 1; r <= rows.size(); ++r) {
    // first(r) builds the table of rows 1 to r. If it writes 50 codes and the table one row longer
    // also 50, that last row found nothing and the test fails; row 1 has to beat 0.
    const std::size_t codes =
        CodesWritten(Table(std::span<const TableRow>(rows).first(r)), script);
    EXPECT_GT(codes, before) << "row " << r;
    before = codes;
  }
}

TEST(TrainerTest, LetterCaseIsIgnoredByDefaultAndKeptForLossless) {
  // Each word written two ways, equally often.
  std::u16string script;
  for (std::size_t k = 0; k < 300; ++k)
    script += k % 2 ? u"@Vrask quimtel!\r\n" : u"@VRASK QUIMTEL!\r\n";
  const std::u16string_view texts[] = {script};
  TrainingSettings settings;
  const std::vector<TableRow> folded = Train(texts, settings);
  // Rows that differ only in letter case become equal once lowered, and the second insert then
  // returns false.
  std::set<std::u16string> lowered;
  for (const TableRow& row : folded)
    EXPECT_TRUE(lowered.insert(Lowered(row.phrase)).second) << "two rows of one phrase";
  // One row takes every line, however it is written.
  EXPECT_EQ(CodesWritten(Table(folded), script), 300u);

  settings.lossless = true;
  // With exact matching neither spelling can stand for the other: a row with "VRASK" reaches only
  // the 150 lines of even `k`, so both spellings must earn rows.
  bool upper = false, mixed = false;
  for (const TableRow& row : Train(texts, settings)) {
    EXPECT_NE(script.find(row.phrase), std::u16string::npos) << "a phrase not written so";
    upper = upper || row.phrase.find(u"VRASK") != std::u16string::npos;
    mixed = mixed || row.phrase.find(u"Vrask") != std::u16string::npos;
  }
  EXPECT_TRUE(upper && mixed);
}

TEST(TrainerTest, RefusesShapesNoTableTakesAndFindsNothingInTooLittle) {
  const std::u16string script = InventedScript(50, 5);
  const std::u16string_view texts[] = {script};
  // No rows, one row too many, and a budget of 2 characters, less than the shortest phrase. In the
  // first two the budget is 0, which is valid by itself, so the row count causes the refusal.
  for (const auto& [rows, characters] :
       {std::pair<std::size_t, std::size_t>{0, 0}, {kMostRows + 1, 0}, {10, 2}}) {
    TrainingSettings settings;
    settings.rows = rows;
    settings.maxCharacters = characters;
    EXPECT_THROW(Train(texts, settings), std::invalid_argument) << rows << ' ' << characters;
  }
  // Text with no repeats and empty text are no error, unlike the shapes above: the result is just
  // an empty list.
  const std::u16string_view nothing[] = {u"abcdefgh\r\n", u""};
  EXPECT_TRUE(Train(nothing, {}).empty());
  // Bracketed groups are never taken apart, however often they come.
  const std::u16string groups = u"[1C 02 01][15 1E]\r\n[1C 02 01][15 1E]\r\n[1C 02 01][15 1E]\r\n";
  // The lines hold nothing but groups, so a row could come only from inside a group or across its
  // edges.
  const std::u16string_view grouped[] = {groups};
  EXPECT_TRUE(Train(grouped, {}).empty());
}

}  // namespace
}  // namespace morvane::training
