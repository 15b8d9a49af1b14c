// The product's module under a host that restores state on one thread while its audio thread
// processes. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "host/hosted_plugin.h"
#include "host/vst3_module.h"

namespace vardel::vst3::test {
namespace {

// Its state restore is ordered against blocks by the plug-in itself.
TEST(VardelModuleConcurrency, StateRestoreWhileTheHostProcesses) {
  static host::Vst3Module product(VARDEL_PRODUCT_BUNDLE);
#if !defined(_WIN32)  // the Windows suite runs in a Wine prefix made for the run
  const auto dir = std::filesystem::temp_directory_path() / "vardel-vst3-stress-test";
  std::filesystem::create_directories(dir);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
#endif
  host::HostedPlugin source(product);
  ASSERT_TRUE(source.Start(48000, 128, false));
  source.QueueChange(0, 0.9);
  ASSERT_EQ(source.Flush(), kResultOk);
  const auto saved = source.SaveState().value();

  host::HostedPlugin plugin(product);
  ASSERT_TRUE(plugin.Start(48000, 128, false));
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> l(128), r(128);
    for (int i = 0; !stop.load(); ++i) {
      for (int k = 0; k < 128; ++k)
        l[static_cast<std::size_t>(k)] = r[static_cast<std::size_t>(k)] =
            static_cast<float>(0.3 * std::sin(0.1 * (i * 128 + k)));
      float* io[2] = {l.data(), r.data()};
      ASSERT_EQ(plugin.Process(io, io, 2, 128, {.playing = true}), kResultOk);
    }
  });
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(plugin.LoadState(saved, 64));
  stop.store(true);
  audio.join();
  EXPECT_DOUBLE_EQ(plugin.ControllerValue(0), 0.9);
}

}  // namespace
}  // namespace vardel::vst3::test
