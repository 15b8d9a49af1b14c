#include "host/vst3_module.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <cstring>

namespace vardel::host {
namespace fs = std::filesystem;

fs::path Vst3Module::SharedObjectOf(const fs::path& bundle) {
  utsname machine{};
  const std::string arch = uname(&machine) == 0 ? machine.machine : "x86_64";
  return bundle / "Contents" / (arch + "-linux") / (bundle.stem().string() + ".so");
}

Vst3Module::Vst3Module(const fs::path& path) {
  std::error_code ec;
  sharedObject_ = fs::is_directory(path, ec) ? SharedObjectOf(path) : path;
  if (!fs::exists(sharedObject_, ec))
    throw ModuleError("plug-in not found: " + sharedObject_.string());
  // RTLD_NODELETE: the module stays mapped after dlclose, as in hosts that never unload plug-ins,
  // so static state a plug-in leaves behind (a never-destroyed lock, an atexit handler, a
  // thread-local destructor) cannot point into unmapped memory.
  handle_ = dlopen(sharedObject_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    throw ModuleError("cannot load plug-in " + sharedObject_.string() + ": " + (why ? why : "unknown error"));
  }
  using EntryFn = bool (*)(void*);
  if (auto entry = reinterpret_cast<EntryFn>(Symbol("ModuleEntry")); entry != nullptr && !entry(handle_)) {
    dlclose(handle_);
    throw ModuleError("plug-in refused to initialise: " + sharedObject_.string());
  }
  using FactoryFn = v3_plugin_factory** (*)();
  auto getFactory = reinterpret_cast<FactoryFn>(Symbol("GetPluginFactory"));
  factory_ = getFactory != nullptr ? getFactory() : nullptr;
  if (factory_ == nullptr) {
    if (auto exit = reinterpret_cast<bool (*)()>(Symbol("ModuleExit"))) exit();
    dlclose(handle_);
    throw ModuleError("not a VST3 plug-in (no factory): " + sharedObject_.string());
  }
}

Vst3Module::~Vst3Module() {
  vst3::Release(factory_);
  if (auto exit = reinterpret_cast<bool (*)()>(Symbol("ModuleExit"))) exit();
  dlclose(handle_);
}

void* Vst3Module::Symbol(const char* name) const { return dlsym(handle_, name); }

v3_class_info_2 Vst3Module::FirstEffectClass() const {
  void* f2 = nullptr;
  const bool hasV2 = vst3::QueryInterface(factory_, v3_plugin_factory_2_iid, &f2) == V3_OK && f2 != nullptr;
  auto** factory = reinterpret_cast<v3_plugin_factory**>(factory_);
  const int32_t count = vst3::Vtbl(factory)->num_classes(factory);
  for (int32_t i = 0; i < count; ++i) {
    v3_class_info_2 info{};
    if (hasV2) {
      auto** v2 = static_cast<v3_plugin_factory_2**>(f2);
      if (vst3::Vtbl(v2)->get_class_info_2(v2, i, &info) != V3_OK) continue;
    } else {
      v3_class_info basic{};
      if (vst3::Vtbl(factory)->get_class_info(factory, i, &basic) != V3_OK) continue;
      std::memcpy(info.class_id, basic.class_id, sizeof(v3_tuid));
      std::memcpy(info.category, basic.category, sizeof info.category);
      std::memcpy(info.name, basic.name, sizeof info.name);
    }
    if (std::strcmp(info.category, "Audio Module Class") == 0) {
      if (hasV2) vst3::Release(f2);
      return info;
    }
  }
  if (hasV2) vst3::Release(f2);
  throw ModuleError("no audio effect in " + sharedObject_.string());
}

}  // namespace vardel::host
