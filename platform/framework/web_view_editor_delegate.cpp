/*
 * Connects a plug-in to its web-view editor page. Senders format a JavaScript call with the
 * locale-independent formatter and hand it to the attached view, with byte payloads in Base64.
 * HandlePageMessage parses the JSON the page posts and checks every field before calling into the
 * plug-in base. The view reports to this delegate through the listener set in AttachWebView. A
 * completed load describes every parameter to the page before HandleEditorOpened runs.
 */
#include "platform/framework/web_view_editor_delegate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/framework/base64.h"

namespace vardel {
namespace {

using Json = nlohmann::json;

// A JSON number as a whole number, a fractional value truncated toward zero. Anything else, and
// any value outside the 32-bit range (which a cast could not represent), is no number.
std::optional<int> WholeNumber(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(v);
  }
  if (it->is_number_integer()) {
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
  }
  const double v = std::trunc(it->get<double>());
  // The test is negated so that NaN, which fails every comparison, also gives no number; before
  // it, truncation turns 3.9 into 3 and -3.9 into -3.
  if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())) return std::nullopt;
  return static_cast<int>(v);
}

// The bytes a sender was handed; none for a negative size or a null pointer.
std::span<const std::uint8_t> DataBytes(std::int32_t dataSize, const void* data) {
  // A zero size also gives an empty span, so the payload encodes to empty text.
  if (dataSize <= 0 || data == nullptr) return {};
  return {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(dataSize)};
}

std::optional<double> Number(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

WebViewEditorDelegate::WebViewEditorDelegate(const PluginConfig& config, const InstanceInfo& info)
    : PluginBase(config, info) {}

// Detaching clears the listener, so the view cannot report into a destroyed delegate.
WebViewEditorDelegate::~WebViewEditorDelegate() { DetachWebView(); }

void WebViewEditorDelegate::AttachWebView(webview::WebView* view) {
  // Reattaching the same view returns before DetachWebView could clear its listener.
  if (webView_ == view) return;
  // The old view stops reporting here before the new one starts.
  DetachWebView();
  webView_ = view;
  if (webView_) webView_->SetListener(this);
}

void WebViewEditorDelegate::DetachWebView() {
  if (webView_) webView_->SetListener(nullptr);
  webView_ = nullptr;
}

void WebViewEditorDelegate::LoadHtml(std::string_view html) {
  if (webView_) webView_->LoadHtml(html);
}

void WebViewEditorDelegate::SendScript(std::string_view format, std::initializer_list<FormatArg> args, bool droppable) {
  if (!webView_) return;
  // Text beyond kMaxScriptLength characters is cut off.
  const std::string script = Formatted(kMaxScriptLength, format, args);
  if (droppable) webView_->EvaluateDroppableJavaScript(script);
  else webView_->EvaluateJavaScript(script);
}

void WebViewEditorDelegate::SendParamValueToPage(std::int32_t paramIdx, bool valueIsNormalised, double value) {
  double normalised = value;
  if (!valueIsNormalised) {
    const IParam* param = GetParam(paramIdx);
    if (!param) return;
    // An index with no parameter sends nothing; a normalised value goes out unchanged, so index 2
    // with 0.5 sends SPVFD(2, 0.500000).
    normalised = param->ToNormalized(value);
  }
  SendScript("SPVFD(%i, %f)", {paramIdx, normalised});
}

void WebViewEditorDelegate::SendControlValueToPage(std::int32_t ctrlTag, double normalized) {
  SendScript("SCVFD(%i, %f)", {ctrlTag, normalized});
}

void WebViewEditorDelegate::SendControlMessageToPage(std::int32_t ctrlTag, std::int32_t msgTag, std::int32_t dataSize,
                                                     const void* data) {
  if (!webView_) return;
  const auto bytes = DataBytes(dataSize, data);
  const std::string text = Base64Encode(bytes);
  // The third script argument is the size Base64BufferSize reports for the raw byte count, not the
  // length of the encoded text.
  const auto bufferSize = Base64BufferSize(static_cast<std::int64_t>(bytes.size()));
  // The size is cast to long to match the signed %i directive; an argument of another kind would
  // write nothing there.
  SendScript("SCMFD(%i, %i, %i, \"%s\")", {ctrlTag, msgTag, static_cast<long>(bufferSize), text});
}

void WebViewEditorDelegate::SendArbitraryMessageToPage(std::int32_t msgTag, std::int32_t dataSize, const void* data) {
  SendMessageScript(msgTag, dataSize, data, false);
}

void WebViewEditorDelegate::SendDroppableMessageToPage(std::int32_t msgTag, std::int32_t dataSize, const void* data) {
  SendMessageScript(msgTag, dataSize, data, true);
}

void WebViewEditorDelegate::SendMessageScript(std::int32_t msgTag, std::int32_t dataSize, const void* data,
                                              bool droppable) {
  if (!webView_) return;
  const auto bytes = DataBytes(dataSize, data);
  const std::string text = Base64Encode(bytes);
  const auto bufferSize = Base64BufferSize(static_cast<std::int64_t>(bytes.size()));
  // Cast to unsigned long, because %lu accepts only an unsigned argument.
  SendScript("SAMFD(%i, %lu, \"%s\")", {msgTag, static_cast<unsigned long>(bufferSize), text}, droppable);
}

void WebViewEditorDelegate::SendMidiMessageToPage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  // Each byte is widened to int so it prints as a decimal number through %i.
  SendScript("SMMFD(%i, %i, %i)", {int{status}, int{data1}, int{data2}});
}

