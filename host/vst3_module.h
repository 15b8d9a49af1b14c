#pragma once
// A VST3 module loaded the way a host of this platform loads it: load the binary inside the bundle,
// call its entry point (ModuleEntry on Linux, InitDll on Windows), take the factory from
// GetPluginFactory; the reverse on destruction.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/vst3/vst3_abi.h"

namespace vardel::host {

class ModuleError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Vst3Module {
public:
  // path is a bundle folder (X.vst3) or the shared object itself. Throws ModuleError.
  explicit Vst3Module(const std::filesystem::path& path);
  ~Vst3Module();
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  v3_plugin_factory** Factory() const { return factory_; }
  // The factory's first audio-effect class; throws ModuleError when there is none.
  v3_class_info_2 FirstEffectClass() const;
  const std::filesystem::path& SharedObject() const { return sharedObject_; }
  void* Symbol(const char* name) const;

  // The module binary inside a bundle for this machine's platform and architecture.
  static std::filesystem::path SharedObjectOf(const std::filesystem::path& bundle);

private:
  std::filesystem::path sharedObject_;
  void* handle_ = nullptr;
  v3_plugin_factory** factory_ = nullptr;
};

}  // namespace vardel::host
