// The Windows module's own timers in a host with two UI threads that ends instances off the thread
// that made them, lets go of the module before those threads have dispatched their messages, and
// then loads it again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "host/hosted_plugin.h"
#include "platform/vst3/plugin_instance.h"
#include "platform/vst3/thread_timer.h"
#include "restart_recorder.h"
#include "windows_ui_thread.h"

namespace vardel::vst3::test {
namespace {

using namespace std::chrono_literals;
using vardel::test::DispatchMessagesUntil;
using vardel::test::MessageWindowsOfClass;
using vardel::test::ModuleHasWindowClass;
using vardel::test::UiThread;

constexpr auto kDeadline = 10s;
const wchar_t* const kClass = ThreadTimer::kWindowClass;

// An instance made and initialised on the thread that constructs it, with a handler that records
// its restarts.
struct Instance {
  explicit Instance(const host::Vst3Module& module) : plugin(module) {
    auto** controller = plugin.Controller();
    Vtbl(controller)->set_component_handler(controller, recorder.Handler());
    plugin.Start(48000, 256, false);
    for (const auto& p : plugin.Parameters())
      if (p.id == kProgramParamId) lastProgram = p.stepCount;
  }
  // The audio thread's block carrying the host's change to the last program.
  void ProgramChangeInABlock() {
    std::vector<float> left(256), right(256);
    float* buffers[2] = {left.data(), right.data()};
    plugin.QueueAutomation(kProgramParamId, 1.0);
    plugin.Process(buffers, buffers, 2, 256, {});
  }
  bool Restarted() const { return !recorder.Restarts().empty(); }

  vardel::test::RestartRecorder recorder;
  host::HostedPlugin plugin;
  int32_t lastProgram = 0;
};
using Instances = std::vector<std::unique_ptr<Instance>>;

// Two instances on each of two UI threads; each thread sees its own instances' restarts.
void StartTwoOnEach(const host::Vst3Module& module, UiThread& other, Instances& here, Instances& there) {
  for (int i = 0; i < 2; ++i) {
    here.push_back(std::make_unique<Instance>(module));
    other.Run([&] { there.push_back(std::make_unique<Instance>(module)); });
  }
  ASSERT_GT(here.front()->lastProgram, 0);
  EXPECT_EQ(MessageWindowsOfClass(kClass), 4);
  // This thread is the audio thread of all four.
  for (const auto* all : {&here, &there})
    for (const auto& instance : *all) instance->ProgramChangeInABlock();
  auto allRestarted = [](const Instances& instances) {
    for (const auto& instance : instances)
      if (!instance->Restarted()) return false;
    return true;
  };
  EXPECT_TRUE(DispatchMessagesUntil([&] { return allRestarted(here); }, kDeadline)) << "no restart on this thread";
  bool restartedThere = false;
  other.Run([&] { restartedThere = DispatchMessagesUntil([&] { return allRestarted(there); }, kDeadline); });
  EXPECT_TRUE(restartedThere) << "no restart on the other thread";
}

TEST(VardelModuleOnWindows, TimersOnTwoThreadsLeaveNothingRunningIntoAnUnloadAndRunAfterAReload) {
  const auto binary = host::Vst3Module::SharedObjectOf(VARDEL_PRODUCT_BUNDLE);
  UiThread other;
  std::uintptr_t firstBase = 0;
  std::promise<void> resume;
  std::future<void> held;
  {
    auto module = std::make_unique<host::Vst3Module>(VARDEL_PRODUCT_BUNDLE);
    firstBase = vardel::test::ModuleBase(binary);
    Instances here, there;
    StartTwoOnEach(*module, other, here, there);

    // Each thread ends one of the other's instances and one of its own; then the other thread
    // holds its messages while this one lets go of the module without dispatching its own.
    other.Run([&] {
      here[0].reset();
      there[1].reset();
    });
    std::promise<void> holding;
    held = other.Post([&] {
      holding.set_value();
      resume.get_future().wait();
    });
    holding.get_future().wait();
    there[0].reset();
    here[1].reset();
    module.reset();
  }
  ASSERT_TRUE(vardel::test::UnloadModule(binary)) << "the module stayed loaded";
  // The other thread dispatches again, with the window of a timer of the unloaded module waiting
  // there: nothing may call into the module any more.
  resume.set_value();
  held.get();
  bool gone = false;
  other.Run([&] { gone = DispatchMessagesUntil([] { return MessageWindowsOfClass(kClass) == 0; }, kDeadline); });
  DispatchMessagesUntil([] { return false; }, 100ms);
  EXPECT_TRUE(gone) << "a window of the unloaded module stayed";

  host::Vst3Module module(VARDEL_PRODUCT_BUNDLE);
  const std::uintptr_t base = vardel::test::ModuleBase(binary);
  std::printf("module reloaded %s\n", base == firstBase ? "at the same address" : "elsewhere");
  Instances here, there;
  StartTwoOnEach(module, other, here, there);
  other.Run([&] { there.clear(); });
  here.clear();
  EXPECT_EQ(MessageWindowsOfClass(kClass), 0);
  EXPECT_FALSE(ModuleHasWindowClass(binary, kClass));
}

}  // namespace
}  // namespace vardel::vst3::test
