#pragma once
// The editor's IPlugView. On Linux it embeds the editor view program's window into the host's
// X11 window and runs on the host's run loop; builds for other platforms offer no view.

#include "platform/vst3/vst3_abi.h"
#include "platform/vst3/wrapped_plugin.h"

namespace vardel::vst3 {

class PluginInstance;

// A new view with one reference owned by the caller, or nullptr when this build or machine has no
// editor to show (the host then shows its generic controls). The view holds a reference to the
// instance for its lifetime. hostContext is what the host passed to initialize (may be nullptr).
v3_plugin_view** CreateEditorView(PluginInstance& instance, WrappedPlugin& plugin, v3_funknown** hostContext);

}  // namespace vardel::vst3
