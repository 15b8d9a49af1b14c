// The audio thread never touches the allocator in steady state: every path of a block (learning,
// applied cuts, "Delta", "Bypass", slices of an oversized block, host automation before a block).

#include <gtest/gtest.h>

#include "allocation_guard.h"
#include "plugin_harness.h"
#include "resonant_noise.h"

namespace vardel {
namespace {

using test::AllocationGuard;
using test::PluginHarness;
using test::ResonantNoise;

// Allocations made by the calling thread while processing the given frame counts in turn.
std::size_t AllocationsWhileProcessing(PluginHarness& h, ResonantNoise& source, std::initializer_list<int> frames) {
  std::size_t count = 0;
  for (int round = 0; round < 20; ++round) {
    for (int n : frames) {
      for (int i = 0; i < n; ++i) h.in[0][static_cast<std::size_t>(i)] = h.in[1][static_cast<std::size_t>(i)] = source.Next();
      AllocationGuard guard;
      h.Process(n);
      count += guard.Count();
    }
  }
  return count;
}

TEST(ProcessAllocation, BlocksAllocateNothingInSteadyState) {
  PluginHarness h(48000.0, 512);
  ResonantNoise source(48000.0, {1000.0, 3000.0, 7000.0}, 99);
  h.SetParam(kParamLearnMode, kLearnModeFromPlayToStop);
  h.plugin->SetTransportPlaying(true);
  // Warm up: the first block sets up the channel count and the learning gets under way.
  for (int b = 0; b < 200; ++b) h.ProcessFrom([&] { return source.Next(); }, 512);

  EXPECT_EQ(AllocationsWhileProcessing(h, source, {512, 256, 85, 1}), 0u) << "learning";

  h.Stop(512);
  ASSERT_TRUE(h.Snapshot().filtersSetup);
  EXPECT_EQ(AllocationsWhileProcessing(h, source, {512, 256, 85, 1}), 0u) << "applied";

  h.SetParam(kParamDelta, 1.0);
  EXPECT_EQ(AllocationsWhileProcessing(h, source, {512, 1500}), 0u) << "delta, oversized block in slices";

  h.SetParam(kParamBypass, 1.0);
  EXPECT_EQ(AllocationsWhileProcessing(h, source, {512, 7}), 0u) << "bypass";
}

TEST(ProcessAllocation, HostAutomationBeforeABlockAllocatesNothing) {
  PluginHarness h(48000.0, 512);
  ResonantNoise source(48000.0, {1000.0, 3000.0, 7000.0}, 99);
  h.LearnFrom([&] { return source.Next(); }, 2.0, 512);
  for (double amount = 0.0; amount <= 100.0; amount += 12.5) {
    AllocationGuard guard;
    h.plugin->SetParameterValueFromHost(kParamEffectAmount, amount / 100.0, 0);
    h.plugin->SetParameterValueFromHost(kParamDelta, amount > 50.0 ? 1.0 : 0.0, 0);
    EXPECT_EQ(guard.Count(), 0u);
  }
}

}  // namespace
}  // namespace vardel
