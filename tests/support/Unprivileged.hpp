#pragma once

// Runs a check in a child process that file permissions bind. Tests run as
// root on CI, and root reads a file whatever its mode; the child then drops
// to the user and group "nobody" (65534), so a file of mode 0000 owned by root
// is one it cannot read. Files the child must create need a folder it may
// write to (mode 0777).

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vesk::testing {

// The exit code of `check` run in the child (its return value), or -1 when the
// child could not drop its rights or did not exit normally.
inline int runUnprivileged(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0) {
      constexpr uid_t nobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(255);
    }
    ::_exit(check());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  return code == 255 ? -1 : code;
}

}  // namespace vesk::testing
