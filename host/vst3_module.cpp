/*
 * Opens a VST3 binary through module_library, calls its entry, then obtains its factory. A bundle
 * folder is first mapped to the binary inside it. Each failure in the constructor undoes the steps
 * already done and throws ModuleError. The destructor releases the factory, exits and closes, in
 * that order. FirstEffectClass reads the factory's class list.
 */
#include "host/vst3_module.h"

#include <cstring>

#include "host/module_library.h"

namespace vardel::host {
namespace fs = std::filesystem;

fs::path Vst3Module::SharedObjectOf(const fs::path& bundle) { return module_library::BinaryOf(bundle); }

Vst3Module::Vst3Module(const fs::path& path) {
  std::error_code ec;
  // The error_code overloads do not throw. If the check fails, is_directory is false and the path
  // is used as given.
  sharedObject_ = fs::is_directory(path, ec) ? SharedObjectOf(path) : path;
  if (!fs::exists(sharedObject_, ec))
    throw ModuleError("plug-in not found: " + sharedObject_.string());
  std::string why;
  handle_ = module_library::Open(sharedObject_, why);
  if (handle_ == nullptr) throw ModuleError("cannot load plug-in " + sharedObject_.string() + ": " + why);
  // A throwing constructor gets no destructor call, so each failure path here closes the handle
  // itself.
  if (!module_library::Enter(handle_)) {
    module_library::Close(handle_);
    throw ModuleError("plug-in refused to initialise: " + sharedObject_.string());
  }
  using FactoryFn = v3_plugin_factory** (*)();
  auto getFactory = reinterpret_cast<FactoryFn>(Symbol("GetPluginFactory"));
  // A missing GetPluginFactory symbol is treated like a factory that returns null.
  factory_ = getFactory != nullptr ? getFactory() : nullptr;
  if (factory_ == nullptr) {
    module_library::Exit(handle_);
    module_library::Close(handle_);
    throw ModuleError("not a VST3 plug-in (no factory): " + sharedObject_.string());
  }
}

Vst3Module::~Vst3Module() {
  vst3::Release(factory_);
  module_library::Exit(handle_);
  module_library::Close(handle_);
}

void* Vst3Module::Symbol(const char* name) const { return module_library::Symbol(handle_, name); }

v3_class_info_2 Vst3Module::FirstEffectClass() const {
  void* f2 = nullptr;
  // The newer factory interface is used when the module offers it. Otherwise the basic class info
  // is copied into a zeroed v3_class_info_2, filling only the id, category and name.
  const bool hasV2 = vst3::QueryInterface(factory_, v3_plugin_factory_2_iid, &f2) == vst3::kResultOk && f2 != nullptr;
  auto** factory = reinterpret_cast<v3_plugin_factory**>(factory_);
  const int32_t count = vst3::Vtbl(factory)->num_classes(factory);
  for (int32_t i = 0; i < count; ++i) {
    v3_class_info_2 info{};
    if (hasV2) {
      auto** v2 = static_cast<v3_plugin_factory_2**>(f2);
      // A class whose info cannot be read is skipped, not treated as an error.
      if (vst3::Vtbl(v2)->get_class_info_2(v2, i, &info) != vst3::kResultOk) continue;
    } else {
      v3_class_info basic{};
      if (vst3::Vtbl(factory)->get_class_info(factory, i, &basic) != vst3::kResultOk) continue;
      std::memcpy(info.class_id, basic.class_id, sizeof(v3_tuid));
      std::memcpy(info.category, basic.category, sizeof info.category);
      std::memcpy(info.name, basic.name, sizeof info.name);
    }
    // The first class in factory order with this exact category wins.
    if (std::strcmp(info.category, "Audio Module Class") == 0) {
      // The interface obtained by QueryInterface is released on both the found and the not-found
      // paths.
      if (hasV2) vst3::Release(f2);
      return info;
    }
  }
  if (hasV2) vst3::Release(f2);
  throw ModuleError("no audio effect in " + sharedObject_.string());
}

}  // namespace vardel::host
