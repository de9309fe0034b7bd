#include "cli/commands/job_plan.h"

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <utility>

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

}  // namespace

std::vector<Job> PlanJobs(const Options& options) {
  std::vector<std::string> inputs = options.inputs;
  if (inputs.empty()) inputs.emplace_back(kStandardStream);
  std::vector<Job> jobs;
  for (const std::string& input : inputs) {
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

  if (options.report) {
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
