#pragma once
// A collection and effect descriptor that stand in for an AAX host's registration: they record
// every call in order, keep what was described, and can make any step fail, so that a
// description can be checked without a host.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/aax/collection.h"

namespace vardel::aax {

enum class AaxStep {
  kNewDescriptor,
  kAddName,
  kAddPackageName,
  kAddCategory,
  kAddComponent,
  kAddProcPtr,
  kAddEffect,
  kSetManufacturerName,
  kSetPackageVersion,
};

const char* AaxStepName(AaxStep step);

struct AaxCall {
  AaxStep step;
  std::string text;        // name, package name, effect ID or manufacturer name
  std::int64_t value = 0;  // category, proc ID or package version
  AAX_Result result = AAX_SUCCESS;
};

class RecordingCollection;

class RecordingEffectDescriptor final : public AAX_IEffectDescriptor {
public:
  explicit RecordingEffectDescriptor(RecordingCollection& owner) : owner_(owner) {}

  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(std::uint32_t category) override;
  AAX_Result AddComponent(const AaxComponent& component) override;
  AAX_Result AddProcPtr(AaxCreateProc proc, AAX_CProcPtrID id) override;

  // What was added successfully, in order.
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<std::uint32_t>& Categories() const { return categories_; }
  const std::vector<AaxComponent>& Components() const { return components_; }
  // The create function registered under an ID, or null.
  AaxCreateProc ProcPtr(AAX_CProcPtrID id) const;

private:
  RecordingCollection& owner_;
  std::vector<std::string> names_;
  std::vector<std::uint32_t> categories_;
  std::vector<AaxComponent> components_;
  std::vector<std::pair<AAX_CProcPtrID, AaxCreateProc>> procs_;
};

class RecordingCollection final : public AAX_ICollection {
public:
  static constexpr int kEveryCall = -1;

  // From now on the step answers `code`: at every call, or only at its occurrence-th call
  // (counted from 0). A failing kNewDescriptor answers null.
  void FailStep(AaxStep step, AAX_Result code, int occurrence = kEveryCall);

  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(std::uint32_t version) override;

  const std::vector<AaxCall>& Calls() const { return calls_; }
  std::vector<AaxStep> Steps() const;
  std::vector<AaxCall> CallsOf(AaxStep step) const;

  const std::vector<std::unique_ptr<RecordingEffectDescriptor>>& Descriptors() const { return descriptors_; }
  // Effects added successfully: effect ID and the descriptor passed with it.
  const std::vector<std::pair<std::string, AAX_IEffectDescriptor*>>& Effects() const { return effects_; }

  // Records one call and answers the code that FailStep set for it (success otherwise).
  AAX_Result Record(AaxStep step, std::string text, std::int64_t value);

private:
  std::vector<AaxCall> calls_;
  std::map<std::pair<AaxStep, int>, AAX_Result> failures_;
  std::map<AaxStep, int> callCounts_;
  std::vector<std::unique_ptr<RecordingEffectDescriptor>> descriptors_;
  std::vector<std::pair<std::string, AAX_IEffectDescriptor*>> effects_;
};

}  // namespace vardel::aax
