/*
 * Encodes and decodes lines of the view protocol and splits an incoming byte stream into whole
 * lines. EncodeViewLine escapes the payload so that its only raw line feed is the last byte.
 * ViewLineReader cuts the stream at line feeds and drops oversized lines. DecodeViewLine splits a
 * line at its first space and undoes the escapes, rejecting anything malformed.
 */
#include "platform/webview/view_protocol.h"

namespace vardel::webview {

std::string EncodeViewLine(std::string_view verb, std::string_view payload) {
  std::string line;
  // Room for the verb, a space, the line feed and about one escape per 64 payload bytes; more
  // escapes simply grow the string.
  line.reserve(verb.size() + payload.size() + payload.size() / 64 + 2);
  line.append(verb);
  // An empty payload leaves out the space, so ("ready", "") encodes as "ready\n" and decodes back
  // with an empty payload.
  if (!payload.empty()) {
    line.push_back(' ');
    for (const char c : payload) {
      switch (c) {
        case '\\': line.append("\\\\"); break;
        case '\n': line.append("\\n"); break;
        case '\r': line.append("\\r"); break;
        default: line.push_back(c);
      }
    }
  }
  line.push_back('\n');
  return line;
}

std::optional<ViewLine> DecodeViewLine(std::string_view line) {
  // Only the first space separates: "size 800 600" gives verb "size" and payload "800 600"; with
  // no space, substr takes the whole line as the verb.
  const std::size_t space = line.find(' ');
  ViewLine decoded;
  decoded.verb = std::string(line.substr(0, space));
  if (decoded.verb.empty()) return std::nullopt;
  for (const char c : decoded.verb) {
    // Verbs are lowercase ASCII letters only, so "Hello" or "hello2" makes the whole line damaged.
    if (!(c >= 'a' && c <= 'z')) return std::nullopt;
  }
  if (space == std::string_view::npos) return decoded;
  const std::string_view escaped = line.substr(space + 1);
  decoded.payload.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '\r') return std::nullopt;  // raw line ends never occur inside a payload
    if (c != '\\') {
      decoded.payload.push_back(c);
      continue;
    }
    // A backslash as the last byte has nothing to escape and makes the line damaged.
    if (++i == escaped.size()) return std::nullopt;
    switch (escaped[i]) {
      case '\\': decoded.payload.push_back('\\'); break;
      case 'n': decoded.payload.push_back('\n'); break;
      case 'r': decoded.payload.push_back('\r'); break;
      default: return std::nullopt;
    }
  }
  return decoded;
}

void ViewLineReader::Append(std::string_view bytes) { buffer_.append(bytes); }

std::optional<std::string> ViewLineReader::NextLine() {
  for (;;) {
    // scanned_ resumes the search after the bytes already searched, so each Append rescans only
    // new data.
    const std::size_t end = buffer_.find('\n', scanned_);
    if (end == std::string::npos) {
      // Example with a limit of 4: "abcdefg" without a line feed is counted once and cleared; a
      // later "xy\nok\n" discards "xy" as that line's tail and returns "ok".
      if (buffer_.size() > maxLineBytes_) {
        // Too long to be ours: forget it and skip to its end.
        if (!skipping_) ++dropped_;
        skipping_ = true;
        buffer_.clear();
      }
      scanned_ = buffer_.size();
      return std::nullopt;
    }
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    scanned_ = 0;
    if (skipping_) {
      skipping_ = false;
      continue;
    }
    // A line whose line feed arrived in the same Append can exceed the limit without ever tripping
    // the check above.
    if (line.size() > maxLineBytes_) {
      ++dropped_;
      continue;
    }
    return line;
  }
}

}  // namespace vardel::webview
