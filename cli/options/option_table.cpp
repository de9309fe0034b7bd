/*
 * Keeps the subcommands and the options as two constant tables and hands them out as read-only
 * views, so that the synopsis, the manual page and the bash completion draw on the same rows. A
 * row carries its scopes as a bit mask, and a reader picks the rows of one subcommand by testing
 * its bit, as SynopsisOf does. The order of the rows is part of the data: the synopsis, the
 * manual's paragraphs and the completion lists follow it. Values to choose from are kept as one
 * text with bars between them, which ChoicesOf splits on demand.
 */
#include "cli/options/option_table.h"

#include <algorithm>

namespace morvane::cli {
namespace {

// The two subcommands that write a changed text for each input. --in-place, --output-dir, --stats,
// --report and --report-format have exactly this scope, so a bit added here would put all five
// into another subcommand's synopsis and completion at once.
constexpr unsigned kPasses = kCompress | kDecompress;
// train reads files too but is not in this group: the rows that fit it add kTrain themselves, as
// FILE, --encoding and --threads do, while --recursive and --table have this scope alone and so
// stay out of its synopsis and completion.
constexpr unsigned kReaders = kPasses | kCheck;
// Only --help uses this group, joined with kProgram. The completion thus offers -h and --help
// after each of the five subcommands, while the synopsis skips the row because of its kProgram
// bit. A new subcommand needs its bit here as well as a row in the table below, or its completion
// lacks the help option.
constexpr unsigned kSubcommands = kReaders | kTable | kTrain;
// What a budget holds to: the result of compress, or what check compresses.
constexpr unsigned kBudgeted = kCompress | kCheck;

// A row holds the scope bit, the name as typed, and a one-line summary. The scope must be that
// subcommand's own bit and no group: the manual compares it for equality with an option's scopes
// to print a note such as "(check only)" for --json, while --lossless, with the bits of compress
// and train, gets none. The names also become keys of a bash array and go into the roff text
// unescaped, so they must stay plain words. The synopsis blocks of the manual come out in this
// order.
constexpr SubcommandEntry kSubcommandTable[] = {
    {kCompress, "compress", "Replace the dictionary's phrases by their codes"},
    {kDecompress, "decompress", "Replace the dictionary's codes by their phrases"},
    {kCheck, "check",
     "List every place that compress, then decompress, would not give back as written"},
    {kTable, "table", "Write the dictionary as a table for other table-driven tools"},
    {kTrain, "train",
     "Choose a table whose phrases make the scripts FILE smallest, and tell what it saves"},
};

// A row reads: id, short name, long name, kind of value, placeholder of the value, choices,
// scopes, help line, manual text, excluded options. The manual text is copied out as roff, so its
// minus signs and requests are written by hand; where it is empty, as for --version, the help line
// is escaped and used instead. Exclusions are named by the later row, about rows above it:
// --output-dir lists --output and --in-place, and SynopsisOf looks only at the row it is adding.
// Moving --output below them would break up their shared bracket.
constexpr OptionEntry kOptionTable[] = {
    {OptionId::Help, "-h", "--help", ValueKind::None, "", "", kProgram | kSubcommands,
     "Print this help message and exit", "Show the usage, the options and examples, and exit."},
    {OptionId::Version, "", "--version", ValueKind::None, "", "", kProgram,
     "Display program version information and exit", ""},
    {OptionId::Files, "", "FILE", ValueKind::Files, "", "", kReaders | kTrain,
     "Input files; none or \"-\" reads standard input",
     R"(The text to read.
Absent, or
.BR \- :
standard input, which the messages call
.BR <stdin> .
For compress and decompress, several
.IR FILE s
need
.B \-\-in\-place
or
.BR \-\-output\-dir ;
for train, every one is trained on;
naming one file twice is a usage error.
A folder needs
.BR \-r .
On Windows, where the command interpreter leaves wildcards to the program,
.B *
and
.B ?
in a
.I FILE
are matched by the tool itself, in any part of its path, case-insensitively,
the names sorted in the byte order of their UTF-8; names that start with a dot
are matched only by a pattern that starts with one.
A pattern that matches nothing is refused, exit status 1, as a missing
file is.)"},
    {OptionId::Recursive, "-r", "--recursive", ValueKind::None, "", "", kReaders,
     "Take each FILE that is a folder as the files in it and in its subfolders",
     R"(Take each
.I FILE
that is a folder as every regular file in it and in its subfolders, at any
depth, in the byte order of their paths below it (as
.B LC_ALL=C sort
orders them).
Names that start with a dot, files and folders alike, are left out, and so
are symbolic links to folders, which are not followed (a folder named on the
command line is read even if it is a link); a symbolic link to a file is taken
as that file; anything else, such as a pipe or a broken link, is left out.
Every regular file is taken, whatever its name ends in: a file that is not
text is refused, and with it the whole run.
With
.BR \-\-output\-dir ,
each result goes to the same path below
.I DIR
as its input below the folder, its subfolders made as needed and removed
again if the run fails; with
.BR \-\-in\-place ,
each file is rewritten.
A folder's files need one of the two, but for
.BR check .
A folder that holds no file gives no work, and no error.)"},
    {OptionId::Encoding, "", "--encoding", ValueKind::Choice, "", "utf-8|windows-1252", kReaders | kTrain,
     "Encoding of input and output: utf-8 (default) or windows-1252",
     R"(The encoding of input and output:
.B utf\-8
(the default; also
.BR utf8 )
or
.B windows\-1252
(every byte one character; also
.B windows1252
and
.BR cp1252 ),
in any case.
ISO-8859-1 (latin1) is refused: it differs from Windows-1252 in 0x80 to 0x9F,
where Windows-1252 has the curly quotes and the dashes.
A UTF-8 file must hold only characters that Windows-1252 has, because the
passes work on Windows-1252 text.)"},
    {OptionId::Threads, "", "--threads", ValueKind::Number, "N", "", kReaders | kTrain,
     "Threads the passes use (default: the cores this process may run on)",
     R"(How many threads the passes use, 1 to 1024; by default, as many as the cores
the process may run on.
The output is the same for every
.IR N .)"},
    {OptionId::Output, "-o", "--output", ValueKind::File, "OUT", "", kPasses | kTable | kTrain,
     "Write to OUT instead of standard output (\"-\" for standard output)",
     R"(Write to
.I OUT
instead of standard output
.RB ( \-
is standard output).
For compress and decompress, takes exactly one input;
.I OUT
must not be one of the inputs.)"},
    {OptionId::InPlace, "", "--in-place", ValueKind::None, "", "", kPasses,
     "Rewrite each FILE itself",
     R"(Rewrite each
.I FILE
itself, keeping its permissions.)",
     Bit(OptionId::Output)},
    {OptionId::OutputDirectory, "", "--output-dir", ValueKind::Directory, "DIR", "", kPasses,
     "Write each result to DIR under its FILE's name; DIR is made if missing",
     R"(Write each result to
.I DIR
under its input's file name;
.I DIR
is created if missing.)",
     Bit(OptionId::Output) | Bit(OptionId::InPlace)},
    {OptionId::Stats, "", "--stats", ValueKind::JoinedChoice, "", "json", kPasses,
     "Print characters, codes, game bytes and the saving to standard error; "
     "=json: as one JSON object",
     R"(Print to standard error the characters in and out, the codes written or
expanded, the size in the game's bytes in and out (a bracketed byte group
counts as its bytes, any other character as one), and the saving in bytes and
per cent (for decompress, the growth).
For compress, also what
.B \-\-lossless
would give.
With several
.IR FILE s,
the figures are those of all of them together.
With
.B =json
(or
.BR "\-\-stats json" ),
the same figures as one JSON object on one line.)"},
    {OptionId::Report, "", "--report", ValueKind::File, "FILE", "", kPasses,
     "Write a record for every line to FILE (\"-\": standard output): CSV for .csv, JSON for "
     ".json, JSON Lines for .jsonl",
     R"(Write one record for each line of every input: the file, the line number,
the line's text and the game-byte offset at which it starts, in and out, its
characters and game bytes in and out, with and without its line break, the
codes written or expanded, and for compress also the game bytes that
.B \-\-lossless
would give for the line and whether the default round trip changes it (see
.BR "STATISTICS AND REPORTS" ).
.I FILE
ending in
.B .csv
gets CSV with a header row (RFC 4180);
.I FILE
ending in
.B .json
gets JSON, the records and their totals;
.I FILE
ending in
.B .jsonl
gets JSON Lines, one record a line and the totals last.
.B \-\-report\-format
chooses the format whatever the name ends in.
.B \-
writes the report to standard output, as JSON Lines unless
.B \-\-report\-format
says otherwise, and needs the result to go elsewhere
.RB ( \-o ,
.B \-\-in\-place
or
.BR \-\-output\-dir ).
A report into a folder that does not exist, or over one of the inputs, is
refused before any work.)"},
    {OptionId::ReportFormat, "", "--report-format", ValueKind::Choice, "", "csv|json|jsonl",
     kPasses, "The format of --report, whatever its name ends in",
     R"(The format of the
.B \-\-report
file:
.B csv
(RFC 4180),
.B json
(one JSON document) or
.B jsonl
(JSON Lines), whatever the file's name ends in.)"},
    {OptionId::Lossless, "", "--lossless", ValueKind::None, "", "", kCompress | kTrain,
     "Replace only phrases written exactly as the dictionary has them, in the fewest game "
     "bytes that decompress gives back as written (past the search's bound, the best found); "
     "a text that holds a code is refused unless codes before it keep decompress off it",
     R"(Replace only phrases written exactly as the dictionary has them, and choose
them so that the result has the fewest game bytes; decompress gives the text
back exactly as it was.
A text that already holds something decompress would read as a code, such as
.B "[15 1e]"
or
.BR "{15 1E]" ,
does not come back as written; unless a code written before it moves
decompress past it, the text is refused and nothing is written.
For
.BR train :
choose the table for
.BR "compress \-\-lossless" ,
each phrase counted only where it is written exactly, letter case kept.)"},
    {OptionId::Format, "", "--format", ValueKind::Choice, "", "tbl|tsv|json", kTable,
     "tbl (default): HEX=phrase; tsv: code, bytes, phrase; json: an array of rows",
     R"(.B tbl
(the default): one row a line, the code's two bytes as four upper-case
hexadecimal digits, "=", then the phrase exactly, as in
.RB \(lq "151E=@Do you want to " \(rq.
.B tsv:
a header line
.BR code ,
.B bytes
and
.B phrase
and one row a line, the fields separated by tabs (phrases hold none).
.B json:
an array of objects, one a line, with the members
.B row
(counted from 1, as the lines of the tbl form),
.BR code ,
.B bytes
and
.BR phrase .)"},
    {OptionId::MaxBytes, "", "--max-bytes", ValueKind::Number, "N", "", kBudgeted,
     "Refuse a result with a line of more than N game bytes, its line break not counted",
     R"(The budget of each line: a line of the result of more than
.I N
game bytes, its line break not counted, is reported as
.RB \(lq "FILE:LINE: 64 game bytes, 4 over the 60 allowed" \(rq
and the status is 1; compress then writes nothing, as for a refused input.
.B check
holds what the default compress gives to it (see
.BR BUDGETS ).)"},
    {OptionId::MaxTotalBytes, "", "--max-total-bytes", ValueKind::Number, "N", "", kBudgeted,
     "Refuse a result of more than N game bytes in a file, its line breaks counted",
     R"(The budget of each file: a result of more than
.I N
game bytes, its line breaks counted as the file writes them, is reported as
.RB \(lq "FILE: 1030 game bytes, 6 over the 1024 allowed" \(rq
and the status is 1, as for
.BR \-\-max\-bytes .)"},
    {OptionId::Json, "", "--json", ValueKind::None, "", "", kCheck,
     "Write each place and the summary as JSON Lines to standard output",
     R"(Write JSON Lines to standard output: one object for each place, each line
or file over its budget, and a summary object last (see
.BR "CHECK FOR MACHINES" ).)"},
    {OptionId::Quiet, "-q", "--quiet", ValueKind::None, "", "", kCheck,
     "Print nothing that check finds; only the exit status tells",
     R"(Print neither the places, nor the budgets overrun, nor the summary; the exit
status alone tells.
A file that cannot be read, or is refused, is still reported on standard
error.)",
     Bit(OptionId::Json)},
    {OptionId::Table, "", "--table", ValueKind::File, "TABLE", "", kReaders,
     "Use the rows of TABLE, in the form table writes, in place of the built-in dictionary",
     R"(Use the rows of
.I TABLE
in place of the built-in dictionary, in the file's order, with every rule of
the passes.
.I TABLE
is in the form
.B table
writes: a row a line, the code's two bytes as four hexadecimal digits, "=",
and the phrase exactly, blanks at its ends included, as in
.RB \(lq "151E=@Do you want to " \(rq;
lines that start with
.B #
and blank lines hold no row; read in the
.BR \-\-encoding .
Up to 768 rows, codes in banks 15 to 17, each once, phrases of 3 to 16
characters of printable ASCII without brackets, no longer than the row
before's, no phrase that lies inside its own row's code, and no phrase that
lies inside a later row's code while an earlier row's lies inside its own.
A table that breaks a rule is refused before any work, each problem as
.IB TABLE : LINE : " reason" ,
exit status 1.)"},
    {OptionId::TableCheck, "", "--check", ValueKind::File, "TABLE", "", kTable,
     "Read TABLE as --table does and list how it differs from the built-in dictionary",
     R"(Read
.I TABLE
as
.B \-\-table
does and list, row by row, how it differs from the built-in dictionary: a row
missing, added, with another code or another phrase (a phrase that lost its
blanks at an end is named as such).
Exit status 0 when the rows are the built-in ones, 1 when they differ, 2 when
.I TABLE
cannot be read or is refused.)",
     Bit(OptionId::Output) | Bit(OptionId::Format)},
    {OptionId::Rows, "", "--rows", ValueKind::Number, "N", "", kTrain,
     "The most rows of the table, 1 to 768 (default 764, as the built-in one)",
     R"(The most rows the trained table holds, 1 to 768; by default 764, as many as
the built-in dictionary.
The rows take the built-in rows' codes in their order; rows past the 764th
take the four codes of banks 15 to 17 that the built-in rows leave free,
lowest first.)"},
    {OptionId::MaxCharacters, "", "--max-chars", ValueKind::Number, "N", "", kTrain,
     "The most phrase characters in all (default: as many as the built-in table holds)",
     R"(The most characters the trained table's phrases hold in all, at least 3; by
default as many as the built-in dictionary's, so that the game's decoder finds
room for the new rows where the built-in ones were.)"},
    {OptionId::Test, "", "--test", ValueKind::File, "FILE", "", kTrain,
     "Also measure both tables on these texts, not trained on (every FILE up to the next option)",
     R"(Also measure the saving of the built-in dictionary and of the trained table
on these texts, which training does not read: every word after
.B \-\-test
up to the next option is one.
They are read as the
.IR FILE s
are.)"},
};

}  // namespace

// The span views the constant array itself, which lives as long as the program, so a caller may
// keep it or references to its rows. No row is copied.
std::span<const SubcommandEntry> SubcommandTable() {
  // The span takes its length from the array's type, so a new row needs no count changed anywhere.
  return kSubcommandTable;
}

// Rows keep their addresses for the whole run. SynopsisOf relies on this: its items are pointers
// to these rows and are still read after the span it looped over is gone.
std::span<const OptionEntry> OptionTable() {
  // All rows are given, whatever their scope, and each caller filters for itself: OptionsOf and
  // SynopsisOf by scope bits, while WriteManualOptions takes every row, since the manual describes
  // all options in one list.
  return kOptionTable;
}

// Splits the bar-separated choices of an option, in their order. "csv|json|jsonl" gives three
// views, "json" gives one, and an option without choices gives an empty vector, so that callers
// can loop over the result without first asking what kind of value the option takes. The views
// point into the text that the row refers to, not into copies; for rows of the table that text is
// a string literal and outlives every use.
std::vector<std::string_view> ChoicesOf(const OptionEntry& entry) {
  std::vector<std::string_view> choices;
  // What is still to be split. Only this view shrinks, the row's own text stays as it is. For
  // "csv|json|jsonl" it goes from the whole to "json|jsonl", then "jsonl", then empty.
  std::string_view rest = entry.choices;
  // The loop ends on an empty rest, so a bar at the very end would add no empty choice, whereas
  // two bars in a row would add one between them. An empty choice would show up in the manual as a
  // blank alternative.
  while (!rest.empty()) {
    // For "csv|json|jsonl" the bar is found at 3, then for "json|jsonl" at 4, and then not at all,
    // which gives npos.
    const std::size_t bar = rest.find('|');
    // Without a bar, the count is npos and substr takes everything that is left, so the last
    // choice needs no case of its own.
    choices.push_back(rest.substr(0, bar));
    // npos must be caught here: npos + 1 wraps round to 0, substr(0) would give the same rest
    // again, and the loop would never end. Where the bar is the last character, bar + 1 equals the
    // size, which substr accepts, returning an empty view.
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  return choices;
}

}  // namespace morvane::cli
