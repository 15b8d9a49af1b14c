/*
 * Reads and writes audio through libsndfile, moving samples between its interleaved frames and
 * planar float channels in blocks of 4096 frames. Reading checks the path before opening it, so a
 * missing file or a folder gets its own message; writing chooses the container from the extension.
 * Every failure throws AudioFileError naming the file, and SndfilePtr closes the handle on every
 * return or throw.
 */
#include "host/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace vardel::host {
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// The extension is lower-cased first, so ".WAV" and ".Aiff" match; any other extension, or none,
// throws before a file is created.
int FormatFor(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".wav") return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  if (ext == ".aif" || ext == ".aiff") return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
  if (ext == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  throw AudioFileError("cannot write '" + path.string() + "': use a .wav, .aiff or .flac name");
}

}  // namespace

AudioData ReadAudioFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) throw AudioFileError("input file not found: '" + path.string() + "'");
  if (std::filesystem::is_directory(path, ec)) throw AudioFileError("input is a folder, not an audio file: '" + path.string() + "'");
  SF_INFO info{};
  SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
  // No handle exists yet, so sf_strerror(nullptr) reports the error of the failed open.
  if (!file) throw AudioFileError("cannot read '" + path.string() + "': " + sf_strerror(nullptr));
  if (info.channels < 1 || info.samplerate <= 0) throw AudioFileError("'" + path.string() + "' holds no audio");
  AudioData audio;
  audio.sampleRate = info.samplerate;
  audio.channels.assign(static_cast<std::size_t>(info.channels), {});
  // With more than two channels, the channel count is returned with every channel empty and no
  // samples read.
  if (info.channels > 2) return audio;  // the caller decides what to say about the layout
  // Room for 4096 interleaved frames; sample c of frame i sits at i * channels + c.
  std::vector<float> interleaved(static_cast<std::size_t>(4096 * info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), 4096);
    // Zero frames ends the loop both at end of file and on error; sf_error below tells the two
    // apart.
    if (got <= 0) break;
    for (int c = 0; c < info.channels; ++c) {
      auto& ch = audio.channels[static_cast<std::size_t>(c)];
      for (sf_count_t i = 0; i < got; ++i) ch.push_back(interleaved[static_cast<std::size_t>(i * info.channels + c)]);
    }
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR)
    throw AudioFileError("cannot read '" + path.string() + "': " + sf_strerror(file.get()));
  return audio;
}

void WriteAudioFile(const std::filesystem::path& path, const AudioData& audio) {
  SF_INFO info{};
  // Rounded to a whole rate: 44100.4 becomes 44100.
  info.samplerate = static_cast<int>(std::lround(audio.sampleRate));
  info.channels = audio.ChannelCount();
  info.format = FormatFor(path);
  // Rejects a rate, channel count and format that libsndfile cannot write together, before any
  // file is created.
  if (!sf_format_check(&info)) throw AudioFileError("cannot write '" + path.string() + "' in that format");
  SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) throw AudioFileError("cannot write '" + path.string() + "': " + sf_strerror(nullptr));
  // Integer formats clip rather than wrap when a filtered peak exceeds full scale.
  sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // Frames are counted from the first channel, so every other channel must be at least this long.
  const std::size_t frames = audio.Frames();
  std::vector<float> interleaved(4096 * static_cast<std::size_t>(info.channels));
  for (std::size_t start = 0; start < frames; start += 4096) {
    // The last block may be short: 10000 frames are written as 4096, 4096 and 1808.
    const std::size_t n = std::min<std::size_t>(4096, frames - start);
    for (std::size_t i = 0; i < n; ++i)
      for (int c = 0; c < info.channels; ++c)
        interleaved[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)] = audio.channels[static_cast<std::size_t>(c)][start + i];
    // A write of fewer frames than given counts as a failure.
    if (sf_writef_float(file.get(), interleaved.data(), static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
      throw AudioFileError("cannot write '" + path.string() + "': " + sf_strerror(file.get()));
  }
}

}  // namespace vardel::host
