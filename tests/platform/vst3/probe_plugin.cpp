// A small plug-in behind the VST3 wrapper that makes visible what the wrapper delivered: its
// output is its input times "Effect amount" / 100, and its state text lists the parameter values,
// the transport, the host and track names, the block sizes it saw and the sample offsets of the
// last host changes. Its six parameters have the shapes, ranges and display texts of
// VardelOrvanthe's, so the wrapper's parameter conversions are exercised on realistic values.

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst3/plugin_class.h"
#include "probe_class.h"

namespace vardel::vst3::probe {
namespace {

struct ProbeParameter {
  const char* name;
  const char* label;
  double min, max, def, step;
  bool stepped, exponential;
  std::vector<std::string> texts;
};

const std::array<ProbeParameter, 6> kParameters{{
    {"Effect amount", "%", 0, 100, 50, 1, false, false, {}},
    {"Delta", "", 0, 1, 0, 1, true, false, {"off", "on"}},
    {"Bypass", "", 0, 1, 0, 1, true, false, {"off", "on"}},
    {"Learn mode", "", 0, 1, 0, 1, true, false, {"Auto", "From Play to Stop"}},
    {"Lower Limit", "Hz", 20, 1000, 20, 0.1, false, true, {}},
    {"Upper Limit", "Hz", 1000, 20000, 20000, 0.1, false, true, {}},
}};

struct ProbePreset {
  const char* name;
  std::array<double, 6> values;
};
const std::array<ProbePreset, 3> kPresets{{
    {"Empty", {50, 0, 0, 0, 20, 20000}},
    {"Drums Kick", {80.3125, 0, 0, 0, 40, 4000}},
    {"Vocals", {69.6875, 0, 0, 1, 200, 10000}},
}};

// Snaps stepped parameters to the nearest multiple of step counted from zero, then clamps to [min,
// max]. For example, Delta with 0.6 rounds to 1, and Effect amount, which is not stepped, clamps
// 120 to 100. Every path that stores a plain value goes through here.
double Limit(const ProbeParameter& p, double plain) {
  if (p.stepped) plain = std::round(plain / p.step) * p.step;
  return std::clamp(plain, p.min, p.max);
}

// Uses std::to_chars with a fixed number of decimals, so the result does not depend on the locale.
// For example, Number(75.0, 6) gives "75.000000", the exact text the state tests compare against.
std::string Number(double v, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// values_ holds plain values, not normalised ones. Host changes, state reads and presets write
// them, and processing and WriteState read them, so each slot is atomic.
class ProbePlugin final : public WrappedPlugin {
public:
  // An offset of -1 marks a parameter that has had no host change yet. The processing tests check
  // for this as "o1=-1".
  ProbePlugin() {
    for (std::size_t i = 0; i < kParameters.size(); ++i) values_[i].store(kParameters[i].def);
    for (auto& o : lastOffsets_) o.store(-1);
  }

  int32_t ParameterCount() const override { return static_cast<int32_t>(kParameters.size()); }
  // The step count is (max - min) / step for stepped parameters, which is 1 for the on/off ones,
  // and 0 for continuous ones. A parameter with display texts reports an empty label. The default
  // is reported normalised through ToNormalised.
  ParameterDescription DescribeParameter(int32_t index) const override {
    const ProbeParameter& p = kParameters[static_cast<std::size_t>(index)];
    const bool hasTexts = !p.texts.empty();
    return {p.name, hasTexts ? "" : p.label, p.stepped ? static_cast<int32_t>(std::lround((p.max - p.min) / p.step)) : 0,
            hasTexts && index == 3, ToNormalised(index, p.def)};
  }
  double ParameterNormalised(int32_t index) const override {
    return ToNormalised(index, values_[static_cast<std::size_t>(index)].load());
  }
  // The value passes through ToPlain, so stepped values snap. Only the last call for a parameter
  // within a block survives in values_ and lastOffsets_.
  void ApplyHostChange(int32_t index, double normalised, int32_t sampleOffset) noexcept override {
    values_[static_cast<std::size_t>(index)].store(ToPlain(index, normalised));
    lastOffsets_[static_cast<std::size_t>(index)].store(sampleOffset);
  }
  // The exponential mapping is min * (max / min)^n. For example, Upper Limit at n = 0.5 gives
  // sqrt(1000 * 20000), about 4472.1 Hz. The linear mapping gives Effect amount 75 at n = 0.75.
  double ToPlain(int32_t index, double n) const override {
    const ProbeParameter& p = kParameters[static_cast<std::size_t>(index)];
    const double plain = p.exponential ? std::exp(n * std::log(p.max / p.min) + std::log(p.min)) : p.min + n * (p.max - p.min);
    return Limit(p, plain);
  }
  // Clamping first keeps the logarithm's argument at or above min. Min is positive for both
  // exponential rows, so the result stays within [0, 1].
  double ToNormalised(int32_t index, double plain) const override {
    const ProbeParameter& p = kParameters[static_cast<std::size_t>(index)];
    plain = Limit(p, plain);
    return p.exponential ? (std::log(plain) - std::log(p.min)) / std::log(p.max / p.min) : (plain - p.min) / (p.max - p.min);
  }
  // A parameter with texts indexes them by plain minus min; for example, Learn mode at 1.0 gives
  // "From Play to Stop". Rows with step >= 1 are truncated, so Effect amount at 0.755 shows "75",
  // while Lower Limit at 0.5 shows "141.4".
  std::string DisplayText(int32_t index, double normalised) const override {
    const ProbeParameter& p = kParameters[static_cast<std::size_t>(index)];
    const double plain = ToPlain(index, normalised);
    if (!p.texts.empty()) return p.texts[static_cast<std::size_t>(std::lround(plain - p.min))];
    return p.step >= 1 ? Number(std::trunc(plain), 0) : Number(plain, 1);
  }
  // Exact text matches are tried first and map to min plus the text's index. Otherwise from_chars
  // parses a leading number and only its error code is checked, so "75 %" is read as 75.
  // Out-of-range numbers are clamped by ToNormalised.
  std::optional<double> NormalisedFromText(int32_t index, std::string_view text) const override {
    const ProbeParameter& p = kParameters[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < p.texts.size(); ++i) {
      if (text == p.texts[i]) return ToNormalised(index, p.min + static_cast<double>(i));
    }
    double plain = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), plain);
    if (r.ec != std::errc()) return std::nullopt;
    return ToNormalised(index, plain);
  }

