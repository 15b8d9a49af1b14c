// The three functions a Linux VST3 host looks up in the module. Compiled into each module
// (not into the wrapper library) so that the linker keeps and exports them.

#include "platform/vst3/plugin_factory.h"

#define VARDEL_VST3_EXPORT extern "C" __attribute__((visibility("default")))

VARDEL_VST3_EXPORT v3_plugin_factory** GetPluginFactory() { return vardel::vst3::AcquireFactory(); }

// Linux hosts call these once after loading and before unloading; nothing is held between them.
VARDEL_VST3_EXPORT bool ModuleEntry(void*) { return true; }
VARDEL_VST3_EXPORT bool ModuleExit() { return true; }