void WebViewEditorDelegate::HandlePageMessage(std::string_view text) {
  // Parsing without exceptions keeps bad text from throwing out of OnPageMessage.
  const Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) return;  // also what a parse error gives (a discarded value)
  const auto kind = message.find("msg");
  if (kind == message.end() || !kind->is_string()) return;
  const auto& word = kind->get_ref<const std::string&>();

  if (word == "SPVFUI") {
    const auto paramIdx = WholeNumber(message, "paramIdx");
    const auto value = Number(message, "value");
    if (!paramIdx || !value) return;
    // The index must name an existing parameter; the value is passed on as received.
    if (*paramIdx < 0 || *paramIdx >= NParams()) return;
    SetParameterValueFromEditor(*paramIdx, *value);
  } else if (word == "BPCFUI" || word == "EPCFUI") {
    const auto paramIdx = WholeNumber(message, "paramIdx");
    if (!paramIdx || *paramIdx < 0 || *paramIdx >= NParams()) return;
    if (word == "BPCFUI") BeginInformHostOfParamChange(*paramIdx);
    else EndInformHostOfParamChange(*paramIdx);
  } else if (word == "SAMFUI") {
    const auto data = message.find("data");
    if (data == message.end() || !data->is_string()) return;
    const auto msgTag = WholeNumber(message, "msgTag");
    const auto ctrlTag = WholeNumber(message, "ctrlTag");
    if (!msgTag || !ctrlTag) return;
    const auto& encoded = data->get_ref<const std::string&>();
    const std::size_t size = Base64DecodeBufferSize(encoded.size());
    // This limit keeps size + 1 and the int cast below in range.
    if (size >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
    // The size handed on excludes the trailing zero, which lets a receiver read the data as text.
    std::vector<std::uint8_t> decoded(size + 1, 0);  // one more zero byte ends the text
    Base64Decode(encoded, std::span(decoded).first(size));
    HandleEditorMessage(*msgTag, *ctrlTag, static_cast<int>(size), decoded.data());
  } else if (word == "SMMFUI") {
    const auto status = WholeNumber(message, "statusByte");
    const auto data1 = WholeNumber(message, "dataByte1");
    const auto data2 = WholeNumber(message, "dataByte2");
    if (!status || !data1 || !data2) return;
    // Values outside 0-255 keep only their low eight bits, so 300 arrives as 44.
    SendMidiMessageFromEditor(static_cast<std::uint8_t>(*status), static_cast<std::uint8_t>(*data1),
                              static_cast<std::uint8_t>(*data2));
  }
}

