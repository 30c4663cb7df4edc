/*
 * Starts other programs with posix_spawn and reads facts about the running process from its
 * environment and from /proc. The functions share no state and need no order between them.
 * Failures come back as values: an error text from the start, none from the lookups, and an empty
 * list when the command line cannot be read.
 */
#include "platform/process.hpp"

#include <signal.h>
#include <spawn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace quillon::platform {

std::expected<void, std::string> start_program(const std::string& program,
                                               const std::vector<std::string>& arguments) {
  // The pointers borrow the strings of the caller, which outlive the spawn call. By custom argv[0]
  // is the program itself, and the null ends the list: program "a" with arguments "b" and "c"
  // gives a, b, c, null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return std::unexpected("posix_spawnattr_init");
  // The installer outlives us: its own session, a clean signal mask.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  // A bare name is looked up on PATH, as the Windows start does.
  int rc = program.find('/') == std::string::npos
               ? posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ)
               : posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  // The spawn calls return the error number itself, so the text is made from rc and not from
  // errno.
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  return {};
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> own_executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  // Each argument ends in a zero byte, so empty ones are kept. For "app\0-x\0" the steps are start
  // 0 to end 3, then 4 to 6; start 7 equals the size and the loop stops.
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all, start, end - start);
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

}  // namespace quillon::platform
