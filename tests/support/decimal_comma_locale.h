#pragma once
// Runs a test under a locale whose decimal separator is a comma (German), the way some hosts set
// the process's locale, so a test can prove that scripts, documents and files still carry decimal
// points. The locale is compiled once per process into a temporary folder with localedef (from
// Debian's "locales" sources), so the test does not depend on what the machine has generated.

namespace vardel::test {

class DecimalCommaLocale {
public:
  // Switches the C and C++ global locales; Active() tells whether that worked.
  DecimalCommaLocale();
  // Back to the "C" locale.
  ~DecimalCommaLocale();
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  bool Active() const noexcept { return active_; }

private:
  bool active_ = false;
};

}  // namespace vardel::test
