#pragma once
// The VST3 binary interface, taken from the ISC-licensed "travesty" headers that Debian's
// dpf-source installs, plus the one interface this wrapper needs that they do not declare.

#include "travesty/audio_processor.h"
#include "travesty/base.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"
#include "travesty/view.h"

namespace vardel::vst3 {

// Channel-context listener: hosts call it with the name (and colour, index...) of the track the
// instance sits on whenever that changes.
struct InfoListener {
  v3_result(V3_API* set_channel_context_infos)(void* self, v3_attribute_list** list);
};
struct InfoListenerVtbl : v3_funknown {
  InfoListener listener;
};
inline constexpr v3_tuid kInfoListenerIid = V3_ID(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);

// Attribute key under which the host passes the track name as a UTF-16 string.
inline constexpr const char* kChannelNameKey = "channel name";

// The results every method returns. travesty declares them in an unnamed enum that, on Windows,
// takes COM's values: those do not fit an int, so the enum is unsigned there while the interface
// returns a signed v3_result. These carry the same bits in the interface's own type.
inline constexpr v3_result kResultOk = V3_OK;
inline constexpr v3_result kResultTrue = V3_TRUE;
inline constexpr v3_result kResultFalse = V3_FALSE;
inline constexpr v3_result kResultNoInterface = static_cast<v3_result>(V3_NO_INTERFACE);
inline constexpr v3_result kResultInvalidArg = static_cast<v3_result>(V3_INVALID_ARG);
inline constexpr v3_result kResultNotImplemented = static_cast<v3_result>(V3_NOT_IMPLEMENTED);
inline constexpr v3_result kResultInternalError = static_cast<v3_result>(V3_INTERNAL_ERR);
inline constexpr v3_result kResultNotInitialized = static_cast<v3_result>(V3_NOT_INITIALIZED);
inline constexpr v3_result kResultOutOfMemory = static_cast<v3_result>(V3_NOMEM);

inline constexpr v3_speaker_arrangement kSpeakerMono = V3_SPEAKER_M;
inline constexpr v3_speaker_arrangement kSpeakerStereo = V3_SPEAKER_L | V3_SPEAKER_R;

// Calls a method of an interface pointer the way the ABI lays it out: the object's first word
// points at a table that starts with the three FUnknown entries.
template <class Iface>
inline Iface* Vtbl(Iface** object) {
  return v3_cpp_obj(object);
}
inline uint32_t AddRef(void* object) { return static_cast<v3_funknown*>(*static_cast<void**>(object))->ref(object); }
inline uint32_t Release(void* object) { return static_cast<v3_funknown*>(*static_cast<void**>(object))->unref(object); }
inline v3_result QueryInterface(void* object, const v3_tuid iid, void** out) {
  return static_cast<v3_funknown*>(*static_cast<void**>(object))->query_interface(object, iid, out);
}

}  // namespace vardel::vst3
