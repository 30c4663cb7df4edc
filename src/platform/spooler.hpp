#pragma once
// The system print spooler, as narrow as the printer transport needs it: open
// a printer by name, one RAW document of one page, and the installed printers'
// names. Each step reports only whether it worked; causes stay here.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::platform {

// An opened printer. The caller drives the steps and closes it; a printer
// dropped unclosed closes itself.
class SpoolerPrinter {
 public:
  virtual ~SpoolerPrinter() = default;
  // Starts one RAW document with this title.
  virtual bool start_document(std::string_view title) = 0;
  virtual bool start_page() = 0;
  // The whole stream in one call; the count the spooler took, or none on failure.
  virtual std::optional<std::uint32_t> write(std::span<const std::uint8_t> bytes) = 0;
  virtual bool end_page() = 0;
  virtual bool end_document() = 0;
  virtual bool close() = 0;
};

class Spooler {
 public:
  virtual ~Spooler() = default;
  // None when the spooler has no printer of that name or cannot be reached.
  virtual std::unique_ptr<SpoolerPrinter> open(std::string_view printer_name) = 0;
  // Local and connected printers in the spooler's order; none when the listing fails.
  virtual std::optional<std::vector<std::string>> printer_names() = 0;
};

// This PC's spooler (CUPS here).
Spooler& system_spooler();

}  // namespace quillon::platform
