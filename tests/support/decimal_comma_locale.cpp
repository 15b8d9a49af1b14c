#include "decimal_comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <string>
#include <system_error>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace vardel::test {
namespace {

constexpr const char* kLocaleName = "de_DE.UTF-8";

// The folder holding the compiled locale, made on first use and removed at exit.
const std::string& LocaleFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vardel-locale-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    const std::string dir = pattern;
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + dir + "/" + kLocaleName + "' >/dev/null 2>&1";
    // localedef warns (exit code 1) about some sources yet writes a usable locale.
    (void)std::system(command.c_str());
    static const std::string removeAtExit = dir;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    return dir;
  }();
  return folder;
}

}  // namespace

DecimalCommaLocale::DecimalCommaLocale() {
  const std::string& folder = LocaleFolder();
  if (folder.empty()) return;
  setenv("LOCPATH", folder.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
  // glibc keeps a list of locale names for the rest of the process: not a leak of ours.
  __lsan_disable();
#endif
  try {
    std::locale::global(std::locale(kLocaleName));
    std::setlocale(LC_ALL, kLocaleName);
  } catch (const std::runtime_error&) {
  }
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  active_ = std::strcmp(probe, "0,5") == 0;
}

DecimalCommaLocale::~DecimalCommaLocale() {
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
}

}  // namespace vardel::test
