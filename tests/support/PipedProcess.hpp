#pragma once

// A helper program started with its standard input and output on pipes, as
// the tests that race several processes at one item use it: each prints
// "ready", waits for a byte on its input (the go), then prints its results.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace vesk::testing {

class PipedProcess {
 public:
  // Runs `program` with `arguments` and this process's environment.
  PipedProcess(const std::string& program, std::vector<std::string> arguments) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0) throw std::runtime_error("pipe");
    if (::pipe(fromChild) != 0) {
      ::close(toChild[0]);
      ::close(toChild[1]);
      throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    go_ = toChild[1];
    output_ = ::fdopen(fromChild[0], "r");
    if (spawned != 0) {
      pid_ = -1;
      throw std::runtime_error("posix_spawn");
    }
  }
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;
  ~PipedProcess() {
    if (go_ >= 0) ::close(go_);
    if (output_) std::fclose(output_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  // The next line the process writes, without its line feed; "<closed>"
  // once it writes no more.
  std::string line() {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = ::getline(&buffer, &capacity, output_);
    std::string text = length < 0 ? "<closed>" : std::string(buffer, static_cast<std::size_t>(length));
    std::free(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Lets the process go; false when the byte could not be written.
  bool go() {
    const char byte = 'g';
    return ::write(go_, &byte, 1) == 1;
  }

  // Waits for the process to end; its exit code, or -1 when a signal ended it.
  int exitCode() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  std::FILE* output_ = nullptr;
};

// Starts `program` once per argument list, lets every process go once all
// have said "ready", and gives the next line each one printed, in the order
// of the lists. Each process must exit with 0.
inline std::vector<std::string> raceProcesses(const std::string& program,
                                              const std::vector<std::vector<std::string>>& argumentLists) {
  std::vector<std::unique_ptr<PipedProcess>> processes;
  for (const auto& arguments : argumentLists) processes.push_back(std::make_unique<PipedProcess>(program, arguments));
  for (auto& process : processes) EXPECT_EQ(process->line(), "ready");
  for (auto& process : processes) EXPECT_TRUE(process->go());
  std::vector<std::string> lines;
  for (auto& process : processes) {
    lines.push_back(process->line());
    EXPECT_EQ(process->exitCode(), 0);
  }
  return lines;
}

}  // namespace vesk::testing
