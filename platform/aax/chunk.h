#pragma once
// A plug-in chunk as an AAX host stores it with a session or a setting: an identifier and bytes.

#include <cstdint>
#include <vector>

#include "platform/aax/four_char_code.h"

namespace vardel::aax {

struct AAX_SPlugInChunk {
  AAX_CTypeID fChunkID = 0;
  std::vector<std::uint8_t> fData;
};

}  // namespace vardel::aax
