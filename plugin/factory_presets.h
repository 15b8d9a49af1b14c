#pragma once
// The thirteen factory presets. Their slots hold raw parameter blocks (six doubles), which the state
// reader takes through its fallback.

#include <array>
#include <cstdint>
#include <string_view>

namespace vardel {

class PluginBase;

struct FactoryPreset {
  std::string_view name;
  double effectAmount;
  std::int32_t delta;
  std::int32_t bypass;
  std::int32_t learnMode;
  double lowerLimit;
  double upperLimit;
};

// In slot order (slots 1 to 13). The fractional amounts are whole sixteenths, exact as doubles.
inline constexpr std::array<FactoryPreset, 13> FactoryPresetTable{{
    {"Bass Guitar", 80, 0, 0, 1, 50, 3000},
    {"Distorted Guitar", 40.3125, 0, 0, 1, 80, 10000},
    {"Drums Bus", 49.6875, 0, 0, 1, 20, 20000},
    {"Drums Kick", 80.3125, 0, 0, 0, 40, 4000},
    {"Drums Overheads", 80, 0, 0, 0, 100, 15000},
    {"Drums Room", 50, 0, 0, 0, 40, 15000},
    {"Drums Snare", 100, 0, 0, 0, 200, 10000},
    {"Drums Tom", 80.3125, 0, 0, 1, 40, 6000},
    {"Guitars Bus", 40.3125, 0, 0, 1, 100, 6000},
    {"Master Full Band", 30, 0, 0, 1, 20, 20000},
    {"Synth & Keyboards", 40, 0, 0, 1, 20, 20000},
    {"Vocal Bus", 50, 0, 0, 1, 200, 10000},
    {"Vocals", 69.6875, 0, 0, 1, 200, 10000},
}};

// Fills the next free slots with the table, in order.
void MakeFactoryPresets(PluginBase& plugin);

}  // namespace vardel
