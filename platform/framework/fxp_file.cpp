/*
 * Writes chunk-form .fxp preset files and parses both the chunk and the parameter form. Building
 * appends each field in the header's big-endian layout, with the framework magic and version
 * little-endian ahead of the state. Reading checks the leading tag, format version and plug-in id,
 * then the form tag and its size, and only then reads the name, which both accepted forms keep
 * inside the file.
 */
#include "platform/framework/fxp_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vardel {
namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift <= 24; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutBytes(std::vector<std::uint8_t>& out, const void* bytes, std::size_t size) {
  if (size == 0) return;
  const std::size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, bytes, size);
}

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { PutBytes(out, tag, 4); }

std::uint32_t BigEndianAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
         (std::uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
}

bool TagAt(std::span<const std::uint8_t> bytes, std::size_t offset, const char (&tag)[5]) {
  return bytes.size() >= offset + 4 && std::memcmp(bytes.data() + offset, tag, 4) == 0;
}

constexpr std::uint32_t kFrameworkMagic = 0x70666674;  // 'pfft'
constexpr std::uint32_t kFrameworkVersion = 0x10000;

}  // namespace

// Packed 0x010203 gives 1 * 10000 + 2 * 100 + 3 = 10203.
std::int32_t FxpPluginVersion(std::int32_t packed) noexcept {
  return ((packed >> 16) & 0xFFFF) * 10000 + ((packed >> 8) & 0xFF) * 100 + (packed & 0xFF);
}

std::vector<std::uint8_t> BuildFxpChunkFile(const FxpChunkFileHeader& header, std::span<const std::uint8_t> state) {
  const std::size_t chunkSize = kFxpFrameworkHeaderSize + state.size();
  std::vector<std::uint8_t> file;
  file.reserve(kFxpChunkOffset + chunkSize);
  PutTag(file, "CcnK");
  // The size field counts the whole file: the 60 header bytes plus the chunk.
  PutBigEndian(file, static_cast<std::uint32_t>(kFxpChunkOffset + chunkSize));
  PutTag(file, "FPCh");
  PutBigEndian(file, 1);
  PutBigEndian(file, header.pluginId);
  PutBigEndian(file, static_cast<std::uint32_t>(header.pluginVersion));
  PutBigEndian(file, static_cast<std::uint32_t>(header.paramCount));
  const std::size_t nameLength = std::min(header.programName.size(), kFxpProgramNameSize - 1);
  PutBytes(file, header.programName.data(), nameLength);
  // The name is cut to 27 bytes and zero-padded to 28, so at least one NUL always ends it.
  file.resize(file.size() + kFxpProgramNameSize - nameLength, 0);
  // The chunk size includes the 8-byte framework header as well as the state.
  PutBigEndian(file, static_cast<std::uint32_t>(chunkSize));
  PutLittleEndian(file, kFrameworkMagic);
  PutLittleEndian(file, kFrameworkVersion);
  PutBytes(file, state.data(), state.size());
  return file;
}

std::optional<FxpFileContent> ReadFxpFile(std::span<const std::uint8_t> file, std::uint32_t pluginId, int paramCount) {
  // Twenty bytes cover the id word read at offset 16; the size, plug-in version and count fields
  // are not compared.
  if (file.size() < 20 || !TagAt(file, 0, "CcnK") || BigEndianAt(file, 12) != 1 || BigEndianAt(file, 16) != pluginId)
    return std::nullopt;

  FxpFileContent content;
  if (TagAt(file, 8, "FPCh")) {
    if (file.size() < kFxpChunkOffset) return std::nullopt;
    content.form = FxpFileContent::Form::kChunk;
    // Without the magic the state is taken to begin right at offset 60.
    const bool hasFrameworkHeader = file.size() >= kFxpChunkOffset + 4 && TagAt(file, kFxpChunkOffset, "tffp");
    content.stateOffset = hasFrameworkHeader ? kFxpChunkOffset + kFxpFrameworkHeaderSize : kFxpChunkOffset;
  } else if (TagAt(file, 8, "FxCk")) {
    const std::size_t count = paramCount > 0 ? static_cast<std::size_t>(paramCount) : 0;
    // With paramCount at most zero the test still demands the 56 bytes through the end of the
    // name.
    if (file.size() < kFxpParamsOffset + 4 * count) return std::nullopt;
    content.form = FxpFileContent::Form::kParams;
    for (std::size_t i = 0; i < count; ++i)
      content.normalisedValues.push_back(std::bit_cast<float>(BigEndianAt(file, kFxpParamsOffset + 4 * i)));
  } else {
    return std::nullopt;
  }

  // Both accepted forms hold at least 56 bytes, so the 28 name bytes read here lie inside the
  // file.
  const auto* name = reinterpret_cast<const char*>(file.data() + 28);
  content.programName.assign(name, ::strnlen(name, kFxpProgramNameSize));
  return content;
}

}  // namespace vardel
