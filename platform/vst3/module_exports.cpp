// The functions a VST3 host looks up in the module: GetPluginFactory everywhere, ModuleEntry and
// ModuleExit on Linux, InitDll and ExitDll on Windows (exports.map and exports.def name them).
// Compiled into each module (not into the wrapper library) so that the linker keeps them.

#include "platform/vst3/plugin_factory.h"
#include "platform/vst3/thread_timer.h"

#if defined(_WIN32)
#define VARDEL_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define VARDEL_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

VARDEL_VST3_EXPORT v3_plugin_factory** GetPluginFactory() { return vardel::vst3::AcquireFactory(); }

// Hosts call these once after loading and before unloading. Between them a Windows module holds
// its own timers' window class, and windows a host left to threads that have not dispatched their
// messages since; both must not outlive the module's code. (DllMain may not call into user32.)
#if defined(_WIN32)
VARDEL_VST3_EXPORT bool InitDll() { return true; }
VARDEL_VST3_EXPORT bool ExitDll() {
  vardel::vst3::ThreadTimer::AtModuleExit();
  return true;
}
#else
VARDEL_VST3_EXPORT bool ModuleEntry(void*) { return true; }
VARDEL_VST3_EXPORT bool ModuleExit() { return true; }
#endif
