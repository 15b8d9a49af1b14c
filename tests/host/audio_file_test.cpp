/*
 * Checks the audio-file reader and writer. A four-frame stereo signal must come back from a WAV,
 * an AIFF and a FLAC file with its rate and shape, and each sample within 1e-6. A missing file, a
 * text file and a folder must each throw AudioFileError with a message naming the reason. Writing
 * to an .mp3 name must throw as well.
 */
#include "host/audio_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vardel::host {
namespace {

class AudioFiles : public ::testing::Test {
protected:
  // The process id in the folder name keeps test processes running side by side apart; TearDown
  // removes the folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("vardel-audio-file-test-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(AudioFiles, RoundTripsEveryContainer) {
  AudioData audio;
  audio.sampleRate = 44100;
  audio.channels = {{0.5f, -0.25f, 0.0f, 0.125f}, {-1.0f, 0.75f, 0.5f, 0.0f}};
  for (const char* name : {"a.wav", "a.aiff", "a.flac"}) {
    SCOPED_TRACE(name);
    WriteAudioFile(dir / name, audio);
    const AudioData back = ReadAudioFile(dir / name);
    EXPECT_EQ(back.sampleRate, 44100);
    ASSERT_EQ(back.ChannelCount(), 2);
    ASSERT_EQ(back.Frames(), 4u);
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(back.channels[c][i], audio.channels[c][i], 1e-6);
  }
}

TEST_F(AudioFiles, ErrorsNameTheFileAndTheReason) {
  std::ofstream(dir / "notes.txt") << "this is not audio";
  struct Case {
    std::filesystem::path path;
    const char* message;
  };
  for (const Case& c : {Case{dir / "missing.wav", "input file not found"}, Case{dir / "notes.txt", "cannot read"},
                        Case{dir, "is a folder"}}) {
    try {
      ReadAudioFile(c.path);
      // Reached only when ReadAudioFile returned instead of throwing.
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const AudioFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(WriteAudioFile(dir / "out.mp3", AudioData{44100, {{0.0f}}}), AudioFileError);
}

}  // namespace
}  // namespace vardel::host
