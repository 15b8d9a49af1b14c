// What the VST3 wrapper itself costs per block: sample conversion in and out, the silence scan
// of the outputs and a parameter change, around a plug-in that only copies its input.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "host/host_objects.h"
#include "platform/vst3/plugin_instance.h"

namespace vardel::vst3 {
namespace {

// A plug-in whose processing only copies its input, so little of the measured time is spent inside
// it. Its single parameter stores the normalised value it is given and reads it back; plain and
// normalised values are the same.
class CopyPlugin final : public WrappedPlugin {
public:
  int32_t ParameterCount() const override { return 1; }
  ParameterDescription DescribeParameter(int32_t) const override { return {"Gain", "", 0, false, 1.0}; }
  double ParameterNormalised(int32_t) const override { return value_; }
  void ApplyHostChange(int32_t, double normalised, int32_t) noexcept override { value_ = normalised; }
  double ToPlain(int32_t, double n) const override { return n; }
  double ToNormalised(int32_t, double p) const override { return p; }
  std::string DisplayText(int32_t, double) const override { return {}; }
  std::optional<double> NormalisedFromText(int32_t, std::string_view) const override { return std::nullopt; }
  void SetHostName(std::string_view) override {}
  void SetTrackName(std::string_view) override {}
  void SetupProcessing(double, int32_t) override {}
  void SetTransportPlaying(bool) noexcept override {}
  // Copies frames samples of each of the first connected channels from input to output.
  void ProcessBlock(double* const* in, double* const* out, int32_t connected, int32_t frames) noexcept override {
    for (int32_t c = 0; c < connected; ++c)
      for (int32_t i = 0; i < frames; ++i) out[c][i] = in[c][i];
  }
  uint32_t TailSamples() const override { return 0; }
  uint32_t LatencySamples() const override { return 0; }
  bool WriteState(std::vector<uint8_t>&) override { return true; }
  int32_t ReadState(const std::vector<uint8_t>&, int32_t) override { return -1; }
  void OnStateRestored() override {}
  int32_t PresetCount() const override { return 1; }
  std::string PresetName(int32_t) const override { return "Default"; }
  bool RestorePreset(int32_t) override { return true; }

private:
  double value_ = 1.0;
};

// T selects the sample size, 32-bit for float and 64-bit for double; state.range(0) is the block
// length in frames.
template <class T>
void Block(benchmark::State& state) {
  const auto frames = static_cast<int32_t>(state.range(0));
  // Created with new and ended through Release() below rather than delete.
  auto* instance = new PluginInstance(std::make_unique<CopyPlugin>());
  // The maximum block equals the measured block length, at 48 kHz in realtime mode.
  v3_process_setup setup{V3_REALTIME, sizeof(T) == 8 ? V3_SAMPLE_64 : V3_SAMPLE_32, frames, 48000.0};
  instance->SetupProcessing(&setup);
  instance->SetActive(true);
  std::vector<T> l(static_cast<std::size_t>(frames)), r(static_cast<std::size_t>(frames));
  // Both channels carry the same sine, advancing 0.01 radian per sample.
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = static_cast<T>(std::sin(0.01 * static_cast<double>(i)));
  T* channels[2] = {l.data(), r.data()};
  v3_audio_bus_buffers bus{};
  bus.num_channels = 2;
  // Exactly one of the two buffer fields is filled, matching the symbolic sample size set below.
  if constexpr (sizeof(T) == 8) {
    bus.channel_buffers_64 = reinterpret_cast<double**>(channels);
  } else {
    bus.channel_buffers_32 = reinterpret_cast<float**>(channels);
  }
  host::ParameterChanges changes;
  v3_process_context context{};
  v3_process_data data{};
  data.symbolic_sample_size = setup.symbolic_sample_size;
  data.nframes = frames;
  data.num_input_buses = data.num_output_buses = 1;
  // Input and output name the same bus, so each block is processed in place.
  data.inputs = data.outputs = &bus;
  data.ctx = &context;
  for (auto _ : state) {
    // Refilled every iteration so each block carries one change of parameter 0 to 0.5.
    changes.Clear();
    changes.Add(0, 17, 0.5);
    data.input_params = changes.AsChanges();
    instance->Process(&data);
    // Keeps the output buffer counted as used, so the work is not optimised away.
    benchmark::DoNotOptimize(l.data());
  }
  // Reports frames per second; for example, 1000 iterations of 512 frames give 512000 items.
  state.SetItemsProcessed(state.iterations() * frames);
  instance->Release();
}

// Float is measured at three block lengths, double at 512 frames only.
BENCHMARK_TEMPLATE(Block, float)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK_TEMPLATE(Block, double)->Arg(512);

}  // namespace
}  // namespace vardel::vst3

BENCHMARK_MAIN();
