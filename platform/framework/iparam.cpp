/*
 * Implements IParam: every initialiser ends in InitCommon, which sets range, step, flags,
 * precision and shape before it constrains and stores the default. The normalised conversions wrap
 * the owned shape with NaN guards and clamping, and display conversion tries the display-text
 * table before locale-independent number formatting or parsing.
 */
#include "platform/framework/iparam.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vardel {

namespace {

// Counts multiplications by ten until the step is whole within a relative tolerance: 0.1 gives 1,
// 0.25 gives 2, 1 or 0 gives 0, and anything needing over five decimals gives 6.
std::int32_t PrecisionOfStep(double step) noexcept {
  double scaled = std::fabs(step);
  for (std::int32_t decimals = 0; decimals < 6; ++decimals, scaled *= 10.0) {
    if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, scaled)) return decimals;
  }
  return 6;
}

std::string_view Trim(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// The linear shape lets conversions run even before any initialiser.
IParam::IParam() : shape_(std::make_unique<ShapeLinear>()) {}
IParam::~IParam() = default;

void IParam::InitCommon(EParamType type, std::string_view name, double defaultValue, double min, double max,
                        double step, std::string_view label, std::uint32_t flags, std::string_view group,
                        const IParamShape& shape) {
  type_ = type;
  name_ = name;
  label_ = label;
  group_ = group;
  min_ = min;
  // The range is at least one step wide: an enumeration with one text gets 0..0 raised to 0..1.
  max_ = std::max(max, min + step);
  step_ = step;
  flags_ = flags;
  precision_ = PrecisionOfStep(step);
  shape_ = shape.Clone();
  texts_.clear();
  // Constrain reads range, step and flags, so the default is constrained only after they are set.
  default_ = Constrain(defaultValue);
  SetToDefault();
}

void IParam::InitBool(std::string_view name, bool defaultValue, std::string_view label, std::uint32_t flags,
                      std::string_view group, std::string_view offText, std::string_view onText) {
  InitCommon(kTypeBool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group,
             ShapeLinear());
  SetDisplayText(0.0, offText);
  SetDisplayText(1.0, onText);
}

void IParam::InitEnum(std::string_view name, int defaultValue, std::initializer_list<std::string_view> texts,
                      std::uint32_t flags, std::string_view group) {
  const double last = texts.size() > 0 ? static_cast<double>(texts.size() - 1) : 0.0;
  InitCommon(kTypeEnum, name, defaultValue, 0.0, last, 1.0, "", flags | kFlagStepped, group, ShapeLinear());
  double value = 0.0;
  for (std::string_view text : texts) SetDisplayText(value++, text);
}

void IParam::InitInt(std::string_view name, int defaultValue, int min, int max, std::string_view label,
                     std::uint32_t flags, std::string_view group) {
  InitCommon(kTypeInt, name, defaultValue, min, max, 1.0, label, flags | kFlagStepped, group, ShapeLinear());
}

void IParam::InitDouble(std::string_view name, double defaultValue, double min, double max, double step,
                        std::string_view label, std::uint32_t flags, std::string_view group,
                        const IParamShape& shape) {
  InitCommon(kTypeDouble, name, defaultValue, min, max, step, label, flags, group, shape);
}

void IParam::InitPercentage(std::string_view name, double defaultValue, double min, double max, std::uint32_t flags,
                            std::string_view group) {
  // Step 1 sets zero display decimals, but without kFlagStepped the value itself stays continuous.
  InitDouble(name, defaultValue, min, max, 1.0, "%", flags, group, ShapeLinear());
}

void IParam::InitFrequency(std::string_view name, double defaultValue, double min, double max, double step,
                           std::uint32_t flags, std::string_view group) {
  InitDouble(name, defaultValue, min, max, step, "Hz", flags, group, ShapeExp());
}

double IParam::Constrain(double plain) const noexcept {
  if (std::isnan(plain)) return min_;
  // std::round rounds halves away from zero, which is the stepping rule hosts and files rely on.
  if (GetStepped() && step_ > 0.0) plain = std::round(plain / step_) * step_;
  // With step 0.5, 1.25 gives 2.5 steps, rounds to 3 and becomes 1.5 before the range limit.
  return std::clamp(plain, min_, max_);
}

double IParam::ToNormalized(double plain) const noexcept {
  const double normalized = shape_->ToNormalized(Constrain(plain), min_, max_);
  if (std::isnan(normalized)) return 0.0;
  return std::clamp(normalized, 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const noexcept {
  // A NaN input maps as 0, the bottom of the range.
  if (std::isnan(normalized)) normalized = 0.0;
  return Constrain(shape_->FromNormalized(std::clamp(normalized, 0.0, 1.0), min_, max_));
}

void IParam::SetDisplayText(double value, std::string_view text) {
  texts_.push_back(DisplayText{value, std::string(text)});
}

const char* IParam::GetDisplayText(double plain) const noexcept {
  if (!std::isfinite(plain)) return nullptr;
  // Entries are matched on the truncated value, so 2.9 finds the text for 2 and -0.5 finds the
  // text for 0.
  const double truncated = std::trunc(plain);
  for (const DisplayText& entry : texts_) {
    if (entry.value == truncated) return entry.text.c_str();
  }
  return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(std::int32_t idx, double* value) const noexcept {
  if (idx < 0 || idx >= NDisplayTexts()) return nullptr;
  const DisplayText& entry = texts_[static_cast<std::size_t>(idx)];
  if (value) *value = entry.value;
  return entry.text.c_str();
}

std::string IParam::GetDisplay(double plain) const {
  if (const char* text = GetDisplayText(plain)) return text;
  double shown = plain;
  // Truncating first keeps 2.7 shown as "2", where fixed formatting with no decimals would round
  // it to "3".
  if (precision_ == 0) shown = std::trunc(shown);
  shown += 0.0;  // no "-0"
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, shown, std::chars_format::fixed, precision_);
  // Returns an empty string when the number does not fit the 64-byte buffer in fixed notation.
  if (result.ec != std::errc()) return {};
  return std::string(buffer, result.ptr);
}

std::optional<double> IParam::ParseDisplay(std::string_view text) const {
  text = Trim(text);
  // Display texts are compared exactly after trimming, case included, before any number is tried.
  for (const DisplayText& entry : texts_) {
    if (entry.text == text) return entry.value;
  }
  // std::from_chars takes no leading plus sign, so it is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only text without a leading number fails: trailing characters are ignored, so "12 Hz" gives
  // 12, unconstrained.
  if (result.ec != std::errc() || result.ptr == text.data()) return std::nullopt;
  return value;
}

}  // namespace vardel