void WebViewEditorDelegate::HandleWebViewReady() {
  // A 900 by 600 size at scale 1.5 becomes 600 by 400, with fractions truncated; a scale of 1 or
  // below leaves the size alone.
  if (GetConfig().dividesEditorSizeByDisplayScale && displayScale_ > 1.0f) {
    SetEditorSize(static_cast<std::int32_t>(static_cast<float>(GetEditorWidth()) / displayScale_),
                  static_cast<std::int32_t>(static_cast<float>(GetEditorHeight()) / displayScale_));
  }
  // The hook runs only after the size correction, so it sees the final size.
  RunPageLoadHook();
}

void WebViewEditorDelegate::HandlePageLoaded() {
  // Each description goes out as a control message whose control tag is the parameter index and
  // whose message tag is kParamDescriptionMsgTag.
  for (std::int32_t i = 0; i < NParams(); ++i) {
    std::string description;
    WriteParamDescription(*GetParam(i), i, description);
    SendControlMessageToPage(i, kParamDescriptionMsgTag, static_cast<std::int32_t>(description.size()),
                             description.data());
  }
  HandleEditorOpened();
}

void WebViewEditorDelegate::WriteParamDescription(const IParam& param, std::int32_t index, std::string& text) {
  const auto piece = [&text](std::string_view format, std::initializer_list<FormatArg> args) {
    AppendFormatted(text, kMaxDescriptionPieceLength, format, args);
  };
  // Builds one JSON object such as {"id":3, "name":"Gain", "type":"float", "min":0.000000, ...};
  // every number is written with a decimal point.
  piece("{", {});
  piece("\"id\":%i, ", {index});
  piece("\"name\":\"%s\", ", {param.GetName()});
  switch (param.Type()) {
    case IParam::kTypeBool: piece("\"type\":\"%s\", ", {"bool"}); break;
    case IParam::kTypeInt: piece("\"type\":\"%s\", ", {"int"}); break;
    case IParam::kTypeEnum: piece("\"type\":\"%s\", ", {"enum"}); break;
    case IParam::kTypeDouble: piece("\"type\":\"%s\", ", {"float"}); break;
    // A parameter of no type gets no type field at all.
    case IParam::kTypeNone: break;
  }
  piece("\"min\":%f, ", {param.GetMin()});
  piece("\"max\":%f, ", {param.GetMax()});
  piece("\"default\":%f, ", {param.GetDefault()});
  piece("\"step\":%f, ", {param.GetStep()});
  piece("\"rate\":\"control\",", {});
  piece("\"displayType\":%i,", {param.GetShape().DisplayType()});
  const char* displayText = param.GetDisplayText(param.Value());
  // If the parameter shows text for its current value, the label is written empty; otherwise
  // GetLabel supplies it.
  const bool shownAsText = displayText != nullptr && displayText[0] != '\0';
  piece("\"label\":\"%s\"", {shownAsText ? std::string_view() : std::string_view(param.GetLabel())});
  piece("}", {});
}

void WebViewEditorDelegate::ResizeEditorFromPage(std::int32_t width, std::int32_t height) {
  const PluginConfig& config = GetConfig();
  // std::max keeps the upper bound at or above the lower one, as std::clamp requires; with
  // minWidth 300 and maxWidth 0, every width becomes 300.
  width = std::clamp(width, config.minWidth, std::max(config.minWidth, config.maxWidth));
  height = std::clamp(height, config.minHeight, std::max(config.minHeight, config.maxHeight));
  SetEditorSize(width, height);
  // The clamped size is stored first, then the host, if there is one, is asked for the same
  // values.
  if (HostCallbacks* host = GetHostCallbacks()) host->ResizeEditorView(width, height);
}

}  // namespace vardel
