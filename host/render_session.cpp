/*
 * Drives one plug-in instance over an input file that the caller keeps alive, since only a
 * reference to it is held. The constructor sets the channel count and starts processing. The
 * setters (LoadState, SelectPreset, SetPlain, SetText) each queue a parameter change and flush it.
 * Learn then plays the file with the transport running, and Render plays it once more with the
 * transport stopped, writing into a new buffer. ProcessedSeconds counts each full pass of the
 * file, but not the silence that Stop feeds.
 */
#include "host/render_session.h"

#include <algorithm>
#include <cmath>

#include "host/band_report.h"

namespace vardel::host {
namespace {
// "Auto" needs about ten seconds of steady material; a short file is played again until the
// plug-in has heard this much, at most.
constexpr double kMaxLearningSeconds = 60.0;
// "From Play to Stop" takes a stop as the user's only once the transport has stayed stopped for a
// moment (it must tell a locate from a stop); this is comfortably longer.
constexpr double kStopSeconds = 1.0;
}  // namespace

// The channel count is set before Start, which then takes the input's sample rate and block size;
// either refusal throws, so the session is never built half-started.
RenderSession::RenderSession(const Vst3Module& module, const AudioData& input, int blockSize)
    : plugin_(module, "vardel-render"), input_(input), blockSize_(blockSize) {
  if (!plugin_.SetChannels(input.ChannelCount()))
    throw SessionError("the plug-in does not take " + std::to_string(input.ChannelCount()) + " channels");
  if (!plugin_.Start(input.sampleRate, blockSize, false))
    throw SessionError("the plug-in refused " + std::to_string(input.sampleRate) + " Hz with blocks of " +
                       std::to_string(blockSize));
}

v3_param_id RenderSession::ParameterId(const std::string& title) const {
  const auto id = plugin_.FindParameter(title);
  if (!id) throw SessionError("the plug-in has no parameter \"" + title + "\"");
  return *id;
}

void RenderSession::LoadState(const std::vector<uint8_t>& bytes) {
  if (!plugin_.LoadState(bytes)) throw SessionError("the plug-in did not accept the saved state");
  const auto learned = ReadLearnedState(bytes);
  // Learn returns 0 at once when this is set, so a state saved after learning is rendered as it
  // stands and not learned again.
  stateHadLearnedCuts_ = learned && learned->learningComplete;
}

void RenderSession::SelectPreset(const std::string& name) {
  std::optional<HostParameter> programs;
  // When several parameters carry the program-change flag, the last one found is used.
  for (const HostParameter& p : plugin_.Parameters()) {
    if (p.flags & V3_PARAM_PROGRAM_CHANGE) programs = p;
  }
  if (!programs) throw SessionError("the plug-in offers no presets");
  const auto value = plugin_.NormalisedFromText(programs->id, name);
  if (!value) {
    std::string known;
    // The list covers steps 0 to stepCount inclusive: with stepCount 3 it asks for the names at 0,
    // 1/3, 2/3 and 1, and with stepCount 0 for the single name at 0.
    for (int32_t i = 0; i <= programs->stepCount; ++i) {
      known += (i ? ", \"" : "\"") +
               plugin_.TextFromNormalised(programs->id, programs->stepCount ? double(i) / programs->stepCount : 0.0) + "\"";
    }
    throw SessionError("no preset named \"" + name + "\"; the presets are " + known);
  }
  plugin_.QueueChange(programs->id, *value);
  plugin_.Flush();
}

void RenderSession::SetPlain(const std::string& title, double plain) {
  const v3_param_id id = ParameterId(title);
  plugin_.QueueChange(id, plugin_.PlainToNormalised(id, plain));
  plugin_.Flush();
}

void RenderSession::SetText(const std::string& title, const std::string& text) {
  const v3_param_id id = ParameterId(title);
  const auto value = plugin_.NormalisedFromText(id, text);
  if (!value) throw SessionError("\"" + title + "\" has no value \"" + text + "\"");
  plugin_.QueueChange(id, *value);
  plugin_.Flush();
}

void RenderSession::PlayOnce(bool playing, AudioData* output, const std::string& phase, const ProgressFn& progress) {
  const int channels = input_.ChannelCount();
  const std::size_t frames = input_.Frames();
  // Learning passes pass a null output, and their audio lands here block by block and is thrown
  // away.
  std::vector<std::vector<float>> scratch(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(blockSize_)));
  std::vector<const float*> in(static_cast<std::size_t>(channels));
  std::vector<float*> out(static_cast<std::size_t>(channels));
  for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(blockSize_)) {
    // The last block may be short: 1000 frames with blocks of 512 play as 512 and then 488.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(blockSize_), frames - start);
    const auto n = static_cast<int32_t>(count);
    for (std::size_t c = 0; c < in.size(); ++c) {
      // Input and output pointers both sit at the same frame offset, so the rendered audio lines
      // up sample for sample with the input.
      in[c] = input_.channels[c].data() + start;
      out[c] = output ? output->channels[c].data() + start : scratch[c].data();
    }
    if (plugin_.Process(const_cast<float* const*>(in.data()), out.data(), channels, n, {.playing = playing}) !=
        vst3::kResultOk)
      throw SessionError("the plug-in failed to process a block");
    // Reports the fraction of frames done: after the first block of 1000 frames with blocks of
    // 512, it reports 0.512.
    if (progress) progress(phase, static_cast<double>(start + count) / static_cast<double>(frames));
  }
  // Adds the file's whole length once per pass, even for the passes whose audio is discarded.
  processedSeconds_ += input_.Seconds();
}

