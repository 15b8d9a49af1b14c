// A host that tortures one VardelOrvanthe instance through the VST3 interface: each input is a
// script of calls (blocks of any size, sample format, silence flags and context; parameter
// changes; damaged state streams; layout and set-up changes; display strings). Nothing may crash,
// hang or read out of bounds.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/host_objects.h"
#include "platform/vst3/framework_plugin.h"
#include "platform/vst3/plugin_instance.h"
#include "plugin/vardel_orvanthe.h"

using namespace vardel;
using namespace vardel::vst3;

namespace {

// Reads the fuzz input as a stream of values. Past the end, Byte yields 0 and Bytes shortens its
// count, so a truncated script still decodes into complete calls and never reads beyond the input.
class Script {
public:
  Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Combines two script bytes into a value from 0 to 65535.
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  std::vector<uint8_t> Bytes(size_t n) {
    // Clamps the request to the bytes left; the inner min keeps the subtraction from wrapping.
    // Example: size 10, at 7, n 5 gives n 3 and leaves the script done.
    n = std::min(n, size_ - std::min(at_, size_));
    std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }

private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Bounds both the frames of a block and the length of the static buffers, so every block the
// script asks for fits in them.
constexpr int kMaxFrames = 4096;
const double kRates[] = {1000.0, 8000.0, 22050.0, 44100.0, 44100.5, 48000.0, 96000.0, 192000.0, 384000.0};
// The ids a script can aim a change, a control move or a display string at: the plug-in's own, the
// host-bypass and program ids, 6 and the all-ones id.
const v3_param_id kIds[] = {0, 1, 2, 3, 4, 5, kHostBypassParamId, kProgramParamId, 6, 0xFFFFFFFF};

// The three interfaces queried from one PluginInstance; each holds its own reference and is
// released at the end of the input.
struct Instance {
  void* object = nullptr;
  v3_component** component = nullptr;
  v3_audio_processor** processor = nullptr;
  v3_edit_controller** controller = nullptr;
};

}  // namespace

// Runs once before any input; pointing XDG_DATA_HOME at a temporary folder keeps the plug-in's
// settings away from the user's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto dir = std::filesystem::temp_directory_path() / "vardel-vst3-host-fuzz";
  std::filesystem::create_directories(dir);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Script script(data, size);
  // A fresh instance for every input. Once the three queries hold their references, Release drops
  // the creation reference, so the instance lives exactly until the last of the three Release
  // calls below.
  auto* instance = new PluginInstance(std::make_unique<FrameworkPlugin>(NewPluginInstance(InstanceInfo{})));
  Instance i;
  instance->QueryInterface(v3_component_iid, &i.object);
  i.component = static_cast<v3_component**>(i.object);
  void* p = nullptr;
  instance->QueryInterface(v3_audio_processor_iid, &p);
  i.processor = static_cast<v3_audio_processor**>(p);
  instance->QueryInterface(v3_edit_controller_iid, &p);
  i.controller = static_cast<v3_edit_controller**>(p);
  instance->Release();

  // Allocated once and reused by every input; a block rewrites only its first frames samples, so
  // later samples keep whatever an earlier block left.
  static std::vector<float> f32[2] = {std::vector<float>(kMaxFrames), std::vector<float>(kMaxFrames)};
  static std::vector<double> f64[2] = {std::vector<double>(kMaxFrames), std::vector<double>(kMaxFrames)};
  static std::vector<float> o32[2] = {std::vector<float>(kMaxFrames), std::vector<float>(kMaxFrames)};
  static std::vector<double> o64[2] = {std::vector<double>(kMaxFrames), std::vector<double>(kMaxFrames)};
  host::ParameterChanges changes;
  // Follows the last bus arrangement the processor accepted, so blocks announce as many channels
  // as it agreed to; starts as stereo.
  int32_t channels = 2;
  // Whether set_active last succeeded, so a new set-up deactivates first.
  bool active = false;
  uint64_t sampleCounter = 0;

