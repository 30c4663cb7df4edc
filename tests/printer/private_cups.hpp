/*
 * Starts a cupsd process with its own configuration and offers the few administration steps the
 * tests need. The constructor writes two configuration files, starts the scheduler and waits for
 * its socket to appear. It doesn't throw when the start fails but records a text, so callers must
 * check failure() before they use socket() or add queues. Queue changes run the CUPS command line
 * tools against that socket, and the destructor stops the process.
 */
#pragma once
// A CUPS scheduler of the test's own: its own configuration, spool and socket
// under a temp folder, nothing on the network, stopped with the fixture.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

extern char** environ;

namespace quillon::printer::testing {

// Runs a program to its end and returns its exit code, or -1 if it could not be started or was
// ended by a signal. The first argument must be a path, since posix_spawn doesn't search PATH. The
// strings are taken by value because argv needs writable pointers into them.
inline int run_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PrivateCups {
 public:
  // `settings`: more lines for the scheduler's configuration.
  explicit PrivateCups(const std::string& settings = "") {
    const auto root = folder_.path();
    // The scheduler drops to lp for its helpers; they must reach the spool.
    std::filesystem::permissions(root, std::filesystem::perms::all);
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp"})
      std::filesystem::create_directories(root / sub);
    std::filesystem::permissions(root / "tmp", std::filesystem::perms::all);
    socket_ = (root / "cups.sock").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the scheduler reads it. The same holds for the next one.
    std::ofstream(root / "conf" / "cups-files.conf")
        << "ServerRoot " << (root / "conf").string() << "\nRequestRoot "
        << (root / "spool").string() << "\nCacheDir " << (root / "cache").string() << "\nStateDir "
        << (root / "state").string() << "\nTempDir " << (root / "tmp").string() << "\nErrorLog "
        << (root / "log/error_log").string() << "\nAccessLog " << (root / "log/access_log").string()
        << "\nPageLog " << (root / "log/page_log").string()
        << "\nFileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n";
    // The extra settings are placed right before the Location block, so they must end with a line
    // break, as in "MaxRequestSize 16k\n".
    std::ofstream(root / "conf" / "cupsd.conf")
        << "Listen " << socket_ << "\nBrowsing No\nWebInterface No\nLogLevel warn\n"
        << settings << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";

    // With -f the scheduler stays in the foreground, so pid_ is the scheduler itself and can be
    // signalled and waited for.
    std::vector<std::string> args = {QLN_CUPSD, "-f",
                                     "-c",      (root / "conf/cupsd.conf").string(),
                                     "-s",      (root / "conf/cups-files.conf").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      failure_ = "cupsd could not be started";
      return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Looks for the socket every 20 milliseconds for up to ten seconds. A scheduler that exits
    // early ends the wait at once.
    while (!std::filesystem::exists(socket_)) {
      if (std::chrono::steady_clock::now() > until || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        failure_ = "cupsd did not open its socket";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~PrivateCups() {
    // pid_ is -1 when nothing was started, and kill with -1 would signal every process this user
    // may reach. The wait ensures that the scheduler is gone before folder_ is destroyed, which
    // happens after this body.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would stop the same process a second time.
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Empty once the scheduler has opened its socket.
  const std::string& failure() const { return failure_; }
  const std::string& socket() const { return socket_; }

  // A raw queue whose device is the given URI.
  bool add_queue(const std::string& name, const std::string& device) {
    // -h sends the request to this scheduler and not the system's, and -E enables the queue and
    // lets it accept jobs. No driver is named, which leaves the queue raw.
    return run_program({QLN_LPADMIN, "-h", socket_, "-p", name, "-v", device, "-E"}) == 0;
  }
  bool reject_jobs(const std::string& name) {
    return run_program({"/usr/sbin/cupsreject", "-h", socket_, name}) == 0;
  }

 private:
  TempFolder folder_;
  pid_t pid_ = -1;
  std::string socket_;
  std::string failure_;
};

}  // namespace quillon::printer::testing
