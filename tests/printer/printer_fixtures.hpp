#pragma once
// Test fixtures for the network printer: the sink program (run here or inside
// a network namespace) and a namespace of our own with a veth pair, so the
// printer can sit on a private address without touching any real network.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

extern char** environ;

namespace quillon::printer::testing {

using quillon::testing::TempFolder;

inline int run_quietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// A namespace holding 10.213.N.2/24, reached from here over 10.213.N.1/24.
// Nothing in it answers for any other address of the subnet.
class TestNamespace {
  static constexpr const char* peer_mac = "02:13:00:00:00:02";

 public:
  TestNamespace() {
    const auto pid = static_cast<unsigned>(::getpid());
    name_ = "qlnp" + std::to_string(pid);
    here_ = name_ + "a";
    there_ = name_ + "b";
    const std::string subnet = "10.213." + std::to_string(pid % 250 + 1) + ".";
    printer_ip_ = subnet + "2";
    silent_ip_ = subnet + "77";
    const std::string steps[] = {
        "ip netns add " + name_,
        "ip link add " + here_ + " type veth peer name " + there_,
        "ip link set " + there_ + " netns " + name_,
        "ip addr add " + subnet + "1/24 dev " + here_,
        "ip link set " + here_ + " up",
        "ip netns exec " + name_ + " ip addr add " + printer_ip_ + "/24 dev " + there_,
        "ip netns exec " + name_ + " ip link set " + there_ + " address " + peer_mac,
        "ip netns exec " + name_ + " ip link set " + there_ + " up",
        // Frames for the silent address reach the namespace, which owns no such
        // address and forwards nothing: they vanish, as with a switched-off printer.
        "ip neigh replace " + silent_ip_ + " lladdr " + peer_mac + " dev " + here_ +
            " nud permanent",
        "ip netns exec " + name_ + " ip link set lo up",
    };
    for (const auto& step : steps) {
      if (run_quietly(step) != 0) {
        failure_ = "could not set up a network namespace (" + step + ")";
        return;
      }
    }
  }
  ~TestNamespace() {
    run_quietly("ip link del " + here_);
    run_quietly("ip netns del " + name_);
  }
  TestNamespace(const TestNamespace&) = delete;
  TestNamespace& operator=(const TestNamespace&) = delete;

  // Empty when the namespace is ready.
  const std::string& failure() const { return failure_; }
  const std::string& name() const { return name_; }
  const std::string& printer_ip() const { return printer_ip_; }
  const std::string& silent_ip() const { return silent_ip_; }

 private:
  std::string name_, here_, there_, printer_ip_, silent_ip_, failure_;
};

// The sink program, optionally inside a namespace.
class Sink {
 public:
  Sink(const std::string& address, const std::string& netns = "") {
    std::vector<std::string> args;
    if (!netns.empty()) args = {"/usr/sbin/ip", "netns", "exec", netns};
    args.insert(args.end(), {QLN_PRINTER_SINK, address, "0", folder_.path().string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (!line.empty()) port_ = static_cast<std::uint16_t>(std::stoi(line));
  }
  ~Sink() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  // 0 when the sink did not start.
  std::uint16_t port() const { return port_; }

  // The bytes of the n-th connection, once it has closed.
  std::optional<std::vector<std::uint8_t>> job(
      int n, std::chrono::seconds patience = std::chrono::seconds(10)) const {
    const auto file = folder_.path() / (std::to_string(n) + ".bin");
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!std::filesystem::exists(file)) {
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t jobs() const {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      n += entry.path().extension() == ".bin";
    return n;
  }

 private:
  TempFolder folder_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace quillon::printer::testing
