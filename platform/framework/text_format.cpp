/*
 * Formats printf-style directives with std::to_chars, which ignores the locale. AppendFormatted
 * walks the format and hands each directive and the next argument to AppendArg. The result builds
 * up in a scratch string, and only at the end is it appended to the caller's string, cut at the
 * limit. Formatted wraps this to return a new string.
 */
#include "platform/framework/text_format.h"

#include <algorithm>
#include <charconv>

namespace vardel {
namespace {

// Writes one converted argument; returns false when it does not match the directive.
bool AppendArg(std::string& piece, char conversion, const FormatArg& arg) {
  char buffer[400];  // %f of the largest double needs 309 digits, a sign, a point and six decimals
  std::to_chars_result result{};
  switch (conversion) {
    case 'i':
    case 'd':
      if (arg.kind() != FormatArg::Kind::kSigned) return false;
      result = std::to_chars(buffer, buffer + sizeof buffer, arg.signedValue());
      break;
    case 'u':
      if (arg.kind() != FormatArg::Kind::kUnsigned) return false;
      result = std::to_chars(buffer, buffer + sizeof buffer, arg.unsignedValue());
      break;
    case 'f':
      if (arg.kind() != FormatArg::Kind::kDouble) return false;
      result = std::to_chars(buffer, buffer + sizeof buffer, arg.doubleValue(), std::chars_format::fixed, 6);
      break;
    case 's':
      if (arg.kind() != FormatArg::Kind::kText) return false;
      piece += arg.text();
      return true;
    default:
      return false;
  }
  // to_chars fails only when the buffer is too small; the directive then writes nothing.
  if (result.ec != std::errc{}) return false;
  piece.append(buffer, result.ptr);
  return true;
}

}  // namespace

void AppendFormatted(std::string& out, std::size_t limit, std::string_view format,
                     std::initializer_list<FormatArg> args) {
  std::string piece;
  // The reserve is only a starting size; longer output still grows the string.
  piece.reserve(format.size() + 16 * args.size());
  const FormatArg* next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A lone '%' at the very end is copied as an ordinary character.
    if (c != '%' || i + 1 == format.size()) {
      piece += c;
      continue;
    }
    char conversion = format[++i];
    if (conversion == '%') {
      piece += '%';
      continue;
    }
    // 'l' is skipped as a length modifier so that %lu reaches 'u'; a format ending in "%l" leaves
    // 'l', which AppendArg rejects.
    if (conversion == 'l' && i + 1 < format.size()) conversion = format[++i];
    // The argument is used up even when AppendArg rejects it, so one bad directive does not shift
    // later arguments; extra arguments are ignored.
    if (next != args.end()) AppendArg(piece, conversion, *next++);
  }
  // The cut applies to the whole result and can split a number: with limit 5, "abcdefg" appends
  // "abcde".
  out.append(piece, 0, std::min(limit, piece.size()));
}

std::string Formatted(std::size_t limit, std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  AppendFormatted(out, limit, format, args);
  return out;
}

}  // namespace vardel
