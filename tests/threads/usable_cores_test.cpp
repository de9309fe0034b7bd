/*
 * Narrows the set of cores the test may run on and checks that UsableCores follows. FewerCores
 * saves the current affinity mask, sets a smaller one and puts the saved one back when destroyed,
 * so the count has to be asked while the object lives. On systems other than Windows and Linux no
 * test is built.
 */
#include "threads/usable_cores.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace morvane {
namespace {

#if defined(_WIN32) || defined(__linux__)

// Keeps the process (on Linux, the calling thread, which is where the count
// is asked) to the first `count` of the cores it may run on, until the end
// of the scope.
class FewerCores {
 public:
  explicit FewerCores(unsigned count) {
#if defined(_WIN32)
    DWORD_PTR system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &before_, &system);
    DWORD_PTR kept = 0;
    DWORD_PTR rest = before_;
    for (unsigned k = 0; k < count && rest != 0; ++k) {
      // ~rest + 1 is the negative of `rest`, so the AND keeps its lowest set bit: 1100 in binary
      // gives 0100.
      const DWORD_PTR lowest = rest & (~rest + 1);
      kept |= lowest;
      rest &= ~lowest;
    }
    applied_ = SetProcessAffinityMask(GetCurrentProcess(), kept) != 0;
#else
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t kept;
    CPU_ZERO(&kept);
    // Allowed cores need not be numbered from 0 or without gaps: of 2, 5 and 7, a count of 2 keeps
    // 2 and 5.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < static_cast<int>(count); ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &kept);
        ++taken;
      }
    }
    applied_ = sched_setaffinity(0, sizeof kept, &kept) == 0;
#endif
  }
  ~FewerCores() {
#if defined(_WIN32)
    SetProcessAffinityMask(GetCurrentProcess(), before_);
#else
    sched_setaffinity(0, sizeof before_, &before_);
#endif
  }
  // A copy would put the saved mask back a second time, perhaps while the other object still needs
  // the smaller one.
  FewerCores(const FewerCores&) = delete;
  FewerCores& operator=(const FewerCores&) = delete;

  bool applied() const {
    return applied_;
  }

 private:
#if defined(_WIN32)
  DWORD_PTR before_ = 0;
#else
  cpu_set_t before_;
#endif
  bool applied_ = false;
};

TEST(UsableCoresTest, CountsOnlyTheCoresTheProcessMayRunOn) {
  // Taken before any narrowing, since it decides which counts can be tried: with one core, 2 is
  // skipped.
  const unsigned all = UsableCores();
  ASSERT_GE(all, 1u);
  for (const unsigned count : {1u, 2u}) {
    if (count > all) continue;
    // Destroyed at the end of each round, so the next count is chosen from the full set again.
    const FewerCores fewer(count);
    ASSERT_TRUE(fewer.applied());
    EXPECT_EQ(UsableCores(), count);
  }
}

#endif

}  // namespace
}  // namespace morvane
