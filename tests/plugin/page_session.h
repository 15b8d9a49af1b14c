#pragma once
// A plug-in with a recording web view attached, in a sandboxed settings folder: tests post page
// messages the way the page does and read back the scripts the plug-in ran in the page.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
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

inline std::optional<PageCall> ParsePageCall(const std::string& script) {
  static const std::regex samfd(R"re(^SAMFD\((-?\d+), (\d+), "([A-Za-z0-9+/=]*)"\)$)re");
  static const std::regex scmfd(R"re(^SCMFD\((-?\d+), (-?\d+), (\d+), "([A-Za-z0-9+/=]*)"\)$)re");
  std::smatch m;
  PageCall call;
  std::string encoded;
  if (std::regex_match(script, m, samfd)) {
    call = {"SAMFD", 0, std::stoi(m[1]), std::stoll(m[2]), {}};
    encoded = m[3];
  } else if (std::regex_match(script, m, scmfd)) {
    call = {"SCMFD", std::stoi(m[1]), std::stoi(m[2]), std::stoll(m[3]), {}};
    encoded = m[4];
  } else {
    return std::nullopt;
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
