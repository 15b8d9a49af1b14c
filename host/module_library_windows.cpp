#include "host/module_library.h"

#include <windows.h>

namespace vardel::host::module_library {

std::filesystem::path BinaryOf(const std::filesystem::path& bundle) {
  return bundle / "Contents" / "x86_64-win" / bundle.filename();
}

void* Open(const std::filesystem::path& binary, std::string& error) {
  // The module's own folder is searched for the DLLs it depends on, as hosts do.
  HMODULE handle = ::LoadLibraryExW(binary.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (handle == nullptr) error = "LoadLibrary error " + std::to_string(::GetLastError());
  return reinterpret_cast<void*>(handle);
}

void* Symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name));
}

// Windows hosts keep a module loaded until they exit, as the Linux loader's RTLD_NODELETE does.
void Close(void*) {}

bool Enter(void* handle) {
  auto entry = reinterpret_cast<bool (*)()>(Symbol(handle, "InitDll"));
  return entry == nullptr || entry();
}

void Exit(void* handle) {
  if (auto exit = reinterpret_cast<bool (*)()>(Symbol(handle, "ExitDll"))) exit();
}

}  // namespace vardel::host::module_library
