/*
 * Tests building and reading FXP program files. BuildFxpChunkFile writes a big-endian header:
 * magic, total size, form, format version, plug-in id, version, parameter count and a 28-byte
 * name. After that come a size for the rest, an 8-byte chunk header and the state. ReadFxpFile
 * checks the id and parameter count against its arguments. It returns the form, the name, and the
 * state offset or normalised values, or nothing when it refuses the file.
 */
#include "platform/framework/fxp_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

namespace vardel {
namespace {

constexpr std::uint32_t kId = 0x67435579;  // 'gCUy'

// Bytes copies text into a byte vector. Text extracts size bytes starting at offset.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)};
}

TEST(FxpFile, ChunkFileLaysOutEveryField) {
  // A state chunk: 32-bit length L = 2 and its text.
  const auto state = Bytes(std::string("\x02\x00\x00\x00{}", 6));
  // The description gives the plug-in id, the version, 6 parameters and the program name.
  const auto file = BuildFxpChunkFile({kId, FxpPluginVersion(0x10102), 6, "Drums Kick"}, state);
  const std::size_t L = 2;
  // That is 72 header bytes plus L: the 6-byte state is its 4-byte length and L bytes of text,
  // which makes 74.
  ASSERT_EQ(file.size(), 72 + L);
  EXPECT_EQ(Text(file, 0, 4), "CcnK");
  EXPECT_EQ(Text(file, 4, 4), std::string("\0\0\0\x4a", 4));  // 74: the whole file
  EXPECT_EQ(Text(file, 8, 4), "FPCh");
  EXPECT_EQ(Text(file, 12, 4), std::string("\0\0\0\1", 4));
  EXPECT_EQ(Text(file, 16, 4), "gCUy");
  // FxpPluginVersion reads the hex digits of 0x10102 as decimal 10102, which is stored as 0x2776.
  EXPECT_EQ(Text(file, 20, 4), std::string("\0\0\x27\x76", 4));  // 10102
  EXPECT_EQ(Text(file, 24, 4), std::string("\0\0\0\6", 4));
  // The name is zero-padded to fill its 28-byte field.
  EXPECT_EQ(Text(file, 28, 28), std::string("Drums Kick") + std::string(18, '\0'));
  EXPECT_EQ(Text(file, 56, 4), std::string("\0\0\0\x0e", 4));  // 12 + L
  // An 8-byte chunk header comes before the state, which starts at 68.
  EXPECT_EQ(Text(file, 60, 8), std::string("tffp\0\0\1\0", 8));
  EXPECT_EQ(Text(file, 68, 6), Text(state, 0, 6));
  EXPECT_EQ(FxpPluginVersion(0x10101), 10101);
}

TEST(FxpFile, ProgramNamesKeepAtMost27Bytes) {
  const std::string longName(40, 'n');
  const auto file = BuildFxpChunkFile({kId, 10102, 6, longName}, {});
  // 27 characters and a NUL keep the name terminated inside the field.
  EXPECT_EQ(Text(file, 28, 28), std::string(27, 'n') + '\0');
  const auto read = ReadFxpFile(file, kId, 6);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->programName, std::string(27, 'n'));
}

TEST(FxpFile, ReadsBothChunkLayoutsAndTheParameterForm) {
  const auto state = Bytes(std::string("\x02\x00\x00\x00{}", 6));
  auto withHeader = BuildFxpChunkFile({kId, 10102, 6, "Vox"}, state);
  auto read = ReadFxpFile(withHeader, kId, 6);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->form, FxpFileContent::Form::kChunk);
  // 68 is 60 plus the 8-byte chunk header.
  EXPECT_EQ(read->stateOffset, 68u);
  EXPECT_EQ(read->programName, "Vox");

  auto withoutHeader = withHeader;
  // With bytes 60 to 68 removed, the state follows the size field directly, and the reader finds
  // it at 60.
  withoutHeader.erase(withoutHeader.begin() + 60, withoutHeader.begin() + 68);
  read = ReadFxpFile(withoutHeader, kId, 6);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->stateOffset, 60u);

  // A full 28-byte name has no NUL; it ends at the field's end.
  std::vector<std::uint8_t> params = withHeader;
  // The file is cut to the 56-byte header and the form is switched to FxCk. In that form the
  // values follow as floats, one per parameter.
  params.resize(56);
  std::memcpy(params.data() + 8, "FxCk", 4);
  std::memset(params.data() + 28, 'p', 28);
  for (float v : {0.5f, 1.0f, 0.0f, 1.0f, 0.25f, 0.75f}) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    // Most significant byte first, matching the header's big-endian fields.
    for (int shift = 24; shift >= 0; shift -= 8) params.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  read = ReadFxpFile(params, kId, 6);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->form, FxpFileContent::Form::kParams);
  EXPECT_EQ(read->programName, std::string(28, 'p'));
  EXPECT_EQ(read->normalisedValues, (std::vector<float>{0.5f, 1.0f, 0.0f, 1.0f, 0.25f, 0.75f}));
}

TEST(FxpFile, RefusesFilesItCannotTrust) {
  const auto good = BuildFxpChunkFile({kId, 10102, 6, "Vox"}, Bytes(std::string("\x02\x00\x00\x00{}", 6)));
  auto with = [&](std::size_t offset, std::string_view bytes) {
    auto f = good;
    std::memcpy(f.data() + offset, bytes.data(), bytes.size());
    return f;
  };
  auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
  auto paramsForm = with(8, "FxCk");
  // This leaves 5 floats where 6 parameters need 6.
  paramsForm.resize(56 + 4 * 5);  // one float short
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  };
  const Case cases[] = {
      {"empty", {}},
      {"15 bytes", cut(15)},
      {"19 bytes (no whole id)", cut(19)},
      {"header cut before the chunk", cut(59)},
      {"magic", with(0, "CcnX")},
      {"format version 2", with(12, std::string("\0\0\0\2", 4))},
      {"another plug-in", with(16, "abcd")},
      {"unknown form", with(8, "FBCh")},
      {"parameter form without every value", paramsForm},
  };
  for (const Case& c : cases) EXPECT_FALSE(ReadFxpFile(c.file, kId, 6)) << c.what;
  // 60 bytes end right after the size field, so the header is whole, while cut(59) is refused.
  EXPECT_TRUE(ReadFxpFile(cut(60), kId, 6)) << "a chunk that is empty is the state reader's business";
}

}  // namespace
}  // namespace vardel
