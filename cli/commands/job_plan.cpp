#include "cli/commands/job_plan.h"

#include <algorithm>
#include <filesystem>

#include "cli/files/file_failure.h"
#include "cli/files/file_identity.h"
#include "cli/files/standard_stream.h"

namespace morvane::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStandardInputName = "<stdin>";

std::string Quote(const std::string& name) {
  return "'" + name + "'";
}

// The path a name would be created at, for names where no file is yet.
fs::path WherePathLeads(const std::string& name) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(name, error), error);
  return error ? fs::path(name).lexically_normal() : path;
}

// Where a name leads: to a file, or, where there is none, to a place.
struct Place {
  std::optional<FileIdentity> file;
  fs::path where;  // where there is no file
};

Place PlaceOf(const std::string& name) {
  Place place{IdentifyFile(name), {}};
  if (!place.file) place.where = WherePathLeads(name);
  return place;
}

// Whether the two names lead to one file, or, where neither leads to a
// file, to one place.  With `regularOnly`, only a regular file counts:
// standard input and output can be one terminal without any clash.
bool SameFile(const Place& a, const Place& b, bool regularOnly) {
  if (a.file && b.file) return *a.file == *b.file && (a.file->regular || !regularOnly);
  if (a.file || b.file) return false;
  return a.where == b.where;
}

// The tool's names are UTF-8, on Windows too, where a path made from a
// plain string would read it in the ANSI code page.
fs::path PathOf(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}
std::string NameOf(const fs::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// `base`, a separator unless it ends in one, and `below`, whose parts '/'
// separates, with the system's own separator.
std::string Joined(const std::string& base, std::string below) {
  constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);
  std::ranges::replace(below, '/', kSeparator);
  if (base.empty() || base.ends_with('/') || base.ends_with(kSeparator)) return base + below;
  return base + kSeparator + below;
}

[[noreturn]] void CannotRead(const fs::path& folder, const std::error_code& error) {
  throw Failure("cannot read '" + NameOf(folder) + "': " + error.message());
}

// Adds to `found` the paths below `top` of the regular files in `folder`
// and its subfolders, as "sub/name".  `skipped` is a folder not to enter,
// the output folder where it lies inside.
void Walk(const fs::path& folder, const std::string& below, const fs::path& skipped,
          std::vector<std::string>& found) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) CannotRead(folder, error);
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) CannotRead(folder, error);
    const fs::directory_entry& entry = *entries;
    const std::string name = NameOf(entry.path().filename());
    if (name.starts_with('.')) continue;
    const std::string path = below.empty() ? name : below + '/' + name;
    std::error_code ignored;
    // A link counts as what it leads to, but a link to a folder is not
    // followed: it could lead out of the tree, or round in a loop.
    const bool link = entry.is_symlink(ignored);
    if (entry.is_regular_file(ignored)) {
      found.push_back(path);
    } else if (!link && entry.is_directory(ignored) &&
               (skipped.empty() || !fs::equivalent(entry.path(), skipped, ignored))) {
      Walk(entry.path(), path, skipped, found);
    }
  }
  if (error) CannotRead(folder, error);
}

}  // namespace

bool IsFolder(const std::string& name) {
  std::error_code error;
  return fs::is_directory(PathOf(name), error);
}

std::vector<Job> PlanJobs(const Options& options) {
  std::vector<std::string> inputs = options.inputs;
  if (inputs.empty()) inputs.emplace_back(kStandardStream);
  std::vector<Job> jobs;
  for (const std::string& input : inputs) {
    if (options.recursive && input != kStandardStream && IsFolder(input)) {
      std::vector<std::string> found;
      std::error_code error;
      fs::path skipped;
      if (options.outputDirectory && fs::is_directory(PathOf(*options.outputDirectory), error))
        skipped = PathOf(*options.outputDirectory);
      Walk(PathOf(input), "", skipped, found);
      std::ranges::sort(found);
      for (const std::string& below : found) {
        const std::string path = Joined(input, below);
        Job job{path, path, std::nullopt};
        if (options.inPlace)
          job.target = path;
        else if (options.outputDirectory)
          job.target = Joined(*options.outputDirectory, below);
        jobs.push_back(std::move(job));
      }
      continue;
    }
    Job job{input, input == kStandardStream ? kStandardInputName : input, std::nullopt};
    if (options.inPlace)
      job.target = input;
    else if (options.output)
      job.target = options.output;
    else if (options.outputDirectory)
      job.target = NameOf(PathOf(*options.outputDirectory) / PathOf(input).filename());
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::optional<std::string> FindNameClash(const Options& options) {
  const std::vector<Job>& jobs = options.jobs;
  // Each name is looked up once: a tree of thousands of files would
  // otherwise take a look-up for every pair of them.
  std::vector<Place> inputs, targets;
  for (const Job& job : jobs) {
    inputs.push_back(PlaceOf(job.input));
    targets.push_back(job.target ? PlaceOf(*job.target) : Place{});
  }
  for (std::size_t i = 0; i < jobs.size(); ++i)
    for (std::size_t j = i + 1; j < jobs.size(); ++j)
      if (SameFile(inputs[i], inputs[j], false))
        return Quote(jobs[i].input) + " and " + Quote(jobs[j].input) + " are the same file";

  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].target) continue;
    for (std::size_t j = 0; j < jobs.size(); ++j)
      if ((j != i || !options.inPlace) && SameFile(targets[i], inputs[j], true))
        return Quote(*jobs[i].target) + " is also an input; --in-place rewrites a file itself";
  }
  for (std::size_t i = 0; i < jobs.size(); ++i)
    for (std::size_t j = i + 1; j < jobs.size(); ++j)
      if (jobs[i].target && jobs[j].target && SameFile(targets[i], targets[j], true))
        return Quote(jobs[i].input) + " and " + Quote(jobs[j].input) +
               " would both be written to " + Quote(*jobs[j].target);

  if (options.report && *options.report != kStandardStream) {
    const Place report = PlaceOf(*options.report);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (SameFile(report, inputs[i], true))
        return "the report " + Quote(*options.report) + " is also an input";
      if (jobs[i].target && SameFile(report, targets[i], true))
        return "the report " + Quote(*options.report) + " is also an output";
    }
  }
  return std::nullopt;
}

}  // namespace morvane::cli
