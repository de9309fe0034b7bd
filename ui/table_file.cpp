/*
 * Loads the file whole, decodes it as UTF-8 and parses the text into a table. An I/O error,
 * refused text or lack of memory while decoding or parsing adds one problem and ends without a
 * table, while the parser can report several at once.
 */
#include "table_file.h"

#include <QFile>
#include <new>
#include <string_view>

#include "cli/script_text/positional_reading.h"

namespace morvane::window {

std::optional<Table> ReadTableFile(const QString& path, std::vector<std::string>& problems) {
  const std::string name = path.toStdString();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    problems.push_back(name + ": " + file.errorString().toStdString());
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  // readAll has no failure result of its own, so only the error state tells a failed read from an
  // empty or shorter file.
  if (file.error() != QFileDevice::NoError) {
    problems.push_back(name + ": " + file.errorString().toStdString());
    return std::nullopt;
  }
  TableReading reading;
  try {
    const cli::FileText text = cli::ReadFileText(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        cli::Encoding::Utf8);
    reading = ReadTable(std::u16string_view(text.text));
  } catch (const cli::RefusedText& refusal) {
    problems.push_back(name + ':' + std::to_string(refusal.where.line) + ": " + refusal.what());
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    problems.push_back(name + ": too large for the memory left");
    return std::nullopt;
  }
  for (const TableReading::Problem& problem : reading.problems)
    problems.push_back(name + ':' + std::to_string(problem.line) + ": " + problem.reason);
  // A member of a local is not moved implicitly on return; without std::move it would be copied.
  return std::move(reading.table);
}

}  // namespace morvane::window
