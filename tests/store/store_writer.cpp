// Writes store_set entries <prefix><n> = {"n": n} one after another and reports
// each n on stdout once its write has answered, until it is killed.
#include <unistd.h>

#include <string>

#include "store/store.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto store = quillon::store::open_store(argv[1]);
  if (!store) return 1;
  const std::string prefix = argv[2];
  for (long n = 0;; ++n) {
    if (!quillon::store::store_set(*store, "queue", prefix + std::to_string(n), {{"n", n}})) {
      return 1;
    }
    const std::string line = std::to_string(n) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      return 1;
    }
  }
}
