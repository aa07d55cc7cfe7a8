// How the layer starts host processes: with no signals blocked and the
// signals a program expects at their defaults, whatever this process has set
// up for itself.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace os2dos {

// Initialises attr; extraFlags adds POSIX_SPAWN_SETPGROUP (with pgroup 0, a
// process group of its own) or POSIX_SPAWN_SETSID. The caller destroys attr.
inline void InitChildSpawnAttributes(posix_spawnattr_t& attr, short extraFlags) {
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  if (extraFlags & POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(
      &attr, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags));
}

}  // namespace os2dos
