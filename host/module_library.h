#pragma once
// What loading a VST3 module means on each platform: where the binary sits in the bundle, how it is
// loaded, and which entry and exit points a host calls around its use. module_library_posix.cpp
// (dlopen, ModuleEntry/ModuleExit) and module_library_windows.cpp (LoadLibraryW, InitDll/ExitDll).

#include <filesystem>
#include <string>

namespace vardel::host::module_library {

// The module binary inside a bundle for this machine: Contents/<arch>-linux/<name>.so, or
// Contents/x86_64-win/<name>.vst3.
std::filesystem::path BinaryOf(const std::filesystem::path& bundle);

// nullptr on failure, with the reason in error.
void* Open(const std::filesystem::path& binary, std::string& error);
void* Symbol(void* handle, const char* name);
void Close(void* handle);

// The module's own entry point, if it has one; false when it refuses to initialise.
bool Enter(void* handle);
void Exit(void* handle);

}  // namespace vardel::host::module_library
