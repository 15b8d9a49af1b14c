#include "platform/aax/stem_format.h"

#include <array>

namespace vardel::aax {

namespace {

// Index = channel count; each entry is the layout AAX hosts take by default for that width.
constexpr std::array<AAX_EStemFormat, 17> kDefaultStemFormats = {
    kAaxStemFormatNone,      kAaxStemFormatMono,      kAaxStemFormatStereo,    MakeStemFormat(2, 3),
    MakeStemFormat(14, 4),   MakeStemFormat(5, 5),    MakeStemFormat(6, 6),    MakeStemFormat(11, 7),
    MakeStemFormat(12, 8),   MakeStemFormat(18, 9),   MakeStemFormat(13, 10),  kAaxStemFormatNone,
    kAaxStemFormatNone,      kAaxStemFormatNone,      kAaxStemFormatNone,      kAaxStemFormatNone,
    MakeStemFormat(19, 16),
};

}  // namespace

AAX_EStemFormat StemFormatForChannelCount(int channelCount) noexcept {
  if (channelCount < 0 || channelCount >= static_cast<int>(kDefaultStemFormats.size())) {
    return kAaxStemFormatNone;
  }
  return kDefaultStemFormats[static_cast<std::size_t>(channelCount)];
}

}  // namespace vardel::aax
