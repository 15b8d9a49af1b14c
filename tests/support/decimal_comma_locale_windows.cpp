// Windows: the C runtime's own German locale. The C++ runtime of mingw knows only the "C" locale, so
// the C++ global locale stays as it is.

#include "decimal_comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace vardel::test {

DecimalCommaLocale::DecimalCommaLocale() {
  if (std::setlocale(LC_ALL, "German_Germany.1252") == nullptr && std::setlocale(LC_ALL, "de-DE") == nullptr) return;
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  active_ = std::strcmp(probe, "0,5") == 0;
}

DecimalCommaLocale::~DecimalCommaLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace vardel::test
