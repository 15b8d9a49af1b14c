#include "plugin/vardel_orvanthe.h"

#include "editor/load_editor_page.h"
#include "plugin/configuration.h"
#include "plugin/factory_presets.h"
#include "plugin/parameters.h"

namespace vardel {

VardelOrvanthe::VardelOrvanthe(const InstanceInfo& info, const DeliverableConfig& deliverableConfig)
    // The framework base from the configuration record, then the members in declaration order
    // (their initialisers).
    : WebViewEditorDelegate(MakePluginConfig(deliverableConfig), info), deliverable(deliverableConfig) {
  InitParameters(*this);
  // Every time the editor's web view is ready, it loads the stored page.
  SetPageLoadHook([this] { LoadEditorPage(*this); });
  uiMode = ReadPreferences();
  BuildAnalysisState();
  // Preset slot 0 holds the state as it is now (so needs the parameters and the analysis state
  // above); then the factory presets.
  MakeDefaultPreset();
  MakeFactoryPresets(*this);
}

VardelOrvanthe::~VardelOrvanthe() {
  // A host may release the instance on another thread than the UI thread: no tick may run into
  // members that are being released.
  StopIdleTicks();
  // The peak finder, then the bands in index order; the buffers, the oversampler and the plain
  // members follow in reverse declaration order.
  peakFinder.reset();
  for (auto& band : bands) band.reset();
}

std::recursive_mutex& PluginCreationLock() {
  // In static storage, so a host that unloads the module takes the lock with it. Only creation
  // takes it; an instance a host releases late never touches it.
  static std::recursive_mutex lock;
  return lock;
}

std::unique_ptr<VardelOrvanthe> NewPluginInstance(const InstanceInfo& info) {
  std::lock_guard lock(PluginCreationLock());
  return std::make_unique<VardelOrvanthe>(info);
}

}  // namespace vardel
