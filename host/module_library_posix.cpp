#include "host/module_library.h"

#include <dlfcn.h>
#include <sys/utsname.h>

namespace vardel::host::module_library {

std::filesystem::path BinaryOf(const std::filesystem::path& bundle) {
  utsname machine{};
  const std::string arch = uname(&machine) == 0 ? machine.machine : "x86_64";
  return bundle / "Contents" / (arch + "-linux") / (bundle.stem().string() + ".so");
}

void* Open(const std::filesystem::path& binary, std::string& error) {
  // RTLD_NODELETE: the module stays mapped after dlclose, as in hosts that never unload plug-ins,
  // so static state a plug-in leaves behind (a never-destroyed lock, an atexit handler, a
  // thread-local destructor) cannot point into unmapped memory.
  void* handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why ? why : "unknown error";
  }
  return handle;
}

void* Symbol(void* handle, const char* name) { return dlsym(handle, name); }

void Close(void* handle) { dlclose(handle); }

bool Enter(void* handle) {
  auto entry = reinterpret_cast<bool (*)(void*)>(Symbol(handle, "ModuleEntry"));
  return entry == nullptr || entry(handle);
}

void Exit(void* handle) {
  if (auto exit = reinterpret_cast<bool (*)()>(Symbol(handle, "ModuleExit"))) exit();
}

}  // namespace vardel::host::module_library
