#pragma once
// The objects a VST3 host hands to a plug-in: the host application (its name), byte streams for
// state, the parameter changes that travel with a block, and an attribute list for the
// channel-context information. They live as long as their owner; reference counts are kept for
// the plug-in's calls but never free them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/vst3/vst3_abi.h"

namespace vardel::host {

class HostApplication {
public:
  explicit HostApplication(std::string name);
  v3_funknown** AsUnknown() { return reinterpret_cast<v3_funknown**>(&face_); }

private:
  struct Face {
    const void* vtbl;
    HostApplication* owner;
  } face_;
  std::string name_;
  friend struct HostApplicationCalls;
};

// A growable in-memory stream. maxTransfer > 0 makes every read and write move at most that
// many bytes, the way some hosts' streams behave.
class MemoryStream {
public:
  explicit MemoryStream(std::vector<uint8_t> bytes = {}, int32_t maxTransfer = 0);
  v3_bstream** AsStream() { return reinterpret_cast<v3_bstream**>(&face_); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
  struct Face {
    const void* vtbl;
    MemoryStream* owner;
  } face_;
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
  int32_t maxTransfer_;
  friend struct MemoryStreamCalls;
};

// Parameter changes for one block, with fixed capacity so that filling them never allocates.
class ParameterChanges {
public:
  static constexpr int kMaxQueues = 32;
  static constexpr int kMaxPoints = 64;

  ParameterChanges();
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;

  // Adds a point to the parameter's queue (made on first use); false when full.
  bool Add(v3_param_id id, int32_t sampleOffset, double value) noexcept;
  void Clear() noexcept { queueCount_ = 0; }
  bool Empty() const noexcept { return queueCount_ == 0; }
  // The last value given for id, if any.
  std::optional<double> Last(v3_param_id id) const noexcept;
  v3_param_changes** AsChanges() { return reinterpret_cast<v3_param_changes**>(&face_); }

  struct Queue {
    const void* vtbl;
    ParameterChanges* owner;
    v3_param_id id = 0;
    int32_t count = 0;
    std::array<int32_t, kMaxPoints> offsets{};
    std::array<double, kMaxPoints> values{};
  };

private:
  struct Face {
    const void* vtbl;
    ParameterChanges* owner;
  } face_;
  std::array<Queue, kMaxQueues> queues_;
  int32_t queueCount_ = 0;
  friend struct ParameterChangesCalls;
};

// String attributes for the channel-context listener.
class AttributeList {
public:
  AttributeList();
  void SetString(const std::string& key, const std::string& utf8);
  v3_attribute_list** AsList() { return reinterpret_cast<v3_attribute_list**>(&face_); }

private:
  struct Face {
    const void* vtbl;
    AttributeList* owner;
  } face_;
  std::map<std::string, std::vector<int16_t>> strings_;
  friend struct AttributeListCalls;
};

}  // namespace vardel::host
