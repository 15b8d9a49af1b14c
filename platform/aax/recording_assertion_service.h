#pragma once
// An assertion service that keeps every report, for tests of what a description reports.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/aax/assertion_service.h"

namespace vardel::aax {

class RecordingAssertionService final : public AaxAssertionService {
public:
  struct Report {
    std::string file;
    std::int32_t line;
    std::string condition;
  };

  void HandleAssertFailure(const char* file, std::int32_t line, const char* condition) override {
    reports.push_back({file ? file : "", line, condition ? condition : ""});
  }

  std::vector<Report> reports;
};

}  // namespace vardel::aax
