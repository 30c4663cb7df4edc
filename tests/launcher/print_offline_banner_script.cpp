// Prints the connectivity script filled for the address given as argv[1], so the
// browser tests inject exactly what the program installs.
#include <cstdio>
#include <string>

#include "app/offline_banner_script.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: print_offline_banner_script <hosted address>\n", stderr);
    return 2;
  }
  const std::string script = quillon::app::offline_banner_script(argv[1]);
  std::fwrite(script.data(), 1, script.size(), stdout);
  return 0;
}
