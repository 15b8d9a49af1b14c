// A user-preset file may be damaged, truncated or not ours at all. Loading any bytes must neither
// crash nor corrupt the instance: every parameter stays inside its range, the preset slots keep
// their count and the state still writes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "sandboxed_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& [root, plugin] = vardel::fuzz::TheSandboxedPlugin();
  {
    std::ofstream file(root / "VardelOrvanthe" / "fuzz.fxp", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  plugin->LoadUserPreset("fuzz");
  for (std::int32_t i = 0; i < plugin->NParams(); ++i) {
    const vardel::IParam& param = *plugin->GetParam(i);
    if (!(param.Value() >= param.GetMin() && param.Value() <= param.GetMax())) std::abort();
  }
  if (plugin->NPresets() != 14) std::abort();
  vardel::IByteChunk written;
  if (!plugin->WriteStateChunk(written)) std::abort();
  return 0;
}
