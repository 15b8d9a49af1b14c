#pragma once
// What an AAX host hands a plug-in module while it registers it: a collection of effect
// descriptors, each naming one effect, its processing components and its create functions.

#include <cstdint>

#include "platform/aax/aax_result.h"
#include "platform/aax/component.h"

namespace vardel::aax {

// Base of every object a create function hands to the host.
class AAX_IACFUnknown {
public:
  virtual ~AAX_IACFUnknown() = default;
};

// A create function: a new object owned by the caller, or null when creation failed.
using AaxCreateProc = AAX_IACFUnknown* (*)();

using AAX_CProcPtrID = std::int32_t;
inline constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectParameters = 0;
inline constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectGUI = 1;

class AAX_IEffectDescriptor {
public:
  virtual ~AAX_IEffectDescriptor() = default;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(std::uint32_t category) = 0;
  virtual AAX_Result AddComponent(const AaxComponent& component) = 0;
  virtual AAX_Result AddProcPtr(AaxCreateProc proc, AAX_CProcPtrID id) = 0;
};

class AAX_ICollection {
public:
  virtual ~AAX_ICollection() = default;
  // A descriptor the collection owns, or null.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(std::uint32_t version) = 0;
};

}  // namespace vardel::aax
