/*
 * Tests DescribeAaxEffect against a recording collection that logs every describe step in order
 * and can be told to fail a chosen call of a chosen step with a chosen code. The tests check the
 * step order, the two components (mono and stereo), the two proc pointers, the effect
 * registration, and how failures combine into the returned code and into assertion reports. A
 * fixture installs a recording assertion service for the length of each test. Separate tests cover
 * how FillAaxSetupRecord maps a channel configuration onto a setup record, and how type IDs are
 * numbered per configuration.
 */
#include "aax/describe_effect.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/aax/editor_glue.h"
#include "platform/aax/recording_assertion_service.h"
#include "platform/aax/recording_collection.h"

namespace vardel {
namespace {

using aax::AaxComponent;
using aax::AaxNode;
using aax::AaxNodeKind;
using aax::AaxProperty;
using aax::AaxPropertyId;
using aax::AaxStep;
using aax::FourCharCode;

// installAssertions is declared after assertions, so it is built after the service it installs and
// destroyed before it. Reordering these members would leave a dangling service installed.
class DescribeAaxEffectTest : public ::testing::Test {
protected:
  aax::RecordingCollection collection;
  aax::RecordingAssertionService assertions;
  aax::ScopedAaxAssertionService installAssertions{assertions};
};

// Builds the component expected for one stem format: that format on both input and output, one
// transport node, and the properties in the exact order the description adds them, because the
// vectors are compared with ==.
AaxComponent ExpectedComponent(aax::AAX_EStemFormat format, const char (&nativeId)[5],
                               const char (&audioSuiteId)[5]) {
  AaxComponent component;
  component.audioInput = format;
  component.audioOutput = format;
  component.nodes = {AaxNode{AaxNodeKind::kTransport, "Transport", 0xffff}};
  component.properties = {
      {AaxPropertyId::kManufacturerId, FourCharCode("Vrdl")},
      {AaxPropertyId::kProductId, FourCharCode("gCUy")},
      {AaxPropertyId::kNativeTypeId, FourCharCode(nativeId)},
      {AaxPropertyId::kAudioSuiteTypeId, FourCharCode(audioSuiteId)},
      {AaxPropertyId::kInputStemFormat, format},
      {AaxPropertyId::kOutputStemFormat, format},
      {AaxPropertyId::kCanBypass, 1},
      {AaxPropertyId::kLatencyContribution, 0},
  };
  return component;
}

// The fields are compared one at a time so a failure names the field. The side-chain, aux output
// and meter fields stay at their defaults in the expected component, so any value set on them
// fails the comparison.
void ExpectSameComponent(const AaxComponent& actual, const AaxComponent& expected) {
  EXPECT_EQ(actual.audioInput, expected.audioInput);
  EXPECT_EQ(actual.audioOutput, expected.audioOutput);
  EXPECT_EQ(actual.sideChainInput, expected.sideChainInput);
  EXPECT_EQ(actual.nodes, expected.nodes);
  EXPECT_EQ(actual.auxOutputs, expected.auxOutputs);
  EXPECT_EQ(actual.meters, expected.meters);
  EXPECT_EQ(actual.properties, expected.properties);
}

TEST_F(DescribeAaxEffectTest, DescribesOneEffectWithAMonoAndAStereoComponent) {
  // ASSERT stops the test here because every later check reads the collection's descriptors.
  ASSERT_EQ(DescribeAaxEffect(&collection), aax::AAX_SUCCESS);

  // One descriptor takes the name, package name and category, then two components and two proc
  // pointers, then it is added as an effect. The manufacturer name and package version come last,
  // after the effect.
  const std::vector<AaxStep> expectedSteps = {
      AaxStep::kNewDescriptor, AaxStep::kAddName,    AaxStep::kAddPackageName, AaxStep::kAddCategory,
      AaxStep::kAddComponent,  AaxStep::kAddComponent, AaxStep::kAddProcPtr,   AaxStep::kAddProcPtr,
      AaxStep::kAddEffect,     AaxStep::kSetManufacturerName, AaxStep::kSetPackageVersion,
  };
  EXPECT_EQ(collection.Steps(), expectedSteps);

  ASSERT_EQ(collection.Descriptors().size(), 1u);
  const aax::RecordingEffectDescriptor& descriptor = *collection.Descriptors().front();
  EXPECT_EQ(descriptor.Names(), std::vector<std::string>{"VardelOrvanthe"});
  EXPECT_EQ(collection.CallsOf(AaxStep::kAddPackageName).front().text, "VardelOrvanthe");
  EXPECT_EQ(descriptor.Categories(), std::vector<std::uint32_t>{0});

  ASSERT_EQ(descriptor.Components().size(), 2u);
  ExpectSameComponent(descriptor.Components()[0], ExpectedComponent(aax::kAaxStemFormatMono, "IEF1", "IEA1"));
  ExpectSameComponent(descriptor.Components()[1], ExpectedComponent(aax::kAaxStemFormatStereo, "IEF2", "IEA2"));

  // Index 0 and 1 are safe to read because the step list above holds exactly two AddProcPtr calls.
  const auto procs = collection.CallsOf(AaxStep::kAddProcPtr);
  EXPECT_EQ(procs[0].value, aax::kAAX_ProcPtrID_Create_EffectParameters);
  EXPECT_EQ(procs[1].value, aax::kAAX_ProcPtrID_Create_EffectGUI);

  ASSERT_EQ(collection.Effects().size(), 1u);
  EXPECT_EQ(collection.Effects()[0].first, "com.vardel.aax.VardelOrvanthe");
  EXPECT_EQ(collection.Effects()[0].second, &descriptor);
  EXPECT_EQ(collection.CallsOf(AaxStep::kSetManufacturerName).front().text, "Vardel");
  EXPECT_EQ(collection.CallsOf(AaxStep::kSetPackageVersion).front().value, 65793);
  EXPECT_TRUE(assertions.reports.empty());
}

// The create proc hands back a new object, which the unique_ptr then owns and deletes.
TEST_F(DescribeAaxEffectTest, EditorCreateFunctionMakesTheEditorObject) {
  ASSERT_EQ(DescribeAaxEffect(&collection), aax::AAX_SUCCESS);
  const aax::AaxCreateProc createGui =
      collection.Descriptors().front()->ProcPtr(aax::kAAX_ProcPtrID_Create_EffectGUI);
  ASSERT_NE(createGui, nullptr);
  std::unique_ptr<aax::AAX_IACFUnknown> gui(createGui());
  EXPECT_NE(dynamic_cast<aax::AAX_CEffectGUI_IPLUG*>(gui.get()), nullptr);
}

// When NewDescriptor fails, its code is returned at once and no other step runs. A null collection
// gives the same code without any step.
TEST_F(DescribeAaxEffectTest, WithoutADescriptorNothingElseIsCalled) {
  collection.FailStep(AaxStep::kNewDescriptor, aax::AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(DescribeAaxEffect(&collection), aax::AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.Steps(), std::vector<AaxStep>{AaxStep::kNewDescriptor});
  EXPECT_TRUE(assertions.reports.empty());

  EXPECT_EQ(DescribeAaxEffect(nullptr), aax::AAX_ERROR_NULL_OBJECT);
}

// A failure before the effect is added keeps the effect out of the collection, is reported after
// each component and once more before the adding would have happened, and never stops the
// manufacturer name and package version from being set.
TEST_F(DescribeAaxEffectTest, FailingStepsAreOredReportedAndKeepTheEffectOut) {
  // occurrence picks the zero-based call of that step to fail. reports is the number of assertion
  // reports expected. Failing the first AddComponent gives 3: after component one, after component
  // two (the error is still set), and before the effect would be added. Failing the second gives
  // 2, and a proc pointer gives 1.
  struct Case {
    AaxStep step;
    int occurrence;
    aax::AAX_Result code;
    std::size_t reports;
  };
  const Case cases[] = {
      {AaxStep::kAddName, 0, -20010, 3},
      {AaxStep::kAddCategory, 0, -20011, 3},
      {AaxStep::kAddComponent, 0, -20012, 3},
      {AaxStep::kAddComponent, 1, -20013, 2},
      {AaxStep::kAddProcPtr, 0, -20014, 1},
      {AaxStep::kAddProcPtr, 1, -20015, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(aax::AaxStepName(c.step)) + " #" + std::to_string(c.occurrence));
    aax::RecordingCollection failing;
    aax::RecordingAssertionService reports;
    aax::ScopedAaxAssertionService install(reports);
    failing.FailStep(c.step, c.code, c.occurrence);

    EXPECT_EQ(DescribeAaxEffect(&failing), c.code);
    EXPECT_TRUE(failing.CallsOf(AaxStep::kAddEffect).empty());
    ASSERT_EQ(reports.reports.size(), c.reports);
    for (const auto& report : reports.reports) {
      EXPECT_EQ(report.condition, "err == AAX_SUCCESS");
      // Each report must point into describe_effect.cpp with a positive line, so reports come from
      // assertions in that file.
      EXPECT_NE(report.file.find("describe_effect.cpp"), std::string::npos);
      EXPECT_GT(report.line, 0);
    }
    EXPECT_EQ(failing.CallsOf(AaxStep::kSetManufacturerName).size(), 1u);
    EXPECT_EQ(failing.CallsOf(AaxStep::kSetPackageVersion).size(), 1u);
    // The remaining steps still run: a host's log then shows every failure, not only the first.
    EXPECT_EQ(failing.CallsOf(AaxStep::kAddComponent).size(), 2u);
    EXPECT_EQ(failing.CallsOf(AaxStep::kAddProcPtr).size(), 2u);
  }
}

// Codes combine by bitwise OR, not first failure wins: 0x100 | 0x002 = 0x102.
TEST_F(DescribeAaxEffectTest, SeveralFailuresGiveTheOrOfTheirCodes) {
  collection.FailStep(AaxStep::kAddCategory, 0x100);
  collection.FailStep(AaxStep::kAddProcPtr, 0x002, 1);
  EXPECT_EQ(DescribeAaxEffect(&collection), 0x102);
}

// A failing AddEffect is checked once, gives one report, and its code is returned. The steps after
// it still run, so the last step is SetPackageVersion.
TEST_F(DescribeAaxEffectTest, FailingAddEffectIsReturnedAfterOneReport) {
  collection.FailStep(AaxStep::kAddEffect, -20020);
  EXPECT_EQ(DescribeAaxEffect(&collection), -20020);
  EXPECT_EQ(assertions.reports.size(), 1u);
  EXPECT_EQ(collection.Steps().back(), AaxStep::kSetPackageVersion);
}

// The results of these three steps neither change the returned code nor raise a report, and the
// effect is still added.
TEST_F(DescribeAaxEffectTest, ResultsOfPackageNameManufacturerAndVersionAreIgnored) {
  collection.FailStep(AaxStep::kAddPackageName, -1);
  collection.FailStep(AaxStep::kSetManufacturerName, -1);
  collection.FailStep(AaxStep::kSetPackageVersion, -1);
  EXPECT_EQ(DescribeAaxEffect(&collection), aax::AAX_SUCCESS);
  EXPECT_EQ(collection.Effects().size(), 1u);
  EXPECT_TRUE(assertions.reports.empty());
}

// The input {2, 1} with outputs {2, 2, 1} gives stereo on both sides and 2 aux outputs: the first
// output entry sets the main format and the remaining two count as aux. The input's second entry
// turns on no side chain. An empty configuration gives None; 12 inputs also give None, while 16
// outputs give 0x130010.
TEST(FillAaxSetupRecord, SetsWhatTheConfigurationDecidesOverTheDefaults) {
  struct Case {
    aax::ChannelIoConfig config;
    aax::AAX_EStemFormat input;
    aax::AAX_EStemFormat output;
    std::int32_t auxOutputs;
  };
  const Case cases[] = {
      {{{1}, {1}}, aax::kAaxStemFormatMono, aax::kAaxStemFormatMono, 0},
      {{{2}, {2}}, aax::kAaxStemFormatStereo, aax::kAaxStemFormatStereo, 0},
      {{{2, 1}, {2, 2, 1}}, aax::kAaxStemFormatStereo, aax::kAaxStemFormatStereo, 2},
      {{{}, {}}, aax::kAaxStemFormatNone, aax::kAaxStemFormatNone, 0},
      {{{12}, {16}}, aax::kAaxStemFormatNone, 0x130010, 0},
  };
  for (const Case& c : cases) {
    aax::AaxSetupRecord record;
    // The two IDs passed here land in mPluginID and mAudioSuiteID unchanged.
    FillAaxSetupRecord(c.config, FourCharCode("IEF7"), FourCharCode("IEA7"), record);
    EXPECT_EQ(record.mInputStemFormat, c.input);
    EXPECT_EQ(record.mOutputStemFormat, c.output);
    EXPECT_EQ(record.mNumAuxOutputStems, c.auxOutputs);

    EXPECT_EQ(record.mManufacturerID, FourCharCode("Vrdl"));
    EXPECT_EQ(record.mProductID, FourCharCode("gCUy"));
    EXPECT_EQ(record.mPluginID, FourCharCode("IEF7"));
    EXPECT_EQ(record.mAudioSuiteID, FourCharCode("IEA7"));
    EXPECT_TRUE(record.mCanBypass);
    // mNeedsTransport is always set, which matches the transport node in every described
    // component.
    EXPECT_TRUE(record.mNeedsTransport);
    EXPECT_FALSE(record.mNeedsInputMIDI);
    EXPECT_STREQ(record.mInputMIDINodeName, "VardelOrvanthe Midi");
    EXPECT_EQ(record.mInputMIDIChannelMask, 1u);
    EXPECT_FALSE(record.mNeedsOutputMIDI);
    EXPECT_STREQ(record.mOutputMIDINodeName, "VardelOrvanthe Midi");
    EXPECT_EQ(record.mOutputMIDIChannelMask, 0xffffu);
    EXPECT_EQ(record.mLatency, 0);
    // Left at their defaults.
    EXPECT_FALSE(record.mNeedsGlobalMIDI);
    EXPECT_FALSE(record.mWantsSideChain);
    EXPECT_EQ(record.mNumMeters, 0);
    EXPECT_STREQ(record.mTransportMIDINodeName, "Transport");
    EXPECT_EQ(record.mHybridInputStemFormat, aax::kAaxStemFormatNone);
  }
}

// The configuration index is zero-based, while the IDs count from one: index 0 gives IEF1 and
// IEA1.
TEST(AaxTypeIds, CountFromOnePerConfiguration) {
  EXPECT_EQ(AaxNativeTypeId(0), FourCharCode("IEF1"));
  EXPECT_EQ(AaxAudioSuiteTypeId(0), FourCharCode("IEA1"));
  EXPECT_EQ(AaxNativeTypeId(1), FourCharCode("IEF2"));
  EXPECT_EQ(AaxAudioSuiteTypeId(1), FourCharCode("IEA2"));
}

}  // namespace
}  // namespace vardel
