// Host parameter updates, chunk reads and the UI's idle ticks from three threads at once, as an AAX
// host drives them. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "aax_test_plugin.h"
#include "platform/aax/effect_parameters.h"

namespace vardel::aax {
namespace {

TEST(AaxEffectParametersStress, HostUpdatesChunkReadsAndIdleTicksOverlap) {
  auto owned = std::make_unique<test::AaxTestPlugin>();
  test::AaxTestPlugin* plugin = owned.get();
  AaxEffectParameters effect(std::move(owned));
  constexpr int kRounds = 2000;
  std::atomic<bool> updatesDone{false};

  std::thread host([&] {
    for (int i = 0; i < kRounds; ++i) effect.UpdateParameterNormalizedValue(i % 3, (i % 101) / 100.0);
    effect.UpdateParameterNormalizedValue(0, 0.3);
    updatesDone.store(true);
  });
  std::thread ui([&] {
    while (!updatesDone.load()) {
      effect.OnIdleTick();
      plugin->TakeCalls();
    }
  });
  for (int i = 0; i < kRounds / 10; ++i) {
    AAX_SPlugInChunk chunk;
    ASSERT_EQ(effect.GetChunk(FourCharCode("gCUy"), &chunk), AAX_SUCCESS);
    bool equal = false;
    effect.CompareActiveChunk(&chunk, &equal);
  }
  host.join();
  ui.join();

  // The last update wins on both sides.
  EXPECT_EQ(plugin->GetParam(0)->Value(), 30.0);
  EXPECT_DOUBLE_EQ(effect.HostParameterValue(0), 0.3);
}

}  // namespace
}  // namespace vardel::aax
