// A state chunk comes from a host project, a preset slot or a user-preset file, any of which may be
// damaged. Reading any bytes must neither crash nor corrupt the instance: afterwards every parameter
// is inside its range and the state still writes and reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/framework/byte_chunk.h"
#include "plugin/vardel_orvanthe.h"

namespace {

vardel::VardelOrvanthe& Plugin() {
  static std::unique_ptr<vardel::VardelOrvanthe> plugin = [] {
    // Keep the fuzzer away from the real user's settings folder.
    std::string folder = (std::filesystem::temp_directory_path() / "vardel-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return vardel::NewPluginInstance(vardel::InstanceInfo{});
  }();
  return *plugin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vardel::VardelOrvanthe& plugin = Plugin();
  vardel::IByteChunk chunk;
  chunk.PutBytes(data, static_cast<std::int32_t>(size));
  plugin.ReadStateChunk(chunk, 0);
  for (std::int32_t i = 0; i < plugin.NParams(); ++i) {
    const vardel::IParam& param = *plugin.GetParam(i);
    if (!(param.Value() >= param.GetMin() && param.Value() <= param.GetMax())) std::abort();
  }
  vardel::IByteChunk written;
  if (!plugin.WriteStateChunk(written)) std::abort();
  if (plugin.ReadStateChunk(written, 0) != written.Size()) std::abort();
  return 0;
}
