// The wrapper over the framework's plug-in base, driven through the instance's interfaces: what
// the framework learns from the host (connections, transport, rates, the track name) and what
// the plug-in's own edits tell the host.

#include <gtest/gtest.h>

#include <vector>

#include "platform/vst3/framework_plugin.h"
#include "platform/vst3/plugin_instance.h"
#include "platform/vst3/string128.h"
#include "tiny_plugin.h"

namespace vardel::vst3::test {
namespace {

// The host's component handler, recording what the plug-in reports.
struct RecordingHandler {
  struct Face {
    const void* vtbl;
    RecordingHandler* owner;
  };
  RecordingHandler();
  v3_component_handler** AsHandler() { return reinterpret_cast<v3_component_handler**>(&face); }
  Face face;
  std::vector<std::string> calls;
};

RecordingHandler* Recorder(void* self) { return static_cast<RecordingHandler::Face*>(self)->owner; }
v3_result V3_API HandlerQuery(void* self, const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_component_handler_iid)) {
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kResultNoInterface;
}
uint32_t V3_API HandlerRef(void*) { return 1; }
v3_result V3_API HandlerBegin(void* self, v3_param_id id) {
  Recorder(self)->calls.push_back("begin " + std::to_string(id));
  return kResultOk;
}
v3_result V3_API HandlerPerform(void* self, v3_param_id id, double value) {
  Recorder(self)->calls.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
  return kResultOk;
}
v3_result V3_API HandlerEnd(void* self, v3_param_id id) {
  Recorder(self)->calls.push_back("end " + std::to_string(id));
  return kResultOk;
}
v3_result V3_API HandlerRestart(void* self, int32_t flags) {
  Recorder(self)->calls.push_back("restart " + std::to_string(flags));
  return kResultOk;
}
struct HandlerVtbl : v3_funknown {
  v3_component_handler handler;
};
const HandlerVtbl kHandlerVtbl{{HandlerQuery, HandlerRef, HandlerRef},
                               {HandlerBegin, HandlerPerform, HandlerEnd, HandlerRestart}};
RecordingHandler::RecordingHandler() : face{&kHandlerVtbl, this} {}

class FrameworkWrapper : public ::testing::Test {
protected:
  void SetUp() override {
    auto owned = std::make_unique<TinyPlugin>();
    tiny = owned.get();
    auto adapter = std::make_unique<FrameworkPlugin>(std::move(owned));
    wrapper = adapter.get();
    instance = new PluginInstance(std::move(adapter));
  }
  void TearDown() override { instance->Release(); }

  TinyPlugin* tiny = nullptr;
  FrameworkPlugin* wrapper = nullptr;
  PluginInstance* instance = nullptr;
};

TEST_F(FrameworkWrapper, HostFactsReachTheFramework) {
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 333, 44100.5};
  ASSERT_EQ(instance->SetupProcessing(&setup), kResultOk);
  EXPECT_EQ(tiny->rate, 44100.5);
  EXPECT_EQ(tiny->block, 333);

  std::vector<float> l(8, 0.25f);
  float* channels[1] = {l.data()};
  v3_audio_bus_buffers bus{};
  bus.num_channels = 1;
  bus.channel_buffers_32 = channels;
  v3_process_context context{};
  context.state = V3_PROCESS_CTX_PLAYING;
  v3_process_data data{};
  data.symbolic_sample_size = V3_SAMPLE_32;
  data.nframes = 8;
  data.num_input_buses = data.num_output_buses = 1;
  data.inputs = data.outputs = &bus;
  data.ctx = &context;
  ASSERT_EQ(instance->Process(&data), kResultOk);
  EXPECT_EQ(tiny->connected, 1);
  EXPECT_TRUE(tiny->playing);
  EXPECT_EQ(l[7], 0.5f);

  wrapper->SetTrackName("Drum Bus");
  EXPECT_EQ(tiny->GetTrackName(), "Drum Bus");  // the plug-in itself knows the host's name
}

TEST_F(FrameworkWrapper, EditsMadeInThePluginReachTheHostAsOneGesture) {
  RecordingHandler handler;
  ASSERT_EQ(instance->SetComponentHandler(handler.AsHandler()), kResultOk);
  tiny->SetParameterValueFromEditor(0, 0.25);
  const std::vector<std::string> expected{"begin 0", "perform 0 0.250000", "end 0"};
  EXPECT_EQ(handler.calls, expected);
  EXPECT_DOUBLE_EQ(instance->HostParameterValue(0), 0.25);
  // A program chosen through the host's selector changes every value: the host rereads them.
  // The host hears of it once its call has returned, at its next read from the UI thread.
  ASSERT_EQ(instance->SetHostParameterValue(kProgramParamId, 0.0), kResultOk);
  EXPECT_EQ(handler.calls.back(), "end 0");
  instance->RunDeferredFromHostCall();
  EXPECT_EQ(handler.calls.back(), "restart " + std::to_string(V3_RESTART_PARAM_VALUES_CHANGED));
  EXPECT_DOUBLE_EQ(instance->HostParameterValue(0), 0.25);  // slot 0 holds the default gain of 1
  // Once the host lets go of its handler, edits go nowhere and nothing breaks.
  ASSERT_EQ(instance->SetComponentHandler(nullptr), kResultOk);
  tiny->SetParameterValueFromEditor(1, 1.0);
  EXPECT_EQ(handler.calls.size(), 4u);
  EXPECT_EQ(instance->HostParameterValue(1), 1.0);
}

TEST_F(FrameworkWrapper, DescriptionsAndDisplayComeFromTheFrameworksParameters) {
  v3_param_info info{};
  ASSERT_EQ(instance->ParameterInfo(1, &info), kResultOk);
  EXPECT_EQ(Utf16ToUtf8(info.title), "Mute");
  EXPECT_EQ(info.step_count, 1);
  ASSERT_EQ(instance->ParameterInfo(0, &info), kResultOk);
  EXPECT_EQ(info.step_count, 0);
  EXPECT_DOUBLE_EQ(info.default_normalised_value, 0.25);
  v3_str_128 text{};
  ASSERT_EQ(instance->StringForValue(1, 1.0, text), kResultOk);
  EXPECT_EQ(Utf16ToUtf8(text), "on");
  ASSERT_EQ(instance->StringForValue(0, 0.5, text), kResultOk);
  EXPECT_EQ(Utf16ToUtf8(text), "2.00");
}

}  // namespace
}  // namespace vardel::vst3::test