bool RenderSession::LearningComplete() {
  const auto state = plugin_.SaveState();
  // If the plug-in fails to save its state, learning counts as not complete.
  const auto learned = state ? ReadLearnedState(*state) : std::nullopt;
  return learned && learned->learningComplete;
}

int RenderSession::Learn(const ProgressFn& progress) {
  if (stateHadLearnedCuts_) return 0;
  const auto learnMode = plugin_.FindParameter("Learn mode");
  // A normalised Learn mode of 0.5 or more is taken as "From Play to Stop". A missing parameter
  // counts as "Auto".
  const bool untilStop = learnMode && plugin_.ControllerValue(*learnMode) >= 0.5;
  // In Auto mode the passes are ceil(60 s / file length), clamped to 1..1000: a 7 s file gets 9
  // passes, and a 10 ms file would get 6000 and is capped. The 1e-3 floor keeps an empty file from
  // dividing by zero.
  const int maxPasses = untilStop ? 1 : std::clamp(static_cast<int>(std::ceil(kMaxLearningSeconds / std::max(input_.Seconds(), 1e-3))), 1, 1000);
  int passes = 0;
  while (passes < maxPasses) {
    ++passes;
    PlayOnce(true, nullptr, "learning, pass " + std::to_string(passes), progress);
    // In Auto mode the state is checked after each pass, so learning ends as soon as the plug-in
    // reports it complete.
    if (!untilStop && LearningComplete()) break;
  }
  // Only "From Play to Stop" needs the transport to stop before its cuts count; Auto has already
  // finished or used up its passes.
  if (untilStop) Stop();
  return passes;
}

void RenderSession::Stop() {
  // What a DAW's track gives while stopped: silence.
  const int channels = input_.ChannelCount();
  std::vector<std::vector<float>> silence(static_cast<std::size_t>(channels),
                                          std::vector<float>(static_cast<std::size_t>(blockSize_)));
  // Copied from the silent buffers, so the plug-in writes into separate memory and the input it
  // reads stays zero.
  std::vector<std::vector<float>> scratch = silence;
  std::vector<const float*> in;
  std::vector<float*> out;
  for (int c = 0; c < channels; ++c) {
    in.push_back(silence[static_cast<std::size_t>(c)].data());
    out.push_back(scratch[static_cast<std::size_t>(c)].data());
  }
  // With 1 s at 48 kHz and blocks of 512, this is ceil(93.75) = 94 full blocks. These blocks are
  // not added to processedSeconds_.
  const auto blocks = static_cast<int>(std::ceil(kStopSeconds * input_.sampleRate / blockSize_));
  for (int b = 0; b < blocks; ++b) {
    if (plugin_.Process(const_cast<float* const*>(in.data()), out.data(), channels, blockSize_, {.playing = false}) !=
        vst3::kResultOk)
      throw SessionError("the plug-in failed to process a block");
  }
}

AudioData RenderSession::Render(const ProgressFn& progress) {
  AudioData output;
  output.sampleRate = input_.sampleRate;
  output.channels.assign(input_.channels.size(), std::vector<float>(input_.Frames()));
  // Plays with the transport stopped, so the plug-in applies the cuts it has learned rather than
  // learning from this pass.
  PlayOnce(false, &output, "rendering", progress);
  return output;
}

std::vector<uint8_t> RenderSession::State() {
  auto state = plugin_.SaveState();
  // Throws rather than returning an empty state, so a caller never writes a blank state file.
  if (!state) throw SessionError("the plug-in did not save its state");
  return *state;
}

}  // namespace vardel::host
