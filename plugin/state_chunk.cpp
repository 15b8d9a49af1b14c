#include <algorithm>
#include <limits>

#include "plugin/configuration.h"
#include "plugin/state_document.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {

// The state chunk: int32 length L, then L bytes of the state document's text (no terminator).

bool VardelOrvanthe::WriteStateChunk(IByteChunk& chunk) {
  std::array<StateParamEntry, kParamCount> params;
  for (std::int32_t i = 0; i < kParamCount; ++i)
    params[static_cast<std::size_t>(i)] = {GetParam(i)->GetName(), GetParam(i)->Value()};
  std::array<StateFilterEntry, kBandCount> filters;
  bool setUp = false;
  {
    // The bands and the flag from the same moment between two blocks; the text is written after.
    ProcessingGuard guard(processingLock);
    filters = SnapshotFilters();
    setUp = filtersSetup;
  }
  const std::string text = WriteStateDocument(params, filters, setUp, deliverable.versionText);
  chunk.Put(static_cast<std::int32_t>(text.size()));
  chunk.PutBytes(text.data(), static_cast<std::int32_t>(text.size()));
  return chunk.Size() > 0;
}

namespace {

// Whether the bytes behind a state chunk's length begin a JSON object: every state this plug-in
// writes does, and a factory slot's raw parameter block does not (its first double's low half,
// read as the length, is 0 for every factory amount, and its next byte is not a brace).
bool StartsJsonObject(const IByteChunk& chunk, std::int64_t from) {
  for (std::int64_t at = from; at < chunk.Size(); ++at) {
    const auto byte = static_cast<char>(chunk.GetData()[at]);
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') continue;
    return byte == '{';
  }
  return false;
}

}  // namespace

std::int32_t VardelOrvanthe::ReadStateChunk(const IByteChunk& chunk, std::int32_t start) {
  std::int64_t result = -1;
  std::string_view text;
  std::int32_t length = 0;
  bool document = false;
  if (start >= 0 && chunk.Get(&length, start) >= 0) {
    result = static_cast<std::int64_t>(start) + 4 + length;
    document = length > 0 && StartsJsonObject(chunk, static_cast<std::int64_t>(start) + 4);
    const std::int64_t following = static_cast<std::int64_t>(chunk.Size()) - start - 4;
    if (length > 0 && length <= following) {
      text = std::string_view(reinterpret_cast<const char*>(chunk.GetData()) + start + 4,
                              static_cast<std::size_t>(length));
      text = text.substr(0, text.find('\0'));
    }
  }

  if (!document) {
    // Only a raw parameter block (the factory presets' form) can stand here.
    ProcessingGuard guard(processingLock);
    UnserializeParams(chunk, start);
    OnParamReset(kChangeFromRecall);
  } else {
    // Parsing needs no ordering against blocks; only the application below does.
    std::array<std::string_view, kParamCount> names;
    for (std::int32_t i = 0; i < kParamCount; ++i) names[static_cast<std::size_t>(i)] = GetParam(i)->GetName();
    StateReadPlan plan;
    try {
      plan = ReadStateDocument(text, names, kBandCount);
    } catch (const std::bad_alloc&) {
      plan = StateReadPlan{};  // a document too large to hold reads as an unusable one
    }
    // A document cut short, overwritten or written by a later version is refused whole: its bytes
    // are no parameter block, and half of it would leave a state the user never had.
    if (!plan.complete) return -1;
    // Applied as a whole between two blocks, gains included (the reset re-applies them).
    ProcessingGuard guard(processingLock);
    ApplyStatePlan(plan);
    OnParamReset(kChangeFromRecall);
  }

  // Only a damaged length gives a position beyond 32 bits; it saturates so callers see "past the end".
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::array<StateFilterEntry, kBandCount> VardelOrvanthe::SnapshotFilters() const {
  ProcessingGuard guard(processingLock);
  std::array<StateFilterEntry, kBandCount> filters;
  for (std::size_t b = 0; b < bands.size(); ++b) {
    filters[b] = {bands[b]->IsBandEnabled(), bands[b]->GetBandFrequency(), learnedGains[b], bands[b]->GetBandQ()};
  }
  return filters;
}

void VardelOrvanthe::ApplyStatePlan(const StateReadPlan& plan) {
  for (const auto& [index, value] : plan.paramValues) GetParam(index)->Set(value);
  if (plan.filtersSetup) {
    // Bands that start to filter again (they sat out while learning ran) start afresh: what they
    // held from before learning resumed belongs to other audio.
    if (*plan.filtersSetup && !filtersSetup) {
      for (auto& band : bands) band->RestartAtTarget();
    }
    filtersSetup = *plan.filtersSetup;
    learningComplete = *plan.filtersSetup;
  }
  for (std::size_t b = 0; b < plan.filters.size() && b < bands.size(); ++b) {
    const StateFilterEntry& entry = plan.filters[b];
    // A band given another cut starts on it whole, as a band of a new instance does, instead of
    // carrying the old cut's ringing into the new one.
    if (bands[b]->GetBandFrequency() != entry.frequency || bands[b]->GetBandQ() != entry.q) bands[b]->RestartAtTarget();
    bands[b]->SetBandEnabled(entry.enabled);
    bands[b]->SetBandFrequency(entry.frequency);
    bands[b]->SetBandQ(entry.q);
    learnedGains[b] = entry.learnedGain;
  }
}

}  // namespace vardel
