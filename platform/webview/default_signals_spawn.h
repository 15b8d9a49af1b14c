#pragma once
// posix_spawn attributes that start a child with no signal blocked and every signal at its
// default disposition. Hosts may block or ignore signals (SIGPIPE, SIGCHLD), and a child keeps
// both across exec; the programs the plug-in starts must not run under the host's choices.

#include <spawn.h>

namespace vardel::webview {

class DefaultSignalsSpawn {
public:
  DefaultSignalsSpawn();
  ~DefaultSignalsSpawn();
  DefaultSignalsSpawn(const DefaultSignalsSpawn&) = delete;
  DefaultSignalsSpawn& operator=(const DefaultSignalsSpawn&) = delete;

  // For posix_spawn's attribute argument; valid while this object lives.
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
  posix_spawnattr_t attributes_;
};

}  // namespace vardel::webview
