/*
 * Every registration call goes through RecordingCollection::Record. Record counts calls per step,
 * picks any failure code set by FailStep, and appends the call to calls_; descriptors record
 * through their owning collection. Each Add method keeps its item only when Record answered
 * success. Names, Components and the like therefore hold just the successful calls, while Calls
 * holds every call, failed ones included. The collection owns the descriptors, so they live as
 * long as it does.
 */
#include "platform/aax/recording_collection.h"

#include <algorithm>

namespace vardel::aax {

namespace {
// Null text is recorded as "(null)", which keeps it apart from an empty string.
std::string TextOrNull(const char* text) { return text ? std::string(text) : std::string("(null)"); }
}  // namespace

const char* AaxStepName(AaxStep step) {
  switch (step) {
    case AaxStep::kNewDescriptor: return "NewDescriptor";
    case AaxStep::kAddName: return "AddName";
    case AaxStep::kAddPackageName: return "AddPackageName";
    case AaxStep::kAddCategory: return "AddCategory";
    case AaxStep::kAddComponent: return "AddComponent";
    case AaxStep::kAddProcPtr: return "AddProcPtr";
    case AaxStep::kAddEffect: return "AddEffect";
    case AaxStep::kSetManufacturerName: return "SetManufacturerName";
    case AaxStep::kSetPackageVersion: return "SetPackageVersion";
  }
  // A value outside the listed steps gets "?".
  return "?";
}

AAX_Result RecordingEffectDescriptor::AddName(const char* name) {
  const AAX_Result result = owner_.Record(AaxStep::kAddName, TextOrNull(name), 0);
  if (result == AAX_SUCCESS) names_.push_back(TextOrNull(name));
  return result;
}

AAX_Result RecordingEffectDescriptor::AddCategory(std::uint32_t category) {
  const AAX_Result result = owner_.Record(AaxStep::kAddCategory, {}, category);
  if (result == AAX_SUCCESS) categories_.push_back(category);
  return result;
}

AAX_Result RecordingEffectDescriptor::AddComponent(const AaxComponent& component) {
  // The recorded value is the index the component would take, i.e. how many are already kept;
  // after a failed add, the next call records the same index.
  const AAX_Result result = owner_.Record(AaxStep::kAddComponent, {}, static_cast<std::int64_t>(components_.size()));
  if (result == AAX_SUCCESS) components_.push_back(component);
  return result;
}

AAX_Result RecordingEffectDescriptor::AddProcPtr(AaxCreateProc proc, AAX_CProcPtrID id) {
  const AAX_Result result = owner_.Record(AaxStep::kAddProcPtr, {}, id);
  // Duplicate IDs are kept; ProcPtr finds the first one registered under an ID.
  if (result == AAX_SUCCESS) procs_.emplace_back(id, proc);
  return result;
}

AaxCreateProc RecordingEffectDescriptor::ProcPtr(AAX_CProcPtrID id) const {
  const auto it = std::find_if(procs_.begin(), procs_.end(), [id](const auto& entry) { return entry.first == id; });
  return it == procs_.end() ? nullptr : it->second;
}

void RecordingCollection::FailStep(AaxStep step, AAX_Result code, int occurrence) {
  // Setting the same step and occurrence again replaces the code.
  failures_[{step, occurrence}] = code;
}

AAX_Result RecordingCollection::Record(AaxStep step, std::string text, std::int64_t value) {
  // The occurrence is the count before this call, starting at 0, and failed calls count too:
  // FailStep(kAddName, code, 1) fails only the second AddName.
  const int occurrence = callCounts_[step]++;
  AAX_Result result = AAX_SUCCESS;
  // A specific occurrence wins over kEveryCall; since kEveryCall is -1 and occurrences start at 0,
  // the two keys never collide.
  if (auto it = failures_.find({step, occurrence}); it != failures_.end()) {
    result = it->second;
  } else if (auto every = failures_.find({step, kEveryCall}); every != failures_.end()) {
    result = every->second;
  }
  calls_.push_back({step, std::move(text), value, result});
  return result;
}

AAX_IEffectDescriptor* RecordingCollection::NewDescriptor() {
  // A failed NewDescriptor is still recorded, but no descriptor is created.
  if (Record(AaxStep::kNewDescriptor, {}, 0) != AAX_SUCCESS) return nullptr;
  descriptors_.push_back(std::make_unique<RecordingEffectDescriptor>(*this));
  return descriptors_.back().get();
}

AAX_Result RecordingCollection::AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) {
  const AAX_Result result = Record(AaxStep::kAddEffect, TextOrNull(effectId), 0);
  // The descriptor pointer is kept as given, null included.
  if (result == AAX_SUCCESS) effects_.emplace_back(TextOrNull(effectId), descriptor);
  return result;
}

AAX_Result RecordingCollection::SetManufacturerName(const char* name) {
  return Record(AaxStep::kSetManufacturerName, TextOrNull(name), 0);
}

AAX_Result RecordingCollection::AddPackageName(const char* name) {
  return Record(AaxStep::kAddPackageName, TextOrNull(name), 0);
}

AAX_Result RecordingCollection::SetPackageVersion(std::uint32_t version) {
  return Record(AaxStep::kSetPackageVersion, {}, version);
}

std::vector<AaxStep> RecordingCollection::Steps() const {
  std::vector<AaxStep> steps;
  for (const AaxCall& call : calls_) steps.push_back(call.step);
  return steps;
}

std::vector<AaxCall> RecordingCollection::CallsOf(AaxStep step) const {
  std::vector<AaxCall> matching;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(matching),
               [step](const AaxCall& call) { return call.step == step; });
  return matching;
}

}  // namespace vardel::aax
