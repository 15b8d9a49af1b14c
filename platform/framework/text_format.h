#pragma once
// printf-style formatting that does not follow the process's locale. Hosts may set a numeric
// locale with a decimal comma, which would turn "SPVFD(0, 0.500000)" into a call with three
// arguments; every number written into a script, a document or a file goes through here (or
// through the JSON library, which is locale-independent) and always uses a decimal point.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vardel {

class FormatArg {
public:
  enum class Kind { kSigned, kUnsigned, kDouble, kText };

  FormatArg(int value) noexcept : kind_(Kind::kSigned), signed_(value) {}
  FormatArg(long value) noexcept : kind_(Kind::kSigned), signed_(value) {}
  FormatArg(unsigned long value) noexcept : kind_(Kind::kUnsigned), unsigned_(value) {}
  FormatArg(double value) noexcept : kind_(Kind::kDouble), double_(value) {}
  FormatArg(std::string_view text) noexcept : kind_(Kind::kText), text_(text) {}
  FormatArg(const char* text) noexcept : kind_(Kind::kText), text_(text) {}
  FormatArg(const std::string& text) noexcept : kind_(Kind::kText), text_(text) {}

  Kind kind() const noexcept { return kind_; }
  std::int64_t signedValue() const noexcept { return signed_; }
  std::uint64_t unsignedValue() const noexcept { return unsigned_; }
  double doubleValue() const noexcept { return double_; }
  std::string_view text() const noexcept { return text_; }

private:
  Kind kind_;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  double double_ = 0.0;
  std::string_view text_;
};

// Appends `format` to `out` with each directive replaced by the next argument, as printf does in
// the "C" locale: %i and %d (signed), %lu (unsigned), %f (fixed, six decimals), %s (text), %%.
// At most `limit` characters are appended; longer output is cut there. A directive whose argument
// is missing or of another kind writes nothing (formats are constants of this program, so that
// is a programming error the tests catch).
void AppendFormatted(std::string& out, std::size_t limit, std::string_view format,
                     std::initializer_list<FormatArg> args);

// The same into a new string.
std::string Formatted(std::size_t limit, std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace vardel
