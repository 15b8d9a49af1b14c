#pragma once
// A plug-in with a recording web view attached, in a sandboxed settings folder: tests post page
// messages the way the page does and read back the scripts the plug-in ran in the page.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/base64.h"
#include "platform/webview/recording_web_view.h"
#include "plugin/vardel_orvanthe.h"
#include "settings_sandbox.h"

namespace vardel::test {

// A tagged message the plug-in sent in "SAMFD(tag, size, "base64")" or "SCMFD(ctrl, tag, size, ...)".
struct PageCall {
  std::string function;
  std::int32_t ctrlTag = 0;
  std::int32_t msgTag = 0;
  std::int64_t size = 0;
  std::string text;  // the decoded data
};

inline std::string Base64Of(std::string_view text) {
  return Base64Encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Reads "SAMFD(tag, size, "text")" or "SCMFD(ctrl, tag, size, "text")"; nullopt for anything else.
// (Scanned by hand: std::regex recurses once per character and overflows on a frame's text.)
inline std::optional<PageCall> ParsePageCall(const std::string& script) {
  PageCall call;
  std::size_t numbers = 0;
  if (script.starts_with("SAMFD(")) {
    call.function = "SAMFD";
    numbers = 2;
  } else if (script.starts_with("SCMFD(")) {
    call.function = "SCMFD";
    numbers = 3;
  } else {
    return std::nullopt;
  }
  std::vector<long long> values;
  std::size_t at = 6;
  for (std::size_t i = 0; i < numbers; ++i) {
    const std::size_t comma = script.find(", ", at);
    if (comma == std::string::npos) return std::nullopt;
    try {
      values.push_back(std::stoll(script.substr(at, comma - at)));
    } catch (...) {
      return std::nullopt;
    }
    at = comma + 2;
  }
  if (script.size() < at + 3 || script[at] != '"' || !script.ends_with("\")")) return std::nullopt;
  const std::string encoded = script.substr(at + 1, script.size() - at - 3);
  if (encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") != std::string::npos)
    return std::nullopt;
  if (numbers == 2) {
    call.msgTag = static_cast<std::int32_t>(values[0]);
    call.size = values[1];
  } else {
    call.ctrlTag = static_cast<std::int32_t>(values[0]);
    call.msgTag = static_cast<std::int32_t>(values[1]);
    call.size = values[2];
  }
  std::vector<std::uint8_t> bytes(Base64DecodeBufferSize(encoded.size()));
  bytes.resize(Base64Decode(encoded, bytes));
  call.text.assign(bytes.begin(), bytes.end());
  return call;
}

class PageSession {
public:
  PageSession() : PageSession([] { return NewPluginInstance(InstanceInfo{}); }) {}
  // Around an instance that make builds once the sandbox exists (another deliverable's, say).
  explicit PageSession(const std::function<std::unique_ptr<VardelOrvanthe>()>& make) : plugin(make()) {
    plugin->AttachWebView(&view);
  }

  // What the page's SAMFUI(msgTag, -1, text) posts.
  void PostTagged(std::int32_t msgTag, std::string_view text) {
    view.PostMessage(R"({"msg":"SAMFUI","msgTag":)" + std::to_string(msgTag) + R"(,"ctrlTag":-1,"data":")" +
                     Base64Of(text) + "\"}");
  }

  // The tagged messages sent since the last call, in order.
  std::vector<PageCall> TakeTaggedMessages(std::int32_t msgTag) {
    std::vector<PageCall> calls;
    for (const std::string& script : view.Scripts()) {
      const auto call = ParsePageCall(script);
      if (call && call->msgTag == msgTag) calls.push_back(*call);
    }
    view.ClearScripts();
    return calls;
  }

  SettingsSandbox sandbox;  // first: the plug-in reads its preferences while it is constructed
  webview::RecordingWebView view;
  std::unique_ptr<VardelOrvanthe> plugin;
};

}  // namespace vardel::test
