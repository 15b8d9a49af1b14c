#pragma once
// Loads the probe bundle once per test program and reads the probe's state text back.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/hosted_plugin.h"
#include "host/vst3_module.h"

namespace vardel::vst3::test {

inline host::Vst3Module& ProbeModule() {
  static host::Vst3Module module(VARDEL_PROBE_BUNDLE);
  return module;
}

// The probe's state fields ("p0" parameter values, "o0" last host-change offsets, "playing",
// "host", "track", "blocks", "largest", "connected", "restored", "rate").
inline std::map<std::string, std::string> ProbeFields(host::HostedPlugin& plugin) {
  std::map<std::string, std::string> fields;
  const auto bytes = plugin.SaveState();
  if (!bytes || bytes->size() < 8) return fields;
  const std::string text(bytes->begin() + 4, bytes->end() - 4);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t eq = text.find('=', at);
    const std::size_t end = text.find(';', at);
    if (eq == std::string::npos || end == std::string::npos) break;
    fields[text.substr(at, eq - at)] = text.substr(eq + 1, end - eq - 1);
    at = end + 1;
  }
  return fields;
}

struct StereoBuffers {
  explicit StereoBuffers(int frames, double value = 0.0)
      : left(static_cast<std::size_t>(frames), static_cast<float>(value)),
        right(static_cast<std::size_t>(frames), static_cast<float>(value)) {}
  std::vector<float> left, right;
  float* ptrs[2] = {left.data(), right.data()};
};

}  // namespace vardel::vst3::test
