#pragma once
// The fixed record through which a plug-in describes itself to the framework and, through the
// format wrappers, to hosts. Fields stand in the order hosts' wrappers are used to reading them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// A four-character code: first character in the most significant byte ('gCUy' is 0x67435579).
constexpr std::int32_t FourCharCode(const char (&code)[5]) noexcept {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

enum class PluginKind : std::int32_t { kEffect = 0, kInstrument = 1, kMidiEffect = 2 };

struct PluginConfig {
  std::int32_t paramCount = 0;
  std::int32_t presetCount = 0;
  std::string channelLayouts;  // e.g. "1-1 2-2": space-separated "inputs-outputs" pairs
  std::string pluginName;
  std::string productName;
  std::string makerName;
  std::int32_t version = 0;  // major << 16 | minor << 8 | patch
  std::int32_t uniqueId = 0;  // four-character code
  std::int32_t makerId = 0;   // four-character code
  std::int32_t latency = 0;   // samples
  bool takesMidiInput = false;
  bool sendsMidiOutput = false;
  bool midiPolyphonicExpression = false;
  bool stateChunks = false;  // state and preset files carry the plug-in's own chunk
  PluginKind pluginKind = PluginKind::kEffect;
  bool hasEditor = false;
  std::int32_t editorWidth = 0;
  std::int32_t editorHeight = 0;
  std::int32_t minWidth = 0;
  std::int32_t maxWidth = 0;
  std::int32_t minHeight = 0;
  std::int32_t maxHeight = 0;
  bool hostMayResize = false;
  std::int32_t idleTimerPeriodMs = 50;  // how often the wrapper ticks the UI thread's idle timer
  // Windows hosts open the editor at its size times the display scale; when the web view is ready
  // the size is divided back by a recorded scale (see WebViewEditorDelegate::SetDisplayScale).
  bool dividesEditorSizeByDisplayScale = true;
  std::string bundleId;    // macOS only; empty elsewhere
  std::string appGroupId;  // macOS only; empty elsewhere
};

// "2.5.13" for 0x2050D: the major version above bit 16, then a byte each for minor and patch.
std::string VersionText(std::int32_t version);

struct ChannelLayout {
  std::int32_t inputs = 0;
  std::int32_t outputs = 0;
};

// "1-1 2-2" -> {{1, 1}, {2, 2}}. Malformed pairs are skipped.
std::vector<ChannelLayout> ParseChannelLayouts(std::string_view layouts);

}  // namespace vardel
