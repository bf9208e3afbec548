#include "tests/support/net/HAProxyTLSServer.hpp"

#include <fcntl.h>
#include <openssl/pem.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/net/LoopbackHTTPSServer.hpp"
#include "tests/support/net/StalledPeers.hpp"

namespace vesk::testing {

namespace haproxy {

// The socket haproxy serves, as its configuration names it.
constexpr int listenerDescriptor = 3;

// haproxy on PATH, else where Debian puts it (/usr/sbin is not on every
// user's PATH).
std::string executable() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream list(path);
    for (std::string folder; std::getline(list, folder, ':');) {
      if (!folder.empty()) folders.push_back(folder);
    }
  }
  folders.insert(folders.end(), {"/usr/sbin", "/usr/local/sbin"});
  for (const std::string& folder : folders) {
    const std::string candidate = folder + "/haproxy";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error("haproxy is not installed (scripts/setup.sh installs it): the tests of a server that "
                           "offers h2 run it");
}

// The leaf, the certificates after it and the leaf's key, in the one PEM
// file haproxy reads for a certificate.
void writeIdentity(const ServerIdentity& identity, const std::string& path) {
  BIO* file = BIO_new_file(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("haproxy: cannot write " + path);
  bool written = PEM_write_bio_X509(file, identity.leaf.certificate()) == 1;
  for (const TestCertificate& link : identity.chain) {
    written = written && PEM_write_bio_X509(file, link.certificate()) == 1;
  }
  written = written && PEM_write_bio_PrivateKey(file, identity.leaf.key(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  BIO_free(file);
  if (!written) throw std::runtime_error("haproxy: cannot write the key to " + path);
}

std::string configuration(const std::string& identityPath, std::chrono::milliseconds keepAliveTimeout) {
  const std::string keepAlive = std::to_string(keepAliveTimeout.count()) + "ms";
  return "global\n"
         "  nbthread 1\n"
         "defaults\n"
         "  mode http\n"
         "  timeout connect 5s\n"
         "  timeout client 60s\n"
         "  timeout server 60s\n"
         "  timeout http-keep-alive " +
         keepAlive +
         "\n"
         "frontend tls\n"
         "  bind fd@" +
         std::to_string(listenerDescriptor) + " ssl crt " + identityPath +
         " alpn h2,http/1.1\n"
         "  http-request return status 200 content-type text/plain string ok"
         " hdr X-Client-HTTP %[req.ver] hdr X-Client-Port %[src_port]\n";
}

// Runs `arguments` with its output and errors appended to `outputPath` and,
// when `listener` is a socket, that socket as listenerDescriptor; nothing
// else of this process's is left open in it. It gets SIGTERM when the
// thread that started it ends.
pid_t start(const std::vector<std::string>& arguments, const std::string& outputPath, int listener) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (output < 0) throw std::runtime_error("haproxy: cannot open " + outputPath);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls safe after a fork in a threaded process, until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int movedOutput = ::fcntl(output, F_DUPFD, 10);
    const int movedListener = listener >= 0 ? ::fcntl(listener, F_DUPFD, 10) : -1;
    ::dup2(movedOutput, 1);
    ::dup2(movedOutput, 2);
    if (movedListener >= 0) ::dup2(movedListener, listenerDescriptor);
    ::syscall(SYS_close_range, listenerDescriptor + 1, ~0U, 0);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const int forkError = errno;
  ::close(output);
  if (pid < 0) throw std::runtime_error(std::string("haproxy: fork: ") + std::strerror(forkError));
  return pid;
}

int exitCode(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace haproxy

HAProxyTLSServer::HAProxyTLSServer(const ServerIdentity& identity, std::chrono::milliseconds keepAliveTimeout) {
  const std::string program = haproxy::executable();
  const std::string identityPath = (directory_.path() / "identity.pem").string();
  const std::string configurationPath = (directory_.path() / "haproxy.cfg").string();
  const std::string outputPath = (directory_.path() / "output.log").string();
  haproxy::writeIdentity(identity, identityPath);
  std::ofstream(configurationPath) << haproxy::configuration(identityPath, keepAliveTimeout);
  const int listener = stalled::listenOnLoopback(64);
  port_ = stalled::boundPort(listener);
  try {
    // A configuration haproxy refuses fails here, in its words, rather than
    // as a refused connection later.
    if (haproxy::exitCode(haproxy::start({program, "-c", "-f", configurationPath}, outputPath, listener)) != 0) {
      throw std::runtime_error("haproxy refused its configuration: " + output());
    }
    pid_ = haproxy::start({program, "-db", "-f", configurationPath}, outputPath, listener);
  } catch (...) {
    ::close(listener);
    throw;
  }
  // haproxy holds the socket now: connections wait in its backlog until it
  // takes them, and are refused once it has gone.
  ::close(listener);
}

HAProxyTLSServer::~HAProxyTLSServer() {
  ::kill(pid_, SIGTERM);
  (void)haproxy::exitCode(pid_);
}

std::string HAProxyTLSServer::url(const std::string& host, const std::string& path) const {
  return loopbackURL(host, port_, path);
}

platform::CurlHTTPTransport::TestSeam HAProxyTLSServer::seamFor(const std::string& host, const TestCertificate& anchor) const {
  return testing::seamFor(host, port_, anchor);
}

std::string HAProxyTLSServer::output() const {
  std::ifstream file(directory_.path() / "output.log");
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace vesk::testing
