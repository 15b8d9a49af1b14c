#pragma once
// The ".fxp" preset file as the framework writes and reads user presets. The header is
// big-endian; in the chunk form ("FPCh") the chunk holds the framework header ('pfft' and version
// 0x10000, little-endian) and then the plug-in's own state bytes.
//
//   0 "CcnK" | 4 byte size (whole file) | 8 "FPCh" or "FxCk" | 12 format version 1 |
//  16 plug-in id | 20 plug-in version | 24 parameter count | 28 program name, 28 bytes |
//  FPCh: 56 chunk size | 60 'pfft' | 64 0x10000 | 68 state     FxCk: 56 one float per parameter

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

inline constexpr std::size_t kFxpProgramNameSize = 28;
inline constexpr std::size_t kFxpChunkOffset = 60;
inline constexpr std::size_t kFxpFrameworkHeaderSize = 8;
inline constexpr std::size_t kFxpParamsOffset = 56;

struct FxpChunkFileHeader {
  std::uint32_t pluginId = 0;       // four-character code, first character most significant
  std::int32_t pluginVersion = 0;   // major * 10000 + minor * 100 + patch
  std::int32_t paramCount = 0;
  std::string_view programName;     // at most 27 bytes are kept
};

// The whole chunk-form file around `state`.
std::vector<std::uint8_t> BuildFxpChunkFile(const FxpChunkFileHeader& header, std::span<const std::uint8_t> state);

// What a preset file holds, once its header has been accepted.
struct FxpFileContent {
  enum class Form { kChunk, kParams };
  Form form = Form::kChunk;
  std::string programName;            // up to the first NUL, at most 28 bytes
  std::size_t stateOffset = 0;        // chunk form: where the plug-in's state starts (68, or 60 without 'pfft')
  std::vector<float> normalisedValues;  // parameter form: one value per parameter
};

// Reads a preset file for the plug-in `pluginId` with `paramCount` parameters. No value (refused)
// unless the file starts with "CcnK", has format version 1, the plug-in's id and a known form, and
// holds its whole header (and, in the parameter form, every parameter's value).
std::optional<FxpFileContent> ReadFxpFile(std::span<const std::uint8_t> file, std::uint32_t pluginId, int paramCount);

// major * 10000 + minor * 100 + patch of a version packed as 0xMMMMmmpp.
std::int32_t FxpPluginVersion(std::int32_t packedVersion) noexcept;

}  // namespace vardel
