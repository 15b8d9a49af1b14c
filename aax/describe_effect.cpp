/*
 * Describes the plug-in to an AAX host's collection: its names, one category, one component per
 * parsed channel configuration, and the two creation functions. Each configuration's setup record
 * gets its side-chain flag first, then FillAaxSetupRecord sets the stems, IDs, MIDI and transport
 * fields. Every step's result is ORed into one code, and the effect is added to the collection
 * only while that code is still success.
 */
#include "aax/describe_effect.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "aax/aax_identity.h"
#include "aax/create_functions.h"
#include "platform/aax/assertion_service.h"
#include "platform/aax/describe_component.h"
#include "platform/aax/stem_format.h"

namespace vardel {

namespace {

// The condition text handed to the host's assertion service with each failure.
constexpr const char* kSuccessCondition = "err == AAX_SUCCESS";

// A configuration with no buses on a side counts as zero channels there.
int FirstBusChannels(const std::vector<int>& buses) { return buses.empty() ? 0 : buses.front(); }

}  // namespace

aax::AAX_CTypeID AaxNativeTypeId(int configIndex) {
  return aax::FourCharCode("IEF0") + static_cast<aax::AAX_CTypeID>(configIndex + 1);
}

aax::AAX_CTypeID AaxAudioSuiteTypeId(int configIndex) {
  return aax::FourCharCode("IEA0") + static_cast<aax::AAX_CTypeID>(configIndex + 1);
}

void FillAaxSetupRecord(const aax::ChannelIoConfig& config, aax::AAX_CTypeID nativeTypeId,
                        aax::AAX_CTypeID audioSuiteTypeId, aax::AaxSetupRecord& record) {
  record.mInputStemFormat = aax::StemFormatForChannelCount(FirstBusChannels(config.inputBusChannels));
  record.mOutputStemFormat = aax::StemFormatForChannelCount(FirstBusChannels(config.outputBusChannels));
  // Every output bus after the main one is an aux output; a layout without outputs has none.
  record.mNumAuxOutputStems = config.outputBusChannels.empty()
                                  ? 0
                                  : static_cast<std::int32_t>(config.outputBusChannels.size()) - 1;

  record.mManufacturerID = kAaxManufacturerId;
  record.mProductID = kAaxProductId;
  record.mPluginID = nativeTypeId;
  record.mAudioSuiteID = audioSuiteTypeId;
  record.mCanBypass = true;

  record.mNeedsInputMIDI = false;
  record.mInputMIDINodeName = "VardelOrvanthe Midi";
  record.mInputMIDIChannelMask = 0x0001;
  record.mNeedsOutputMIDI = false;
  record.mOutputMIDINodeName = "VardelOrvanthe Midi";
  record.mOutputMIDIChannelMask = 0xffff;
  // "From Play to Stop" learning follows the host's transport.
  record.mNeedsTransport = true;
  record.mLatency = kAaxLatency;
}

aax::AAX_Result DescribeAaxEffect(aax::AAX_ICollection* collection) {
  aax::AAX_IEffectDescriptor* descriptor = collection ? collection->NewDescriptor() : nullptr;
  if (!descriptor) return aax::AAX_ERROR_NULL_OBJECT;

  aax::AAX_Result err = aax::AAX_SUCCESS;

  // Hosts show the first name that fits their display; names are separated by line feeds.
  std::string_view names = kAaxPluginName;
  // Example: "Vardel\nVO" adds "Vardel", drops 7 characters, then adds "VO" and leaves the view
  // empty.
  while (!names.empty()) {
    const std::string piece(names.substr(0, names.find('\n')));
    // An empty piece, from a leading or doubled line feed, ends the loop, so names after it are
    // never added.
    if (piece.empty()) break;
    err |= descriptor->AddName(piece.c_str());
    collection->AddPackageName(piece.c_str());
    // The min keeps the removal in range for a last piece without a trailing line feed.
    names.remove_prefix(std::min(names.size(), piece.size() + 1));
  }

  err |= descriptor->AddCategory(kAaxCategory);

  // Text that fails to parse leaves no configurations, so no component is described.
  const aax::ChannelIoLayout layout = aax::ParseChannelIo(kAaxChannelIo).value_or(aax::ChannelIoLayout{});
  for (std::size_t i = 0; i < layout.configs.size(); ++i) {
    const aax::ChannelIoConfig& config = layout.configs[i];
    const int index = static_cast<int>(i);
    aax::AaxSetupRecord record;
    // A second input bus would be a side-chain; "1-1 2-2" has none, so each configuration is
    // described with its own buses only.
    record.mWantsSideChain = config.inputBusChannels.size() > 1;
    FillAaxSetupRecord(config, AaxNativeTypeId(index), AaxAudioSuiteTypeId(index), record);
    err |= aax::DescribeAaxComponent(*descriptor, record);
    // err is never reset, so after one failure every later configuration reports again.
    if (err != aax::AAX_SUCCESS) aax::ReportAaxAssertFailure(kSuccessCondition);
  }

  err |= descriptor->AddProcPtr(&CreateAaxEffectParameters, aax::kAAX_ProcPtrID_Create_EffectParameters);
  err |= descriptor->AddProcPtr(&CreateAaxEffectGui, aax::kAAX_ProcPtrID_Create_EffectGUI);

  // The assignment replaces the ORed code with AddEffect's own result.
  if (err == aax::AAX_SUCCESS) err = collection->AddEffect(kAaxEffectId, descriptor);
  if (err != aax::AAX_SUCCESS) aax::ReportAaxAssertFailure(kSuccessCondition);

  // The temporary string lives only until the end of this call.
  collection->SetManufacturerName(std::string(kAaxManufacturerName).c_str());
  collection->SetPackageVersion(kAaxPackageVersion);
  return err;
}

}  // namespace vardel
