#pragma once
// The setup record of the framework's AAX describe step: everything one processing component
// (one channel configuration) needs. The member initialisers are the defaults a description
// starts from; the describe step turns the record into an AaxComponent.

#include <array>
#include <cstdint>

#include "platform/aax/four_char_code.h"
#include "platform/aax/stem_format.h"

namespace vardel::aax {

inline constexpr int kAaxMaxAuxOutputStems = 32;

struct AaxSetupRecord {
  bool mNeedsGlobalMIDI = false;
  const char* mGlobalMIDINodeName = "GlobalMIDI";
  std::uint32_t mGlobalMIDIEventMask = 0xffff;

  bool mNeedsInputMIDI = false;
  const char* mInputMIDINodeName = "InputMIDI";
  std::uint32_t mInputMIDIChannelMask = 0x0001;
  std::int32_t mNumAdditionalInputMIDINodes = 0;

  bool mNeedsOutputMIDI = false;
  const char* mOutputMIDINodeName = "OutputMIDI";
  std::uint32_t mOutputMIDIChannelMask = 0xffff;
  std::int32_t mNumAdditionalOutputMIDINodes = 0;

  bool mNeedsTransport = false;
  const char* mTransportMIDINodeName = "Transport";

  std::int32_t mNumMeters = 0;
  const AAX_CTypeID* mMeterIDs = nullptr;  // mNumMeters IDs, owned by the caller

  std::int32_t mNumAuxOutputStems = 0;
  std::array<const char*, kAaxMaxAuxOutputStems> mAuxOutputStemNames{};
  std::array<AAX_EStemFormat, kAaxMaxAuxOutputStems> mAuxOutputStemFormats = [] {
    std::array<AAX_EStemFormat, kAaxMaxAuxOutputStems> formats{};
    formats.fill(kAaxStemFormatMono);
    return formats;
  }();

  AAX_EStemFormat mHybridInputStemFormat = kAaxStemFormatNone;
  AAX_EStemFormat mHybridOutputStemFormat = kAaxStemFormatNone;
  AAX_EStemFormat mInputStemFormat = kAaxStemFormatNone;
  AAX_EStemFormat mOutputStemFormat = kAaxStemFormatNone;

  bool mCanBypass = true;
  bool mWantsSideChain = false;

  AAX_CTypeID mManufacturerID = kAaxTypeIdNone;
  AAX_CTypeID mProductID = kAaxTypeIdNone;
  AAX_CTypeID mPluginID = kAaxTypeIdNone;        // native (real-time) type ID
  AAX_CTypeID mAudioSuiteID = kAaxTypeIdNone;    // offline (AudioSuite) type ID

  std::int32_t mLatency = 0;  // samples

  // Left at these values the describe step adds no property for them.
  bool mUseHostGeneratedGUI = false;
  bool mCanRunMultiMono = true;
};

}  // namespace vardel::aax
