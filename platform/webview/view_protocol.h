#pragma once
// The line protocol between the plug-in and its editor view program (a web view in a process of
// its own). Each line is a verb, optionally a space and a payload, and a line feed. Payloads are
// text with three escapes (backslash, line feed, carriage return), so a whole HTML document or a
// page message travels as one line.
//
// Plug-in to view:  hello <version> | size <width> <height> | load <html> | script <javascript>
//                   | visible <1|0>
// View to plug-in:  hello <version> | ready | loaded | failed <reason> | message <json>
//
// Both sides open with hello; a side that reads another version closes the connection. A line
// that does not decode (unknown escape, no verb) is ignored, so one damaged line never stalls
// the editor.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::webview {

inline constexpr int kViewProtocolVersion = 1;

struct ViewLine {
  std::string verb;
  std::string payload;
};

// One line, line feed included.
std::string EncodeViewLine(std::string_view verb, std::string_view payload = {});
// A line without its line feed; nullopt when it is damaged.
std::optional<ViewLine> DecodeViewLine(std::string_view line);

// Gathers bytes as they arrive and hands out whole lines. A line longer than maxLineBytes is
// dropped up to its end (counted as damaged), so a runaway peer cannot exhaust memory.
class ViewLineReader {
public:
  explicit ViewLineReader(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

  void Append(std::string_view bytes);
  // The next whole line (without its line feed), or nullopt when none is complete yet.
  std::optional<std::string> NextLine();
  std::size_t DroppedLineCount() const noexcept { return dropped_; }

private:
  std::size_t maxLineBytes_;
  std::string buffer_;
  std::size_t scanned_ = 0;
  bool skipping_ = false;
  std::size_t dropped_ = 0;
};

}  // namespace vardel::webview
