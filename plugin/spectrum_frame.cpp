#include "plugin/spectrum_frame.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "plugin/vardel_orvanthe.h"

namespace vardel {

double SpectrumPointFrequency(std::int32_t point) noexcept {
  // 10^(i * 3/255 + log10 20), with the exponent's constants as the chart has always used them.
  const double hz = std::pow(10.0, point * 0.011764705882352941 + 1.3010299956639813);
  return std::floor(10.0 * hz) / 10.0;
}

const SpectrumPointValues& SpectrumPointFrequencies() noexcept {
  static const SpectrumPointValues frequencies = [] {
    SpectrumPointValues f{};
    for (std::int32_t i = 0; i < kSpectrumPointCount; ++i) f[static_cast<std::size_t>(i)] = SpectrumPointFrequency(i);
    return f;
  }();
  return frequencies;
}

std::int32_t SpectrumPointBin(double hz, std::int32_t sampleRate) noexcept {
  if (sampleRate <= 0) return -1;
  return static_cast<std::int32_t>(std::round(hz * kAnalysisFftSize / static_cast<double>(sampleRate)));
}

double SpectrumLevelDb(double magnitude) noexcept {
  const double db = std::log(std::fabs(magnitude)) * 8.685889638065037;
  return db > kSpectrumFloorDb ? db : kSpectrumFloorDb;  // also for NaN
}

double CutCurveLevelDb(double magnitude) noexcept { return 20.0 * std::log10(std::fabs(magnitude)); }

std::string WriteSpectrumFrame(const SpectrumFrame& frame) {
  const auto array = [](const SpectrumPointValues& values) {
    nlohmann::json a = nlohmann::json::array();
    a.get_ref<nlohmann::json::array_t&>().reserve(values.size());
    for (const double v : values) a.push_back(v);
    return a;
  };
  const nlohmann::json document = {
      {"complete", frame.complete},
      {"eq", array(frame.eq)},
      {"freqs", array(SpectrumPointFrequencies())},
      {"in", array(frame.in)},
      {"out", array(frame.out)},
  };
  return document.dump();
}

void VardelOrvanthe::SendSpectrumFrame() {}

}  // namespace vardel
