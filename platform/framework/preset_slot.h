#pragma once
// One preset slot: filled by the plug-in's constructor, read back by preset restore (by index from
// a host's program selector, by name from the editor page).

#include <string>

#include "platform/framework/byte_chunk.h"

namespace vardel {

struct PresetSlot {
  bool initialized = false;
  std::string name;
  IByteChunk chunk;
};

}  // namespace vardel
