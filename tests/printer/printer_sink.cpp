// A stand-in receipt printer: accepts TCP connections one after another and
// keeps the bytes of each in <folder>/<n>.bin once the sender closes.
// Usage: printer_sink <address> <port> <folder>; prints the bound port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Exit code 2 stands for bad arguments, 1 for a socket that can't be bound or listened on.
  if (argc != 4) return 2;
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 lets the system choose a free port. That is why getsockname reads the address back
  // before the port is printed.
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[2])));
  if (::inet_pton(AF_INET, argv[1], &address.sin_addr) != 1) return 2;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
  if (::listen(listener, 16) != 0) return 1;
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  std::printf("%u\n", ntohs(address.sin_port));
  // Output to a pipe is buffered and the loop below never ends, so without the flush a parent
  // waiting for the port line would hang.
  std::fflush(stdout);

  const std::filesystem::path folder = argv[3];
  for (int n = 0;; ++n) {
    const int peer = ::accept(listener, nullptr, nullptr);
    if (peer < 0) continue;
    std::vector<char> bytes;
    char buffer[4096];
    ssize_t got;
    // Reads until the sender closes. Further senders wait in the listen queue meanwhile, so jobs
    // are stored one at a time.
    while ((got = ::read(peer, buffer, sizeof buffer)) > 0)
      bytes.insert(bytes.end(), buffer, buffer + got);
    ::close(peer);
    // Written under another name and then renamed, so whoever waits for the .bin file never sees
    // half a job. The temporary stream closes at the end of its statement, before the rename.
    const auto part = folder / ("." + std::to_string(n) + ".part");
    std::ofstream(part, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::rename(part, folder / (std::to_string(n) + ".bin"));
  }
}
