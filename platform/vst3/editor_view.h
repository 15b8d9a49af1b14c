#pragma once
// The editor's IPlugView. On Linux it embeds the editor view program's window into the host's
// X11 window and runs on the host's run loop; builds for other platforms offer no view.

#include <string>

#include "platform/vst3/vst3_abi.h"
#include "platform/vst3/wrapped_plugin.h"

namespace vardel::vst3 {

// The module's own editor view program and what it shows. A module without one (an empty file
// name) offers hosts no editor window.
struct EditorViewProgram {
  std::string fileName;     // beside the module, in the bundle's Contents/<arch>-linux/
  std::string windowTitle;  // of a window of its own; empty: the program's default
};

class PluginInstance;

// Host objects besides the plug frame that may offer the host's run loop: the context of
// initialize and the component handler (either may be nullptr).
struct HostServices {
  v3_funknown** context = nullptr;
  v3_funknown** componentHandler = nullptr;
};

// A new view with one reference owned by the caller, or nullptr when this module, build or machine
// has no editor to show (the host then shows its generic controls). The view holds a reference to
// the instance for its lifetime.
v3_plugin_view** CreateEditorView(PluginInstance& instance, WrappedPlugin& plugin, HostServices host,
                                  const EditorViewProgram& program);

}  // namespace vardel::vst3
