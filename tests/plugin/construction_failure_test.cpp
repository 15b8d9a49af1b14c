#include <gtest/gtest.h>

#include <new>
#include <thread>

#include "allocation_guard.h"
#include "plugin/vardel_orvanthe.h"
#include "settings_sandbox.h"

namespace vardel {
namespace {

// Memory running out at any point of construction must release everything built so far (the
// address sanitizer build reports anything left behind) and leave the creation lock free.
TEST(ConstructionFailure, EveryAllocationPointReleasesWhatWasBuilt) {
  test::SettingsSandbox sandbox;
  std::size_t allocations = 0;
  {
    test::AllocationGuard count;
    NewPluginInstance(InstanceInfo{});
    allocations = count.Count();
  }
  ASSERT_GT(allocations, 100u);
  // Every early point, then a stride through the rest (bands and filters repeat the same pattern).
  std::size_t failures = 0;
  for (std::size_t n = 1; n <= allocations; n += (n < 300 ? 1 : 37)) {
    test::AllocationFailure failAt(n);
    bool threw = false;
    try {
      auto plugin = NewPluginInstance(InstanceInfo{});
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    EXPECT_EQ(threw, failAt.Triggered()) << "allocation " << n;
    failures += threw ? 1 : 0;
  }
  EXPECT_GT(failures, 100u);

  // The lock was released on every failure: another thread creates an instance at once.
  std::thread other([] { EXPECT_NE(NewPluginInstance(InstanceInfo{}), nullptr); });
  other.join();
}

}  // namespace
}  // namespace vardel
