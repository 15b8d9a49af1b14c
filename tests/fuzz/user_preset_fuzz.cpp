// A user-preset file may be damaged, truncated or not ours at all. Loading any bytes must neither
// crash nor corrupt the instance: every parameter stays inside its range, the preset slots keep
// their count and the state still writes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "plugin/vardel_orvanthe.h"

namespace {

struct Fixture {
  std::filesystem::path root;
  std::unique_ptr<vardel::VardelOrvanthe> plugin;
};

Fixture& Get() {
  static Fixture fixture = [] {
    Fixture f;
    // Keep the fuzzer away from the real user's settings folder.
    std::string folder = (std::filesystem::temp_directory_path() / "vardel-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    f.root = folder;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    f.plugin = vardel::NewPluginInstance(vardel::InstanceInfo{});
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Get().root, ignored);
    });
    return f;
  }();
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = Get();
  {
    std::ofstream file(f.root / "VardelOrvanthe" / "fuzz.fxp", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  f.plugin->LoadUserPreset("fuzz");
  for (std::int32_t i = 0; i < f.plugin->NParams(); ++i) {
    const vardel::IParam& param = *f.plugin->GetParam(i);
    if (!(param.Value() >= param.GetMin() && param.Value() <= param.GetMax())) std::abort();
  }
  if (f.plugin->NPresets() != 14) std::abort();
  vardel::IByteChunk written;
  if (!f.plugin->WriteStateChunk(written)) std::abort();
  return 0;
}
