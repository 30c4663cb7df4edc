// Prints the connectivity script filled for the hosted address given as argv[1]
// and the local origin in argv[2] (the browser tests serve the local pages at
// a web origin), so they inject exactly what the program installs.
#include <cstdio>
#include <string>

#include "app/offline_banner_script.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: print_offline_banner_script <hosted address> <local origin>\n", stderr);
    return 2;
  }
  const std::string script = quillon::app::offline_banner_script(argv[1], argv[2]);
  std::fwrite(script.data(), 1, script.size(), stdout);
  return 0;
}