  void SetHostName(std::string_view name) override { hostName_ = name; }
  void SetTrackName(std::string_view name) override { trackName_ = name; }

  // The host name must be set before this call, because the tail is chosen here. The search for
  // "logic" ignores case, so "LOGIC PRO X" also matches.
  void SetupProcessing(double sampleRate, int32_t maxBlockSize) override {
    sampleRate_ = sampleRate;
    maxBlock_ = maxBlockSize;
    std::string lower = hostName_;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    tail_ = lower.find("logic") != std::string::npos ? 0xffffff : 0;
  }
  void SetTransportPlaying(bool playing) noexcept override { playing_.store(playing); }
  // The gain is read once per block, so the last change before the block applies to every frame.
  // Only the first `connected` channels are written, and connected = 0 writes nothing. The
  // counters feed WriteState.
  void ProcessBlock(double* const* in, double* const* out, int32_t connected, int32_t frames) noexcept override {
    const double gain = values_[0].load() / 100.0;
    for (int32_t c = 0; c < connected; ++c) {
      for (int32_t i = 0; i < frames; ++i) out[c][i] = in[c][i] * gain;
    }
    blocks_.fetch_add(1);
    largestBlock_.store(std::max(largestBlock_.load(), frames));
    lastConnected_.store(connected);
  }
  uint32_t TailSamples() const override { return tail_; }
  uint32_t LatencySamples() const override { return 0; }

