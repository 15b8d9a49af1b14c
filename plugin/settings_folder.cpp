#include "plugin/settings_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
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

constexpr std::string_view kTemporaryPrefix = ".vardel-";
// A write takes milliseconds; a temporary file this old was left by a process that died between
// writing and renaming it, and nobody else will ever remove it.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(10);

void RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
  std::error_code error;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->path().filename().string().starts_with(kTemporaryPrefix)) continue;
    std::error_code entryError;
    if (!it->is_regular_file(entryError)) continue;
    const auto written = it->last_write_time(entryError);
    if (!entryError && now - written > kStaleTemporaryAge) std::filesystem::remove(it->path(), entryError);
  }
}

// A new file of its own in the folder, created with 0666 so that the process's creation mask
// decides who else may read it, as for every other file the user's programs write.
int CreateTemporaryFile(const std::filesystem::path& folder, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    name = folder.string() + "/" + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + "-" + std::to_string(ticks % 1000000007ULL);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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
  // A fresh account may not have ~/.local/share yet. Missing parents are made private, as the XDG
  // rules ask of the data folder; the creation mask stays as the user set it.
  std::filesystem::path parent;
  for (auto part = path_.begin(); part != path_.end(); ++part) {
    parent /= *part;
    if (parent == path_) break;
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(path_.c_str(), 0755) == 0) return true;
  return errno == EEXIST && Exists();
}

std::filesystem::path SettingsFolder::FilePath(std::string_view fileName) const {
  return std::filesystem::path(path_.string() + "/" + std::string(fileName));
}

bool SettingsFolder::WriteFileAtomically(std::string_view fileName, std::string_view bytes) const {
  const std::filesystem::path target = FilePath(fileName);
  RemoveStaleTemporaryFiles(path_);
  std::string temporary;
  const int fd = CreateTemporaryFile(path_, temporary);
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
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool SettingsFolder::CanHoldName(std::string_view) noexcept { return true; }

}  // namespace vardel