  // At most 64 steps per input keeps long inputs from making one run hang; the opcode byte picks
  // one of eight actions.
  for (int steps = 0; !script.Done() && steps < 64; ++steps) {
    switch (script.Byte() % 8) {
      case 0: {  // a block
        // Word % 4097 gives 0 to 4096 frames, zero included.
        const int32_t frames = script.Word() % (kMaxFrames + 1);
        const uint8_t flags = script.Byte();
        const bool doubles = flags & 1;
        const bool inPlace = flags & 2;
        const bool withContext = flags & 4;
        const auto count = static_cast<std::size_t>(frames);  // never negative: a remainder of a word
        for (std::size_t c = 0; c < 2; ++c)
          for (std::size_t k = 0; k < count; ++k) {
            // A sine whose speed factor is 1 + (flags >> 5), from 1 to 8, and whose amplitude is
            // (flags >> 3) & 3, from 0 to 3. Example: flags 0x28 gives factor 2 and amplitude 1.
            // Amplitude 0 is silence and amplitudes above 1 exceed full scale. sampleCounter keeps
            // the phase continuous from block to block.
            const double v = std::sin(0.01 * static_cast<double>(sampleCounter + k) * (1 + (flags >> 5))) * ((flags >> 3) & 3);
            f32[c][k] = static_cast<float>(v);
            f64[c][k] = v;
          }
        sampleCounter += count;
        float* in32[2] = {f32[0].data(), f32[1].data()};
        float* out32[2] = {o32[0].data(), o32[1].data()};
        double* in64[2] = {f64[0].data(), f64[1].data()};
        double* out64[2] = {o64[0].data(), o64[1].data()};
        v3_audio_bus_buffers in{}, out{};
        in.num_channels = out.num_channels = channels;
        // The low two bits may flag either channel as silent, whatever its samples hold.
        in.channel_silence_bitset = script.Byte() & 3;
        if (doubles) {
          in.channel_buffers_64 = in64;
          // In place, the output buffers are the input arrays themselves.
          out.channel_buffers_64 = inPlace ? in64 : out64;
        } else {
          in.channel_buffers_32 = in32;
          out.channel_buffers_32 = inPlace ? in32 : out32;
        }
        v3_process_context context{};
        context.state = (flags & 8) ? V3_PROCESS_CTX_PLAYING : 0;
        v3_process_data block{};
        block.symbolic_sample_size = doubles ? V3_SAMPLE_64 : V3_SAMPLE_32;
        block.nframes = frames;
        block.num_input_buses = block.num_output_buses = 1;
        block.inputs = &in;
        block.outputs = &out;
        // Changes go to the processor only when any were queued since the last block or flush.
        block.input_params = changes.Empty() ? nullptr : changes.AsChanges();
        block.ctx = withContext ? &context : nullptr;
        Vtbl(i.processor)->process(i.processor, &block);
        // Cleared so queued changes reach exactly one process call.
        changes.Clear();
        break;
      }
      case 1: {  // a parameter change for the next block
        const v3_param_id id = kIds[script.Byte() % std::size(kIds)];
        // Each byte gives 256 steps; byte / 255.0 spans 0.0 to 1.0 inclusive.
        changes.Add(id, script.Byte(), script.Byte() / 255.0);
        break;
      }
      case 2: {  // a host state from anywhere
        // Arbitrary state bytes, at most 2047 of them, with a second stream value from 1 to 200.
        host::MemoryStream stream(script.Bytes(script.Word() % 2048), 1 + script.Byte() % 200);
        Vtbl(i.component)->set_state(i.component, stream.AsStream());
        break;
      }
      case 3: {  // save, then restore what was saved
        host::MemoryStream stream;
        // Restores only when saving succeeded; the second value 1 + Byte() ranges from 1 to 256.
        if (Vtbl(i.component)->get_state(i.component, stream.AsStream()) == kResultOk) {
          host::MemoryStream back(stream.Bytes(), 1 + script.Byte());
          Vtbl(i.component)->set_state(i.component, back.AsStream());
        }
        break;
      }
      case 4: {  // a new layout and set-up
        // Deactivates before the bus arrangement and set-up change.
        if (active) Vtbl(i.component)->set_active(i.component, 0);
        const uint8_t choice = script.Byte();
        v3_speaker_arrangement arr = (choice & 1) ? kSpeakerMono : kSpeakerStereo;
        // With bits 1 and 2 both set the request is 0x3F; a refusal leaves channels as it was,
        // because only kResultOk updates it.
        if ((choice & 6) == 6) arr = 0x3F;  // refused
        if (Vtbl(i.processor)->set_bus_arrangements(i.processor, &arr, 1, &arr, 1) == kResultOk)
          channels = arr == kSpeakerMono ? 1 : 2;
        v3_process_setup setup{V3_REALTIME, (choice & 8) ? V3_SAMPLE_64 : V3_SAMPLE_32,
                               1 + script.Word() % kMaxFrames, kRates[script.Byte() % std::size(kRates)]};
        Vtbl(i.processor)->setup_processing(i.processor, &setup);
        active = Vtbl(i.component)->set_active(i.component, 1) == kResultOk;
        // Processing is switched on even when activation failed, so later blocks also reach an
        // inactive processor.
        Vtbl(i.processor)->set_processing(i.processor, 1);
        break;
      }
      case 5: {  // the host's generic editor moves a control
        const v3_param_id id = kIds[script.Byte() % std::size(kIds)];
        Vtbl(i.controller)->set_parameter_normalised(i.controller, id, script.Byte() / 255.0);
        break;
      }
      case 6: {  // display strings both ways
        const v3_param_id id = kIds[script.Byte() % std::size(kIds)];
        v3_str_128 text{};
        Vtbl(i.controller)->get_parameter_string_for_value(i.controller, id, script.Byte() / 255.0, text);
        const auto typed = script.Bytes(script.Byte() % 40);
        // Turns each typed byte into a UTF-16 unit, mostly outside ASCII. Example: 0x41 gives 0x41
        // | 0x2080 = 0x20C1. At most 39 bytes arrive, well under the 127-unit cap.
        for (size_t k = 0; k < typed.size() && k < 127; ++k) text[k] = static_cast<int16_t>(typed[k] | (typed[k] << 7));
        // Terminates the text at or before index 127, inside the 128-unit buffer.
        text[std::min<size_t>(typed.size(), 127)] = 0;
        double value = 0.0;
        Vtbl(i.controller)->get_parameter_value_for_string(i.controller, id, text, &value);
        break;
      }
      case 7: {  // a parameter flush: no frames, no buffers
        v3_process_data flush{};
        // Zero frames and no buses; the queued changes are passed even when there are none.
        flush.input_params = changes.AsChanges();
        Vtbl(i.processor)->process(i.processor, &flush);
        changes.Clear();
        break;
      }
    }
  }
  // Releases in reverse order of the queries; the last release destroys the instance.
  Release(i.controller);
  Release(i.processor);
  Release(i.component);
  return 0;
}