  // Writes a 4-byte length in native byte order, followed by "key=value;" pairs that ProbeFields
  // splits again. The bytes are appended, so anything already in the chunk is kept.
  bool WriteState(std::vector<uint8_t>& chunk) override {
    std::string text;
    for (std::size_t i = 0; i < kParameters.size(); ++i) text += "p" + std::to_string(i) + "=" + Number(values_[i].load(), 6) + ";";
    for (std::size_t i = 0; i < kParameters.size(); ++i) text += "o" + std::to_string(i) + "=" + std::to_string(lastOffsets_[i].load()) + ";";
    text += "playing=" + std::to_string(playing_.load()) + ";host=" + hostName_ + ";track=" + trackName_ +
            ";blocks=" + std::to_string(blocks_.load()) + ";largest=" + std::to_string(largestBlock_.load()) +
            ";connected=" + std::to_string(lastConnected_.load()) + ";restored=" + std::to_string(restored_) +
            ";rate=" + Number(sampleRate_, 3) + ";";
    const auto length = static_cast<int32_t>(text.size());
    const auto* lengthBytes = reinterpret_cast<const uint8_t*>(&length);
    chunk.insert(chunk.end(), lengthBytes, lengthBytes + 4);
    chunk.insert(chunk.end(), text.begin(), text.end());
    return true;
  }
  // Returns the offset just past its own chunk, or -1 when the header does not fit or the end
  // would pass INT32_MAX. If the length is zero or negative, or the data is shorter than the
  // length claims, it returns end without touching any value. Only the "pN=" keys are read: a
  // missing key leaves its value as it was, and each parsed number goes through Limit. Offsets and
  // counters are not restored.
  int32_t ReadState(const std::vector<uint8_t>& chunk, int32_t start) override {
    if (start < 0 || static_cast<std::size_t>(start) + 4 > chunk.size()) return -1;
    int32_t length = 0;
    std::memcpy(&length, chunk.data() + start, 4);
    const int64_t end = int64_t{start} + 4 + length;
    if (end > INT32_MAX) return -1;
    if (length <= 0 || static_cast<std::size_t>(end) > chunk.size()) return static_cast<int32_t>(end);
    const std::string text(chunk.begin() + start + 4, chunk.begin() + end);
    for (std::size_t i = 0; i < kParameters.size(); ++i) {
      const std::string key = "p" + std::to_string(i) + "=";
      const std::size_t at = text.find(key);
      if (at == std::string::npos) continue;
      double v = 0.0;
      std::from_chars(text.data() + at + key.size(), text.data() + text.size(), v);
      values_[i].store(Limit(kParameters[i], v));
    }
    return static_cast<int32_t>(end);
  }
  // The state tests expect 1 after a full load and 0 when the trailing host flag is missing.
  void OnStateRestored() override { ++restored_; }

  int32_t PresetCount() const override { return static_cast<int32_t>(kPresets.size()); }
  std::string PresetName(int32_t index) const override { return kPresets[static_cast<std::size_t>(index)].name; }
  // Preset values are plain and in table order, and each one is clamped by Limit. The change
  // offsets are left untouched.
  bool RestorePreset(int32_t index) override {
    const auto& values = kPresets[static_cast<std::size_t>(index)].values;
    for (std::size_t i = 0; i < values.size(); ++i) values_[i].store(Limit(kParameters[i], values[i]));
    return true;
  }

private:
  std::array<std::atomic<double>, 6> values_;
  std::array<std::atomic<int32_t>, 6> lastOffsets_;
  std::atomic<bool> playing_{false};
  std::atomic<int32_t> blocks_{0};
  std::atomic<int32_t> largestBlock_{0};
  std::atomic<int32_t> lastConnected_{-1};
  std::string hostName_;
  std::string trackName_;
  double sampleRate_ = 0.0;
  int32_t maxBlock_ = 0;
  uint32_t tail_ = 0;
  int restored_ = 0;
};

}  // namespace
}  // namespace vardel::vst3::probe

namespace vardel::vst3 {
// The function-local static is built once per module. Its factory returns a new ProbePlugin for
// each instance, and the class ID words and byte order come from probe_class.h.
const PluginClass& ModuleClass() {
  static const PluginClass cls{
      test::kProbeIdWords,
      "Probe",
      "Fx|Equalizer",
      "0.0.1",
      {"Vardel", "https://vardel.example/", "plugins@vardel.example"},
      [] { return std::unique_ptr<WrappedPlugin>(new probe::ProbePlugin()); },
      test::kProbeIdByteOrder,
      {},  // no editor view program: hosts get no editor window
  };
  return cls;
}
}  // namespace vardel::vst3
