#include "cli/commands/job_plan.h"

#include <filesystem>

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

// Whether the two names lead to one file, or, where neither leads to a
// file, to one place.  With `regularOnly`, only a regular file counts:
// standard input and output can be one terminal without any clash.
bool SameFile(const std::string& a, const std::string& b, bool regularOnly) {
  const std::optional<FileIdentity> first = IdentifyFile(a), second = IdentifyFile(b);
  if (first && second) return *first == *second && (first->regular || !regularOnly);
  if (first || second) return false;
  return a == b || WherePathLeads(a) == WherePathLeads(b);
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
      job.target = (fs::path(*options.outputDirectory) / fs::path(input).filename()).string();
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::optional<std::string> FindNameClash(const Options& options) {
  const std::vector<Job>& jobs = options.jobs;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    for (std::size_t j = i + 1; j < jobs.size(); ++j)
      if (SameFile(jobs[i].input, jobs[j].input, false))
        return Quote(jobs[i].input) + " and " + Quote(jobs[j].input) + " are the same file";

  for (const Job& job : jobs) {
    if (!job.target) continue;
    for (const Job& other : jobs)
      if ((&other != &job || !options.inPlace) && SameFile(*job.target, other.input, true))
        return Quote(*job.target) + " is also an input; --in-place rewrites a file itself";
  }
  for (std::size_t i = 0; i < jobs.size(); ++i)
    for (std::size_t j = i + 1; j < jobs.size(); ++j)
      if (jobs[i].target && jobs[j].target && SameFile(*jobs[i].target, *jobs[j].target, true))
        return Quote(jobs[i].input) + " and " + Quote(jobs[j].input) +
               " would both be written to " + Quote(*jobs[j].target);

  if (options.report && *options.report != kStandardStream)
    for (const Job& job : jobs) {
      if (SameFile(*options.report, job.input, true))
        return "the report " + Quote(*options.report) + " is also an input";
      if (job.target && SameFile(*options.report, *job.target, true))
        return "the report " + Quote(*options.report) + " is also an output";
    }
  return std::nullopt;
}

}  // namespace morvane::cli
