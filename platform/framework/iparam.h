#pragma once
// One plug-in parameter: its description (kind, name, label, range, step, default, shape, display
// texts) and its current plain value. The description is written once, by an initialiser, while
// the plug-in is constructed; afterwards only the value changes. The value is a std::atomic<double>
// so the audio thread, the UI thread and host threads may read and replace it concurrently and
// always see a whole value (relaxed order: nothing else is published through it).
//
// Every value that enters is first stepped (stepped parameters move to the nearest multiple of the
// step, halves away from zero) and then limited to [min, max], so out-of-range values are never
// stored.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/param_shape.h"

namespace vardel {

class IParam {
public:
  enum EParamType : std::int32_t { kTypeNone = 0, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };
  enum EFlags : std::uint32_t {
    kFlagsNone = 0,
    kFlagCannotAutomate = 1u << 0,
    kFlagStepped = 1u << 1,
  };

  IParam();
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // ---- Initialisers (constructor thread only) ----
  // Boolean: range 0..1, step 1, stepped, linear, texts 0 = offText, 1 = onText.
  void InitBool(std::string_view name, bool defaultValue, std::string_view label = "",
                std::uint32_t flags = kFlagsNone, std::string_view group = "",
                std::string_view offText = "off", std::string_view onText = "on");
  // Enumeration: range 0..texts-1, step 1, stepped, linear, empty label, text i for value i.
  void InitEnum(std::string_view name, int defaultValue, std::initializer_list<std::string_view> texts,
                std::uint32_t flags = kFlagsNone, std::string_view group = "");
  // Whole numbers: step 1, stepped, linear.
  void InitInt(std::string_view name, int defaultValue, int min, int max, std::string_view label = "",
               std::uint32_t flags = kFlagsNone, std::string_view group = "");
  // Double: stepped only when the flags say so.
  void InitDouble(std::string_view name, double defaultValue, double min, double max, double step,
                  std::string_view label = "", std::uint32_t flags = kFlagsNone, std::string_view group = "",
                  const IParamShape& shape = ShapeLinear());
  // Percentage: double, label "%", step 1, not stepped, linear.
  void InitPercentage(std::string_view name, double defaultValue = 0.0, double min = 0.0, double max = 100.0,
                      std::uint32_t flags = kFlagsNone, std::string_view group = "");
  // Frequency: double, label "Hz", the given step, not stepped, exponential.
  void InitFrequency(std::string_view name, double defaultValue = 1000.0, double min = 0.1, double max = 10000.0,
                     double step = 0.1, std::uint32_t flags = kFlagsNone, std::string_view group = "");

  // ---- Value (any thread) ----
  double Value() const noexcept { return value_.load(std::memory_order_relaxed); }
  bool Bool() const noexcept { return Value() >= 0.5; }
  int Int() const noexcept { return static_cast<int>(Value()); }
  // Steps, limits and stores a plain value.
  void Set(double plain) noexcept { value_.store(Constrain(plain), std::memory_order_relaxed); }
  // Maps n through the shape, steps, limits and stores.
  void SetNormalized(double normalized) noexcept { Set(FromNormalized(normalized)); }
  double GetNormalized() const noexcept { return ToNormalized(Value()); }
  void SetToDefault() noexcept { Set(default_); }

  // ---- Conversions ----
  // Stepping (stepped parameters only) then limiting. NaN becomes the minimum.
  double Constrain(double plain) const noexcept;
  // Constrain, shape, then limit to [0, 1].
  double ToNormalized(double plain) const noexcept;
  // Shape (n limited to [0, 1] first), then Constrain.
  double FromNormalized(double normalized) const noexcept;

  // ---- Description ----
  EParamType Type() const noexcept { return type_; }
  const std::string& GetName() const noexcept { return name_; }
  const std::string& GetLabel() const noexcept { return label_; }
  const std::string& GetGroup() const noexcept { return group_; }
  double GetMin() const noexcept { return min_; }
  double GetMax() const noexcept { return max_; }
  double GetStep() const noexcept { return step_; }
  double GetDefault() const noexcept { return default_; }
  double GetDefaultNormalized() const noexcept { return ToNormalized(default_); }
  std::uint32_t GetFlags() const noexcept { return flags_; }
  bool GetStepped() const noexcept { return (flags_ & kFlagStepped) != 0; }
  bool GetCanAutomate() const noexcept { return (flags_ & kFlagCannotAutomate) == 0; }
  const IParamShape& GetShape() const noexcept { return *shape_; }
  // Decimals shown: derived from the step (0 for a whole step, 1 for 0.1, ...).
  std::int32_t GetDisplayPrecision() const noexcept { return precision_; }

  // ---- Display texts ----
  void SetDisplayText(double value, std::string_view text);
  std::int32_t NDisplayTexts() const noexcept { return static_cast<std::int32_t>(texts_.size()); }
  // The text for a plain value truncated toward zero, or nullptr.
  const char* GetDisplayText(double plain) const noexcept;
  const char* GetDisplayTextAtIdx(std::int32_t idx, double* value = nullptr) const noexcept;
  // What a host shows: the display text when there is one, else the number with the precision's
  // decimals (whole numbers truncated toward zero). Independent of the process locale.
  std::string GetDisplay(double plain) const;
  std::string GetDisplay() const { return GetDisplay(Value()); }
  // Host text input back to a plain value: a display text, else a number (locale independent).
  // nullopt when the text is neither.
  std::optional<double> ParseDisplay(std::string_view text) const;

private:
  struct DisplayText {
    double value;
    std::string text;
  };

  void InitCommon(EParamType type, std::string_view name, double defaultValue, double min, double max,
                  double step, std::string_view label, std::uint32_t flags, std::string_view group,
                  const IParamShape& shape);

  EParamType type_ = kTypeNone;
  std::string name_;
  std::string label_;
  std::string group_;
  double min_ = 0.0;
  double max_ = 1.0;
  double step_ = 1.0;
  double default_ = 0.0;
  std::uint32_t flags_ = kFlagsNone;
  std::int32_t precision_ = 0;
  std::unique_ptr<IParamShape> shape_;
  std::vector<DisplayText> texts_;
  std::atomic<double> value_{0.0};
};

}  // namespace vardel
