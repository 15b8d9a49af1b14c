// The stored page decodes to exactly the document the build wrote to <build>/editor/page.html.
#include "editor/editor_page.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Decodes standard base64 the way the editor loads its page: from the first character, stopping at
// the first character outside the alphabet or once `limit` bytes are written.
std::vector<std::uint8_t> DecodeBase64(const char* text, std::size_t limit) {
  std::array<int, 256> value{};
  value.fill(-1);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) value[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);

  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char* p = text; value[static_cast<unsigned char>(*p)] >= 0 && bytes.size() < limit; ++p) {
    bits = (bits << 6) | static_cast<std::uint32_t>(value[static_cast<unsigned char>(*p)]);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EditorPage, DecodesToTheBuiltDocument) {
  const std::vector<std::uint8_t> built = ReadFile(VARDEL_EDITOR_PAGE_HTML);
  ASSERT_FALSE(built.empty()) << "cannot read " << VARDEL_EDITOR_PAGE_HTML;

  const std::vector<std::uint8_t> decoded = DecodeBase64(vardel::EditorPage, vardel::kEditorPageSize);
  EXPECT_EQ(decoded.size(), vardel::kEditorPageSize);
  EXPECT_EQ(built.size(), vardel::kEditorPageSize);
  EXPECT_TRUE(decoded == built) << "the stored page differs from " << VARDEL_EDITOR_PAGE_HTML;
}

TEST(EditorPage, TextIsUnpaddedBase64OfTheWholePage) {
  const std::string text(vardel::EditorPage);
  EXPECT_EQ(text.size(), vardel::kEditorPageTextLength);
  EXPECT_EQ(text.size(), (vardel::kEditorPageSize * 4 + 2) / 3);  // every bit of the page, no padding
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"), std::string::npos);

  // Decoding without the size limit runs to the terminating zero and gives no extra byte.
  EXPECT_EQ(DecodeBase64(vardel::EditorPage, SIZE_MAX).size(), vardel::kEditorPageSize);
}

// MSVC takes no string literal above 64 KB, adjacent pieces joined, so the text is stored as the
// codes of an array. A page written back into literals would still build with GCC and clang.
TEST(EditorPage, GeneratedSourceHoldsTheTextOutsideStringLiterals) {
  const std::vector<std::uint8_t> source = ReadFile(VARDEL_EDITOR_PAGE_SOURCE);
  ASSERT_FALSE(source.empty()) << "cannot read " << VARDEL_EDITOR_PAGE_SOURCE;

  std::size_t quoted = 0;  // characters inside double quotes: the generated file has no escapes
  bool inLiteral = false;
  for (const std::uint8_t c : source) {
    if (c == '"') inLiteral = !inLiteral;
    else if (inLiteral) ++quoted;
  }
  EXPECT_LT(quoted, std::size_t{1024}) << "the page is written as string literals in " << VARDEL_EDITOR_PAGE_SOURCE;
}

TEST(EditorPage, DocumentStartsWithItsDoctypeAndEndsWithTheHtmlElement) {
  const std::vector<std::uint8_t> decoded = DecodeBase64(vardel::EditorPage, vardel::kEditorPageSize);
  const std::string page(decoded.begin(), decoded.end());
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"", 0), 0u);
  EXPECT_TRUE(page.ends_with("</html>\n"));
}

}  // namespace
