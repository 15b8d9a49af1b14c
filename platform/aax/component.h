#pragma once
// One processing component as the describe step hands it to an effect descriptor: its ports,
// its nodes and its properties. A host builds one processing instance per component.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/aax/four_char_code.h"
#include "platform/aax/stem_format.h"

namespace vardel::aax {

enum class AaxNodeKind { kGlobalMidi, kInputMidi, kOutputMidi, kTransport };

struct AaxNode {
  AaxNodeKind kind;
  std::string name;
  std::uint32_t mask;  // MIDI channel mask or event mask

  bool operator==(const AaxNode&) const = default;
};

struct AaxAuxOutput {
  std::string name;
  AAX_EStemFormat format;

  bool operator==(const AaxAuxOutput&) const = default;
};

enum class AaxPropertyId {
  kManufacturerId,
  kProductId,
  kNativeTypeId,
  kAudioSuiteTypeId,
  kInputStemFormat,
  kOutputStemFormat,
  kHybridInputStemFormat,
  kHybridOutputStemFormat,
  kSideChainStemFormat,
  kCanBypass,
  kLatencyContribution,
  kUsesHostGeneratedGui,
  kMultiMonoNotSupported,
};

struct AaxProperty {
  AaxPropertyId id;
  std::int64_t value;

  bool operator==(const AaxProperty&) const = default;
};

struct AaxComponent {
  AAX_EStemFormat audioInput = kAaxStemFormatNone;
  AAX_EStemFormat audioOutput = kAaxStemFormatNone;
  bool sideChainInput = false;
  std::vector<AaxNode> nodes;
  std::vector<AaxAuxOutput> auxOutputs;
  std::vector<AAX_CTypeID> meters;
  std::vector<AaxProperty> properties;  // in the order they were added

  // The value of a property, or nullopt when the component does not carry it.
  std::optional<std::int64_t> Property(AaxPropertyId id) const;
};

}  // namespace vardel::aax
