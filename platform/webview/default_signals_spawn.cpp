/*
 * Builds posix_spawn attributes once: an empty signal mask and every signal at its default, freed
 * with the object.
 */
#include "platform/webview/default_signals_spawn.h"

#include <signal.h>

namespace vardel::webview {

DefaultSignalsSpawn::DefaultSignalsSpawn() {
  posix_spawnattr_init(&attributes_);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes_, &none);
  posix_spawnattr_setsigdefault(&attributes_, &all);
  // Without these flags posix_spawn ignores the two sets above.
  posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

DefaultSignalsSpawn::~DefaultSignalsSpawn() { posix_spawnattr_destroy(&attributes_); }

}  // namespace vardel::webview
