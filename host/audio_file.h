#pragma once
// Audio files through libsndfile, held as planar 32-bit float channels.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vardel::host {

class AudioFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct AudioData {
  double sampleRate = 0.0;
  std::vector<std::vector<float>> channels;  // planar, all of the same length

  int ChannelCount() const { return static_cast<int>(channels.size()); }
  std::size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
  double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};

// Throws AudioFileError with a message that names the file and the reason.
AudioData ReadAudioFile(const std::filesystem::path& path);
// The container follows the extension: .wav and .aiff/.aif as 32-bit float, .flac as 24-bit.
void WriteAudioFile(const std::filesystem::path& path, const AudioData& audio);

}  // namespace vardel::host
