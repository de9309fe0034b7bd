#include "cli/commands/job_plan.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "cli/files/file_failure.h"
#include "cli/files/file_identity.h"
#include "cli/files/standard_stream.h"
#include "cli/files/utf8_path.h"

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
  fs::path path = fs::weakly_canonical(fs::absolute(PathOf(name), error), error);
  return error ? PathOf(name).lexically_normal() : path;
}

// What a name is known by when names are compared: the file it leads to,
// or, where it leads to none, the place where one would be made.
struct NameKey {
  bool file = false;
  std::uint64_t device = 0, inode = 0;
  fs::path::string_type place;
  friend bool operator==(const NameKey&, const NameKey&) = default;
};

struct NameKeyHash {
  std::size_t operator()(const NameKey& key) const {
    const std::size_t place = std::hash<fs::path::string_type>()(key.place);
    return place ^ (std::hash<std::uint64_t>()(key.device) * 31 + key.inode) ^ key.file;
  }
};

// The key of each name, each found once: a name's file is looked up, and
// its path made whole, once however many names it is compared with.  With
// `regularOnly`, a file that is not a regular one has no key, as standard
// input and output can be one terminal without any clash.
struct Named {
  std::optional<NameKey> key;
  std::optional<NameKey> regularKey;
};

Named KeyOf(const std::string& name) {
  Named named;
  if (const std::optional<FileIdentity> identity = IdentifyFile(name)) {
    named.key = NameKey{true, identity->device, identity->file, {}};
    if (identity->regular) named.regularKey = named.key;
  } else {
    named.key = NameKey{false, 0, 0, WherePathLeads(name).native()};
    named.regularKey = named.key;
  }
  return named;
}

using KeyIndex = std::unordered_map<NameKey, std::size_t, NameKeyHash>;

// Of the keys given, in order, the first pair that is one name: the pair
// whose first comes first, and of its pairs the one whose second does.
// Positions without a key take no part.
std::optional<std::pair<std::size_t, std::size_t>> FirstPairOfOne(
    const std::vector<const std::optional<NameKey>*>& keys) {
  KeyIndex first;
  std::optional<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t at = 0; at < keys.size(); ++at) {
    if (!*keys[at]) continue;
    const auto [seen, added] = first.try_emplace(**keys[at], at);
    // A later pair of the same first is never the one chosen.
    if (!added && (!found || seen->second < found->first)) found = {seen->second, at};
  }
  return found;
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

// Each name's file is found once, and the names are met through a hash
// set, so that a batch of thousands of files takes no longer to check than
// to list.
std::optional<std::string> FindNameClash(const Options& options) {
  const std::vector<Job>& jobs = options.jobs;
  // Each name is looked up once, and met through a hash: a tree of
  // thousands of files would otherwise take a look-up for every pair.
  std::vector<Named> inputs, targets;
  for (const Job& job : jobs) {
    inputs.push_back(KeyOf(job.input));
    targets.push_back(job.target ? KeyOf(*job.target) : Named{});
  }

  std::vector<const std::optional<NameKey>*> keys;
  for (const Named& input : inputs) keys.push_back(&input.key);
  if (const auto pair = FirstPairOfOne(keys))
    return Quote(jobs[pair->first].input) + " and " + Quote(jobs[pair->second].input) +
           " are the same file";

  // No two inputs are one file now, so each key leads to one input.
  KeyIndex inputAt;
  for (std::size_t at = 0; at < jobs.size(); ++at)
    if (inputs[at].regularKey) inputAt.emplace(*inputs[at].regularKey, at);
  for (std::size_t at = 0; at < jobs.size(); ++at) {
    if (!targets[at].regularKey) continue;
    const auto input = inputAt.find(*targets[at].regularKey);
    if (input != inputAt.end() && (input->second != at || !options.inPlace))
      return Quote(*jobs[at].target) + " is also an input; --in-place rewrites a file itself";
  }

  keys.clear();
  for (const Named& target : targets) keys.push_back(&target.regularKey);
  if (const auto pair = FirstPairOfOne(keys))
    return Quote(jobs[pair->first].input) + " and " + Quote(jobs[pair->second].input) +
           " would both be written to " + Quote(*jobs[pair->second].target);

  if (options.report && *options.report != kStandardStream) {
    const std::optional<NameKey> report = KeyOf(*options.report).regularKey;
    if (report)
      for (std::size_t at = 0; at < jobs.size(); ++at) {
        if (inputs[at].regularKey == report)
          return "the report " + Quote(*options.report) + " is also an input";
        if (targets[at].regularKey == report)
          return "the report " + Quote(*options.report) + " is also an output";
      }
  }
  return std::nullopt;
}

}  // namespace morvane::cli
