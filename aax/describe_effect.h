#pragma once
// The AAX module's description of its one effect, which the host asks for while it registers
// the module (typically during a plug-in scan, before any instance exists).

#include "platform/aax/channel_io.h"
#include "platform/aax/collection.h"
#include "platform/aax/setup_record.h"

namespace vardel {

// The type IDs of the index-th channel configuration: native 'IEF1', AudioSuite 'IEA1' for the
// first, 'IEF2'/'IEA2' for the second, and so on. Hosts key saved sessions on them, so a
// configuration keeps its IDs as long as it keeps its place in the channel-configuration text.
aax::AAX_CTypeID AaxNativeTypeId(int configIndex);
aax::AAX_CTypeID AaxAudioSuiteTypeId(int configIndex);

// Fills the fields a channel configuration decides in a record that holds the defaults.
void FillAaxSetupRecord(const aax::ChannelIoConfig& config, aax::AAX_CTypeID nativeTypeId,
                        aax::AAX_CTypeID audioSuiteTypeId, aax::AaxSetupRecord& record);

// Describes the effect into the host's collection; 0 on success, else the OR of every failing
// step's code. Failures are reported to the host's assertion service; the manufacturer name and
// package version are set in every case once a descriptor exists.
aax::AAX_Result DescribeAaxEffect(aax::AAX_ICollection* collection);

}  // namespace vardel
