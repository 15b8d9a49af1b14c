/*
 * Fills an AaxComponent from one setup record: the stem formats and side-chain flag are copied as
 * they are, MIDI and transport nodes are added only when the record asks for them, meter IDs and
 * up to kAaxMaxAuxOutputStems aux outputs are copied, and a list of property ID and value pairs
 * follows. BuildAaxComponent talks to no host, so its result can be inspected on its own.
 * DescribeAaxComponent only hands that result to the descriptor's AddComponent and returns its
 * answer.
 */
#include "platform/aax/describe_component.h"

#include <algorithm>
#include <string>

namespace vardel::aax {

namespace {

// Every node needs a name; a record with a null name pointer gets an empty one rather than a crash.
std::string NameOrEmpty(const char* name) { return name ? std::string(name) : std::string(); }

// Adds the base node plus `additional` more, numbered from 2: with name "MIDI In" and additional 2
// the nodes are "MIDI In", "MIDI In 2" and "MIDI In 3". A zero or negative count adds only the
// base node, and every node shares the kind and mask.
void AddNumberedNodes(AaxComponent& component, AaxNodeKind kind, const char* name, std::uint32_t mask,
                      std::int32_t additional) {
  const std::string base = NameOrEmpty(name);
  component.nodes.push_back({kind, base, mask});
  for (std::int32_t i = 1; i <= additional; ++i) {
    component.nodes.push_back({kind, base + " " + std::to_string(i + 1), mask});
  }
}

}  // namespace

AaxComponent BuildAaxComponent(const AaxSetupRecord& record) {
  AaxComponent component;
  component.audioInput = record.mInputStemFormat;
  component.audioOutput = record.mOutputStemFormat;
  component.sideChainInput = record.mWantsSideChain;

  // Nodes come in the order of these checks (global MIDI, input, output, transport); a record that
  // needs none of them leaves nodes empty.
  if (record.mNeedsGlobalMIDI) {
    component.nodes.push_back({AaxNodeKind::kGlobalMidi, NameOrEmpty(record.mGlobalMIDINodeName),
                               record.mGlobalMIDIEventMask});
  }
  if (record.mNeedsInputMIDI) {
    AddNumberedNodes(component, AaxNodeKind::kInputMidi, record.mInputMIDINodeName,
                     record.mInputMIDIChannelMask, record.mNumAdditionalInputMIDINodes);
  }
  if (record.mNeedsOutputMIDI) {
    AddNumberedNodes(component, AaxNodeKind::kOutputMidi, record.mOutputMIDINodeName,
                     record.mOutputMIDIChannelMask, record.mNumAdditionalOutputMIDINodes);
  }
  if (record.mNeedsTransport) {
    component.nodes.push_back(
        {AaxNodeKind::kTransport, NameOrEmpty(record.mTransportMIDINodeName), 0xffff});
  }

  // Meters are copied only when the ID array is present; a count of 0 or below copies none.
  if (record.mMeterIDs) {
    for (std::int32_t i = 0; i < record.mNumMeters; ++i) component.meters.push_back(record.mMeterIDs[i]);
  }
  // The record holds 32 aux slots; a larger count must not read past them.
  const std::int32_t auxCount = std::clamp(record.mNumAuxOutputStems, 0, kAaxMaxAuxOutputStems);
  for (std::int32_t i = 0; i < auxCount; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    component.auxOutputs.push_back(
        {NameOrEmpty(record.mAuxOutputStemNames[slot]), record.mAuxOutputStemFormats[slot]});
  }

  // Properties are appended in this fixed order; the optional ones are left out entirely rather
  // than added with a none value.
  auto add = [&component](AaxPropertyId id, std::int64_t value) { component.properties.push_back({id, value}); };
  add(AaxPropertyId::kManufacturerId, record.mManufacturerID);
  add(AaxPropertyId::kProductId, record.mProductID);
  add(AaxPropertyId::kNativeTypeId, record.mPluginID);
  if (record.mAudioSuiteID != kAaxTypeIdNone) add(AaxPropertyId::kAudioSuiteTypeId, record.mAudioSuiteID);
  add(AaxPropertyId::kInputStemFormat, record.mInputStemFormat);
  add(AaxPropertyId::kOutputStemFormat, record.mOutputStemFormat);
  if (record.mHybridInputStemFormat != kAaxStemFormatNone) {
    add(AaxPropertyId::kHybridInputStemFormat, record.mHybridInputStemFormat);
  }
  if (record.mHybridOutputStemFormat != kAaxStemFormatNone) {
    add(AaxPropertyId::kHybridOutputStemFormat, record.mHybridOutputStemFormat);
  }
  // The side-chain is always described as mono; the record carries no format for it.
  if (record.mWantsSideChain) add(AaxPropertyId::kSideChainStemFormat, kAaxStemFormatMono);
  add(AaxPropertyId::kCanBypass, record.mCanBypass ? 1 : 0);
  add(AaxPropertyId::kLatencyContribution, record.mLatency);
  if (record.mUseHostGeneratedGUI) add(AaxPropertyId::kUsesHostGeneratedGui, 1);
  // This property is added, with 1, only when multi-mono is not allowed.
  if (!record.mCanRunMultiMono) add(AaxPropertyId::kMultiMonoNotSupported, 1);
  return component;
}

AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor& descriptor, const AaxSetupRecord& record) {
  return descriptor.AddComponent(BuildAaxComponent(record));
}

}  // namespace vardel::aax
