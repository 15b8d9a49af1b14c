#pragma once
// The framework's channel-configuration text, for instance "1-1 2-2": configurations separated
// by spaces, each "inputs-outputs", each side a list of buses separated by '.', each bus its
// channel count. "1-1 2-2" is mono to mono or stereo to stereo; "2.1-2" would add a mono
// side-chain bus to a stereo effect. A side of "0" has no bus at all.

#include <optional>
#include <string_view>
#include <vector>

namespace vardel::aax {

struct ChannelIoConfig {
  std::vector<int> inputBusChannels;   // channel count of each input bus, main bus first
  std::vector<int> outputBusChannels;  // channel count of each output bus, main bus first
};

struct ChannelIoLayout {
  std::vector<ChannelIoConfig> configs;
  int maxInputBuses = 0;  // the largest number of input buses in one configuration
};

// nullopt for text that is not a well-formed configuration list (empty, a missing '-', a bus
// that is not a decimal count, a count above 64): the description must not guess at layouts.
std::optional<ChannelIoLayout> ParseChannelIo(std::string_view text);

}  // namespace vardel::aax
