// Cost of saving and restoring the plug-in's state (host threads; a restore's apply phase is what a
// running block may wait for), and of the document parse alone, which runs outside that phase.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "plugin/state_document.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {
namespace {

// The lambda runs once, before the first instance is made: it creates a fresh temporary folder and
// sets XDG_DATA_HOME to it for the whole process, so every later instance sees that folder. A
// failed mkdtemp aborts the run.
std::unique_ptr<VardelOrvanthe> MakePlugin() {
  static const bool sandboxed = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "vardel-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    return ::setenv("XDG_DATA_HOME", folder.c_str(), 1) == 0;
  }();
  (void)sandboxed;
  return NewPluginInstance(InstanceInfo{});
}

// A learned state: 50 enabled bands with cuts.
IByteChunk LearnedChunk() {
  // These six names must match the six that BM_ReadStateDocumentOnly passes to ReadStateDocument.
  std::array<StateParamEntry, 6> params = {{{"Effect amount", 50.0}, {"Delta", 0.0}, {"Bypass", 0.0},
                                            {"Learn mode", 0.0}, {"Lower Limit", 20.0}, {"Upper Limit", 20000.0}}};
  std::array<StateFilterEntry, kBandCount> filters;
  for (int i = 0; i < kBandCount; ++i)
    filters[static_cast<std::size_t>(i)] = {true, 150 + 97 * i, -18.0 + 0.3 * i, 12.5 + i};
  const std::string text = WriteStateDocument(params, filters, true, "1.1.2");
  IByteChunk chunk;
  // A 32-bit length comes first and the text after it, which is why BM_ReadStateDocumentOnly skips
  // four bytes.
  chunk.Put(static_cast<std::int32_t>(text.size()));
  chunk.PutBytes(text.data(), static_cast<std::int32_t>(text.size()));
  return chunk;
}

void BM_WriteStateChunk(benchmark::State& state) {
  auto plugin = MakePlugin();
  // Restores the learned state first, so every write serialises the 50 bands.
  plugin->ReadStateChunk(LearnedChunk(), 0);
  for (auto _ : state) {
    IByteChunk chunk;
    plugin->WriteStateChunk(chunk);
    benchmark::DoNotOptimize(chunk.GetData());
  }
}
BENCHMARK(BM_WriteStateChunk)->Unit(benchmark::kMicrosecond);

void BM_ReadStateChunk(benchmark::State& state) {
  auto plugin = MakePlugin();
  const IByteChunk chunk = LearnedChunk();
  // The same chunk is read in every iteration, so each one applies the same state.
  for (auto _ : state) benchmark::DoNotOptimize(plugin->ReadStateChunk(chunk, 0));
}
BENCHMARK(BM_ReadStateChunk)->Unit(benchmark::kMicrosecond);

void BM_ReadStateDocumentOnly(benchmark::State& state) {
  const IByteChunk chunk = LearnedChunk();
  const std::string_view text(reinterpret_cast<const char*>(chunk.GetData()) + 4,
                              static_cast<std::size_t>(chunk.Size()) - 4);
  const std::array<std::string_view, 6> names = {"Effect amount", "Delta",       "Bypass",
                                                 "Learn mode",    "Lower Limit", "Upper Limit"};
  for (auto _ : state) benchmark::DoNotOptimize(ReadStateDocument(text, names, kBandCount));
}
BENCHMARK(BM_ReadStateDocumentOnly)->Unit(benchmark::kMicrosecond);

void BM_NewPluginInstance(benchmark::State& state) {
  // The returned pointer is a temporary, so each iteration times destruction as well as
  // construction.
  for (auto _ : state) benchmark::DoNotOptimize(MakePlugin());
}
BENCHMARK(BM_NewPluginInstance)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardel

BENCHMARK_MAIN();
