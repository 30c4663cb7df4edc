// Writes the ESC/POS stream of a receipt read as JSON from standard input, as
// the program would send it; the program tests compare a printer's bytes with it.
// Usage: encode_receipt_tool [58|80]
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "escpos/escpos.hpp"

int main(int argc, char** argv) {
  using namespace quillon::escpos;
  const std::string width = argc > 1 ? argv[1] : "80";
  const std::string input{std::istreambuf_iterator<char>(std::cin), {}};
  const auto json = nlohmann::json::parse(input, nullptr, false);
  auto receipt = read_receipt_value(json);
  if (json.is_discarded() || !receipt) {
    std::fputs(json.is_discarded() ? "not JSON\n" : (receipt.error() + "\n").c_str(), stderr);
    return 2;
  }
  const auto bytes = encode_receipt(*receipt, width == "58" ? PaperWidth::Mm58 : PaperWidth::Mm80);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return 0;
}
