#include "plugin/settings_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/configuration.h"

namespace vardel {

namespace {

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // getpwuid_r: the plug-in may be created on any host thread.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
    return result->pw_dir;
  return "/tmp";
}

}  // namespace

SettingsFolder SettingsFolder::ForCurrentUser() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    base = HomeFolder() / ".local" / "share";
  }
  return SettingsFolder(base / std::string(kPluginName));
}

bool SettingsFolder::Exists() const {
  struct stat info {};
  return ::stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SettingsFolder::CreateIfMissing() const {
  if (Exists()) return true;
  // The creation mask stays as the user set it: a settings folder is nobody else's to write.
  if (::mkdir(path_.c_str(), 0755) == 0) return true;
  return errno == EEXIST && Exists();
}

std::filesystem::path SettingsFolder::FilePath(std::string_view fileName) const {
  return std::filesystem::path(path_.string() + "/" + std::string(fileName));
}

bool SettingsFolder::WriteFileAtomically(std::string_view fileName, std::string_view bytes) const {
  const std::filesystem::path target = FilePath(fileName);
  std::string temporary = path_.string() + "/.vardel-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = true;
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (ok && left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      ok = false;
      break;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // mkstemp creates 0600; settings hold nothing secret, so they get the usual 0644. (Reading the
  // creation mask would mean changing it, which races with every other thread of the host.)
  ok = ok && ::fchmod(fd, 0644) == 0;
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool SettingsFolder::CanHoldName(std::string_view) noexcept { return true; }

}  // namespace vardel
