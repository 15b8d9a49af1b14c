#pragma once
// The latest kLength samples of a signal, oldest first, kept as a ring so that appending a block
// never moves or allocates: storage is allocated once, by the constructor.

#include <cstdint>
#include <vector>

namespace vardel {

class SampleHistory {
public:
  static constexpr int kLength = 8192;  // a power of two: positions wrap with a mask

  SampleHistory() : samples_(kLength, 0.0) {}

  // Appends one sample and drops the oldest.
  void Append(double sample) noexcept {
    samples_[static_cast<std::size_t>(next_)] = sample;
    next_ = (next_ + 1) & (kLength - 1);
  }

  // Sample i, counted from the oldest (0) to the latest (kLength - 1).
  double OldestFirst(int i) const noexcept {
    return samples_[static_cast<std::size_t>((next_ + i) & (kLength - 1))];
  }

  // The history as two contiguous runs, oldest first: [older, older + olderCount) then
  // [newer, newer + kLength - olderCount).
  const double* Older() const noexcept { return samples_.data() + next_; }
  int OlderCount() const noexcept { return kLength - next_; }
  const double* Newer() const noexcept { return samples_.data(); }

  // The ring's storage (kLength samples, in storage order rather than oldest first).
  const std::vector<double>& Storage() const noexcept { return samples_; }

  // kLength zeros again.
  void Clear() noexcept {
    for (double& s : samples_) s = 0.0;
    next_ = 0;
  }

private:
  std::vector<double> samples_;
  int next_ = 0;  // position of the oldest sample, where the next one is written
};

}  // namespace vardel
