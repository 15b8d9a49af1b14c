/*
 * Tests how a setup record becomes an AAX component description: stem formats become audio ports,
 * wanted flags become MIDI and transport nodes, and optional fields add meters, aux outputs and
 * properties. BuildAaxComponent returns the description as a value. DescribeAaxComponent hands it
 * to a descriptor and returns the descriptor's result, which the recording collection lets a test
 * force.
 */
#include "platform/aax/describe_component.h"

#include <gtest/gtest.h>

#include "platform/aax/recording_collection.h"

namespace vardel::aax {
namespace {

TEST(DescribeComponent, DefaultRecordHasAudioPortsOnlyAndNoAudioSuiteId) {
  AaxSetupRecord record;
  record.mInputStemFormat = kAaxStemFormatMono;
  record.mOutputStemFormat = kAaxStemFormatStereo;
  const AaxComponent component = BuildAaxComponent(record);

  EXPECT_EQ(component.audioInput, kAaxStemFormatMono);
  EXPECT_EQ(component.audioOutput, kAaxStemFormatStereo);
  EXPECT_TRUE(component.nodes.empty());
  EXPECT_TRUE(component.meters.empty());
  EXPECT_TRUE(component.auxOutputs.empty());
  EXPECT_FALSE(component.sideChainInput);
  // With nothing else set, the property list holds the ids as none, bypass allowed and zero
  // latency, in this order, and no AudioSuite id property appears.
  const std::vector<AaxProperty> expected = {
      {AaxPropertyId::kManufacturerId, kAaxTypeIdNone},
      {AaxPropertyId::kProductId, kAaxTypeIdNone},
      {AaxPropertyId::kNativeTypeId, kAaxTypeIdNone},
      {AaxPropertyId::kInputStemFormat, kAaxStemFormatMono},
      {AaxPropertyId::kOutputStemFormat, kAaxStemFormatStereo},
      {AaxPropertyId::kCanBypass, 1},
      {AaxPropertyId::kLatencyContribution, 0},
  };
  EXPECT_EQ(component.properties, expected);
}

TEST(DescribeComponent, NodesFollowTheirWantedFlags) {
  AaxSetupRecord record;
  record.mNeedsGlobalMIDI = true;
  record.mNeedsInputMIDI = true;
  record.mInputMIDINodeName = "In";
  record.mNumAdditionalInputMIDINodes = 2;
  record.mNeedsOutputMIDI = true;
  record.mOutputMIDINodeName = "Out";
  record.mNeedsTransport = true;
  // Additional input MIDI nodes take the base name plus a number starting at 2, so two extra nodes
  // give "In 2" and "In 3". Input MIDI nodes carry mask 0x0001 while the others carry 0xffff.
  const std::vector<AaxNode> expected = {
      {AaxNodeKind::kGlobalMidi, "GlobalMIDI", 0xffff}, {AaxNodeKind::kInputMidi, "In", 0x0001},
      {AaxNodeKind::kInputMidi, "In 2", 0x0001},        {AaxNodeKind::kInputMidi, "In 3", 0x0001},
      {AaxNodeKind::kOutputMidi, "Out", 0xffff},        {AaxNodeKind::kTransport, "Transport", 0xffff},
  };
  EXPECT_EQ(BuildAaxComponent(record).nodes, expected);
}

TEST(DescribeComponent, OptionalPortsAndProperties) {
  const AAX_CTypeID meterIds[] = {FourCharCode("mtr1"), FourCharCode("mtr2")};
  AaxSetupRecord record;
  record.mAudioSuiteID = FourCharCode("IEA1");
  record.mWantsSideChain = true;
  record.mNumMeters = 2;
  record.mMeterIDs = meterIds;
  record.mNumAuxOutputStems = 1;
  record.mAuxOutputStemNames[0] = "Aux";
  record.mHybridOutputStemFormat = kAaxStemFormatStereo;
  record.mLatency = 64;
  record.mCanBypass = false;
  record.mUseHostGeneratedGUI = true;
  record.mCanRunMultiMono = false;
  const AaxComponent component = BuildAaxComponent(record);

  EXPECT_TRUE(component.sideChainInput);
  EXPECT_EQ(component.meters, (std::vector<AAX_CTypeID>{meterIds[0], meterIds[1]}));
  // The aux stem's format was never set, so it comes out mono.
  EXPECT_EQ(component.auxOutputs, (std::vector<AaxAuxOutput>{{"Aux", kAaxStemFormatMono}}));
  EXPECT_EQ(component.Property(AaxPropertyId::kAudioSuiteTypeId), FourCharCode("IEA1"));
  EXPECT_EQ(component.Property(AaxPropertyId::kSideChainStemFormat), kAaxStemFormatMono);
  EXPECT_EQ(component.Property(AaxPropertyId::kHybridOutputStemFormat), kAaxStemFormatStereo);
  // A property whose field was left unset is absent, so looking it up comes back empty.
  EXPECT_FALSE(component.Property(AaxPropertyId::kHybridInputStemFormat));
  EXPECT_EQ(component.Property(AaxPropertyId::kLatencyContribution), 64);
  EXPECT_EQ(component.Property(AaxPropertyId::kCanBypass), 0);
  EXPECT_EQ(component.Property(AaxPropertyId::kUsesHostGeneratedGui), 1);
  // mCanRunMultiMono set to false is reported inverted, as the not-supported property set to 1.
  EXPECT_EQ(component.Property(AaxPropertyId::kMultiMonoNotSupported), 1);
}

// Counts and pointers come from code outside the describe step; they must never make it read
// past the record's arrays or through a null pointer.
TEST(DescribeComponent, OutOfRangeCountsAndNullPointersAreContained) {
  AaxSetupRecord record;
  record.mNumAuxOutputStems = 1000;
  record.mNumMeters = 5;  // with no meter IDs
  record.mTransportMIDINodeName = nullptr;
  record.mNeedsTransport = true;
  AaxComponent component = BuildAaxComponent(record);
  // An aux count of 1000 is clamped to the record's array size, and the slots without a name give
  // empty names.
  EXPECT_EQ(component.auxOutputs.size(), static_cast<std::size_t>(kAaxMaxAuxOutputStems));
  EXPECT_EQ(component.auxOutputs.front().name, "");
  // A meter count with no ID array yields no meters, and a null transport node name becomes an
  // empty string.
  EXPECT_TRUE(component.meters.empty());
  ASSERT_EQ(component.nodes.size(), 1u);
  EXPECT_EQ(component.nodes[0].name, "");

  // A negative aux count yields no aux outputs.
  record.mNumAuxOutputStems = -3;
  EXPECT_TRUE(BuildAaxComponent(record).auxOutputs.empty());
}

TEST(DescribeComponent, AddsTheComponentAndPassesOnTheDescriptorsResult) {
  RecordingCollection collection;
  AAX_IEffectDescriptor* descriptor = collection.NewDescriptor();
  ASSERT_NE(descriptor, nullptr);
  AaxSetupRecord record;
  record.mInputStemFormat = kAaxStemFormatStereo;
  EXPECT_EQ(DescribeAaxComponent(*descriptor, record), AAX_SUCCESS);

  // From here on the descriptor's add-component step answers -20999, and DescribeAaxComponent must
  // return that code unchanged.
  collection.FailStep(AaxStep::kAddComponent, -20999);
  EXPECT_EQ(DescribeAaxComponent(*descriptor, record), -20999);

  const auto& components = collection.Descriptors().front()->Components();
  // Only the first, successful call left a component behind.
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(components[0].audioInput, kAaxStemFormatStereo);
}

}  // namespace
}  // namespace vardel::aax
