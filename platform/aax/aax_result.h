#pragma once
// Result codes of the AAX host interface. Only the codes this plug-in produces or relies on are
// named; their values are the ones AAX hosts expect.

#include <cstdint>

namespace vardel::aax {

using AAX_Result = std::int32_t;

inline constexpr AAX_Result AAX_SUCCESS = 0;
inline constexpr AAX_Result AAX_ERROR_INVALID_PARAMETER_ID = -20001;
inline constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
inline constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_INDEX = -20006;
inline constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_ID = -20007;

}  // namespace vardel::aax
