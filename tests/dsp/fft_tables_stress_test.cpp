// The tables are built exactly once when many audio threads make the first call together, and no
// caller returns before they are complete. Its own binary, so these calls are the first of the
// process; also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "dsp/complex_fft.h"
#include "dsp/fft_tables.h"

namespace vardel {
namespace {

TEST(FftTablesStressTest, ConcurrentFirstCallsBuildCompleteTablesOnce) {
  constexpr int kThreads = 8;
  constexpr int kN = 8192;
  std::latch start(kThreads);
  std::vector<int> failures(kThreads, -1);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<FftComplex> buffer(kN, FftComplex{0.0f, 0.0f});
      buffer[0] = {1.0f, 0.0f};
      start.arrive_and_wait();
      InitFftTables();
      // The last entries written by the build: the end of the largest twiddle table and of the
      // largest permutation row. A caller that returned early would see them unset.
      int bad = 0;
      const FftComplex last = fft_detail::gFftTwiddleStorage[fft_detail::kFftTwiddleStorageSize - 1];
      bad += !(last.re > 0.7f && last.im > 0.7f);
      bad += FftBinIndex(kFftMaxSize, kFftMaxSize / 2) != 1;
      ComplexFft(buffer.data(), kN, 0);
      for (const FftComplex& v : buffer) bad += v.re != 1.0f || v.im != 0.0f;
      failures[t] = bad;
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;

  // A later call is a no-op: the tables keep their contents.
  const FftComplex before = fft_detail::gFftTwiddleStorage[17];
  InitFftTables();
  EXPECT_EQ(before.re, fft_detail::gFftTwiddleStorage[17].re);
  EXPECT_EQ(before.im, fft_detail::gFftTwiddleStorage[17].im);
}

}  // namespace
}  // namespace vardel
