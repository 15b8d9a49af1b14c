// Builds for hosts without X11 windows: no view, so hosts show their generic controls.

#include "platform/vst3/editor_view.h"

namespace vardel::vst3 {

v3_plugin_view** CreateEditorView(PluginInstance&, WrappedPlugin&, HostServices, const EditorViewProgram&) {
  return nullptr;
}

}  // namespace vardel::vst3
