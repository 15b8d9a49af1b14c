#pragma once
// A magnitude spectrum that the audio thread publishes after each analysis and the UI thread reads
// while blocks run. Each value is stored and loaded whole (relaxed atomics); a reader may see
// values of two consecutive analyses side by side, which a spectrum display never shows.

#include <atomic>
#include <cstddef>
#include <memory>

namespace vardel {

class PublishedSpectrum {
public:
  static constexpr int kBinCount = 4096;

  PublishedSpectrum() : values_(new std::atomic<double>[kBinCount]) { Clear(); }

  void Publish(const double* magnitudes) noexcept {
    // Through a local pointer: otherwise each atomic store makes the compiler fetch it again.
    std::atomic<double>* values = values_.get();
    for (std::size_t i = 0; i < kBinCount; ++i) values[i].store(magnitudes[i], std::memory_order_relaxed);
  }
  double Load(int bin) const noexcept { return values_[static_cast<std::size_t>(bin)].load(std::memory_order_relaxed); }
  void Clear() noexcept {
    for (std::size_t i = 0; i < kBinCount; ++i) values_[i].store(0.0, std::memory_order_relaxed);
  }

private:
  std::unique_ptr<std::atomic<double>[]> values_;
};

}  // namespace vardel
