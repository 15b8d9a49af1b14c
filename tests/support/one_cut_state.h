#pragma once
// The text of a state document that holds one learned cut (band 0) and nothing else, applied at
// "Effect amount" 100 %: a learned state made to measure instead of learned from audio.

#include <string>

namespace vardel::test {

inline std::string OneCutStateText(double hz, double q, double cutDb, const char* version = "1.1.2") {
  std::string text = R"({"filters":[)";
  text += R"({"e":true,"f":)" + std::to_string(hz) + R"(,"g":)" + std::to_string(cutDb) + R"(,"q":)" +
          std::to_string(q) + "}";
  for (int i = 1; i < 50; ++i) text += R"(,{"e":false,"f":1000.0,"g":0.0,"q":1.0})";
  return text +
         R"(],"filtersSetup":true,"params":[{"name":"Effect amount","value":100.0},)"
         R"({"name":"Delta","value":0.0},{"name":"Bypass","value":0.0},{"name":"Learn mode","value":0.0},)"
         R"({"name":"Lower Limit","value":20.0},{"name":"Upper Limit","value":20000.0}],"version":")" +
         version + R"("})";
}

}  // namespace vardel::test
