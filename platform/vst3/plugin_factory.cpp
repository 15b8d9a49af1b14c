/*
 * Implements the module's single, reference-counted VST3 factory as a struct whose first word
 * points at a constant vtable covering factory interfaces 1 to 3. AcquireFactory creates the
 * factory or adds a reference under a mutex. The last release deletes it and clears the global, so
 * a later acquire starts a new one. Every query reports exactly one class, built from
 * ModuleClass(). CreateInstance constructs a PluginInstance and hands back the requested
 * interface.
 */
#include "platform/vst3/plugin_factory.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

#include "platform/framework/deliverable.h"
#include "platform/vst3/plugin_class.h"
#include "platform/vst3/plugin_instance.h"
#include "platform/vst3/string128.h"

namespace vardel::vst3 {
namespace {

struct Factory {
  const void* vtbl;
  // Starts at 1; that reference belongs to the first AcquireFactory caller.
  std::atomic<uint32_t> refs{1};
};

std::mutex& FactoryMutex() {
  static std::mutex mutex;
  return mutex;
}
Factory* gFactory = nullptr;  // guarded by FactoryMutex()

Factory* Self(void* self) { return static_cast<Factory*>(self); }

v3_result V3_API QueryFactory(void* self, const v3_tuid iid, void** obj) {
  if (obj == nullptr) return kResultInvalidArg;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
      v3_tuid_match(iid, v3_plugin_factory_2_iid) || v3_tuid_match(iid, v3_plugin_factory_3_iid)) {
    // Each successful query adds a reference the caller must release.
    Self(self)->refs.fetch_add(1, std::memory_order_relaxed);
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kResultNoInterface;
}

uint32_t V3_API RefFactory(void* self) { return Self(self)->refs.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t V3_API UnrefFactory(void* self) {
  // The lock keeps AcquireFactory from handing out gFactory while its last reference is dropped
  // and it is deleted.
  std::lock_guard lock(FactoryMutex());
  const uint32_t left = Self(self)->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    if (gFactory == Self(self)) gFactory = nullptr;
    delete Self(self);
  }
  return left;
}

v3_result V3_API GetFactoryInfo(void*, v3_factory_info* info) {
  if (info == nullptr) return kResultInvalidArg;
  const VendorInfo& vendor = ModuleClass().vendor;
  std::memset(info, 0, sizeof(*info));
  CopyCString(vendor.vendor, info->vendor, sizeof info->vendor);
  CopyCString(vendor.url, info->url, sizeof info->url);
  CopyCString(vendor.email, info->email, sizeof info->email);
  // kFactoryUnicode tells hosts that UTF-16 class information is available through
  // GetClassInfoUtf16.
  info->flags = kFactoryUnicode;
  return kResultOk;
}

int32_t V3_API CountClasses(void*) { return 1; }

v3_result V3_API GetClassInfo(void*, int32_t idx, v3_class_info* info) {
  // Only index 0 exists, matching CountClasses.
  if (info == nullptr || idx != 0) return kResultInvalidArg;
  std::memset(info, 0, sizeof(*info));
  ModuleClassId(info->class_id);
  info->cardinality = kManyInstances;
  CopyCString(kAudioEffectCategory, info->category, sizeof info->category);
  CopyCString(ModuleClass().name, info->name, sizeof info->name);
  return kResultOk;
}

v3_result V3_API CreateInstance(void*, const v3_tuid classId, const v3_tuid iid, void** instance) {
  if (instance == nullptr || classId == nullptr || iid == nullptr) return kResultInvalidArg;
  *instance = nullptr;
  v3_tuid ours;
  ModuleClassId(ours);
  // A class ID of another module is refused with kResultNoInterface before anything is built.
  if (!v3_tuid_match(classId, ours)) return kResultNoInterface;
  PluginInstance* object = nullptr;
  try {
    object = new PluginInstance(ModuleClass().create(), ModuleClass().editorView);
  } catch (const std::bad_alloc&) {
    return kResultOutOfMemory;
  } catch (...) {
    return kResultInternalError;
  }
  const v3_result result = object->QueryInterface(iid, instance);
  // When the query fails, *instance stays null and no reference was added, so this Release ends
  // the new object.
  object->Release();  // the interface handed out, if any, now holds the only reference
  return result;
}

// The class information records differ only in how their texts are encoded (8-bit or UTF-16),
// so one filler serves both.
template <std::size_t N>
void PutText(std::string_view text, char (&out)[N]) {
  CopyCString(text, out, N);
}
template <std::size_t N>
void PutText(std::string_view text, int16_t (&out)[N]) {
  Utf8ToUtf16(text, out, N);
}

template <typename ClassInfo>
v3_result FillClassInfo(int32_t idx, ClassInfo* info) {
  if (info == nullptr || idx != 0) return kResultInvalidArg;
  const PluginClass& cls = ModuleClass();
  std::memset(info, 0, sizeof(*info));
  ModuleClassId(info->class_id);
  info->cardinality = kManyInstances;
  PutText(kAudioEffectCategory, info->category);
  PutText(cls.name, info->name);
  // Simple mode marks the component and the controller as one object, as PluginInstance's
  // QueryInterface serves both.
  info->class_flags = V3_SIMPLE_MODE;
  PutText(cls.subCategories, info->sub_categories);
  PutText(cls.version, info->version);
  PutText(kSdkVersion, info->sdk_version);
  return kResultOk;
}

v3_result V3_API GetClassInfo2(void*, int32_t idx, v3_class_info_2* info) { return FillClassInfo(idx, info); }

v3_result V3_API GetClassInfoUtf16(void*, int32_t idx, v3_class_info_3* info) { return FillClassInfo(idx, info); }

// The host context is offered for instances to use; ours ask their own host in initialize.
v3_result V3_API SetHostContext(void*, v3_funknown**) { return kResultOk; }

const v3_plugin_factory_cpp kFactoryVtbl{
    {QueryFactory, RefFactory, UnrefFactory},
    {GetFactoryInfo, CountClasses, GetClassInfo, CreateInstance},
    {GetClassInfo2},
    {GetClassInfoUtf16, SetHostContext},
};

}  // namespace

void ModuleClassId(v3_tuid out) noexcept {
  // Windows hosts read the first two words as a GUID's little-endian fields; the others read every
  // word most significant byte first. The module's class says which its deliverable's hosts read.
  const auto bytes = ClassIdBytes(ModuleClass().idWords, ModuleClass().idByteOrder);
  // Copies every byte ClassIdBytes returns for the class's words in its chosen order.
  std::memcpy(out, bytes.data(), bytes.size());
}

v3_plugin_factory** AcquireFactory() noexcept {
  std::lock_guard lock(FactoryMutex());
  if (gFactory != nullptr) {
    gFactory->refs.fetch_add(1, std::memory_order_relaxed);
  } else {
    // nothrow new: running out of memory returns nullptr to the host instead of throwing out of
    // the exported C function.
    gFactory = new (std::nothrow) Factory{&kFactoryVtbl};
    if (gFactory == nullptr) return nullptr;
  }
  return reinterpret_cast<v3_plugin_factory**>(gFactory);
}

}  // namespace vardel::vst3
