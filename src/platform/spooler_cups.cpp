// CUPS backend of the spooler: one HTTP connection to the local scheduler per
// opened printer, a RAW job streamed as one document.

#include <cups/cups.h>

#include "platform/spooler.hpp"

namespace quillon::platform {

namespace {

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

constexpr int connect_ms = 5000;

// One blocking attempt, bounded by connect_ms, at the server, port and encryption CUPS is
// configured with. The result holds null when no scheduler answers, which callers test before use.
Http connect_scheduler() {
  return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           connect_ms, nullptr));
}

// A null response means the request got no answer at all. The IPP success codes run from 0 up to
// this one, so answers with ignored or substituted attributes count as success too.
bool ipp_ok(ipp_t* response) {
  return response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Asks for a single attribute of the queue, just to learn from the status whether the scheduler
// knows the name. Characters a URI cannot hold are encoded; a name that does not fit the buffer
// counts as absent.
bool queue_exists(http_t* http, const std::string& name) {
  char uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                       "/printers/%s", name.c_str()) != HTTP_URI_STATUS_OK)
    return false;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  Ipp response(cupsDoRequest(http, request, "/"));  // takes the request
  return ipp_ok(response.get());
}

// Carries one job: job_ is 0 until CUPS has created it and is not reset afterwards, so a second
// start_document fails. streaming_ holds between a started and an ended document, and finished_
// once the scheduler has accepted the end. The order is start_document, write as often as needed,
// end_document, close.
class CupsPrinter final : public SpoolerPrinter {
 public:
  CupsPrinter(Http http, std::string name) : http_(std::move(http)), name_(std::move(name)) {}
  // After an explicit close http_ is null, so this call returns at once.
  ~CupsPrinter() override { close(); }

  bool start_document(std::string_view title) override {
    if (!http_ || job_ != 0) return false;
    // CUPS wants a terminated string, which a string_view need not be.
    const std::string text(title);
    job_ = cupsCreateJob(http_.get(), name_.c_str(), text.c_str(), 0, nullptr);
    if (job_ == 0) return false;
    // The last argument marks this as the only document of the job. On failure job_ stays set, so
    // that close cancels the job already created.
    if (cupsStartDocument(http_.get(), name_.c_str(), job_, text.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE)
      return false;
    streaming_ = true;
    return true;
  }

  // CUPS has no pages in a RAW stream.
  bool start_page() override { return streaming_; }
  bool end_page() override { return streaming_; }

  std::optional<std::uint32_t> write(std::span<const std::uint8_t> bytes) override {
    if (!streaming_) return std::nullopt;
    // CUPS gives no partial count here: the scheduler either still accepts data or the write has
    // failed.
    if (cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(bytes.data()),
                             bytes.size()) != HTTP_STATUS_CONTINUE)
      return std::nullopt;
    return static_cast<std::uint32_t>(bytes.size());
  }

  bool end_document() override {
    if (!streaming_) return false;
    // Cleared first, so that a failed finish is not tried twice. finished_ then stays false and
    // close cancels the job.
    streaming_ = false;
    finished_ = cupsFinishDocument(http_.get(), name_.c_str()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    return finished_;
  }

  bool close() override {
    if (!http_) return false;
    // A job left half-sent would otherwise wait in the queue for ever.
    if (job_ != 0 && !finished_) cupsCancelJob2(http_.get(), name_.c_str(), job_, 0);
    // Closes the connection; it has to come after the cancel, which still uses it.
    http_.reset();
    return true;
  }

 private:
  Http http_;
  std::string name_;
  int job_ = 0;
  bool streaming_ = false;
  bool finished_ = false;
};

class CupsSpooler final : public Spooler {
 public:
  std::unique_ptr<SpoolerPrinter> open(std::string_view printer_name) override {
    // An empty name means the default queue to CUPS; a printer is always named.
    if (printer_name.empty()) return nullptr;
    std::string name(printer_name);
    Http http = connect_scheduler();
    // A connection says nothing about the printer, so the name is checked now and not at the first
    // job. The same connection then moves into the printer.
    if (!http || !queue_exists(http.get(), name)) return nullptr;
    return std::make_unique<CupsPrinter>(std::move(http), std::move(name));
  }

  std::optional<std::vector<std::string>> printer_names() override {
    std::vector<std::string> names;
    // No scheduler running is like a spooler that reports no size: no printers.
    Http http = connect_scheduler();
    if (!http) return names;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    Ipp response(cupsDoRequest(http.get(), request, "/"));
    // With no response the cause is in cupsLastError. Not found, here or as the status below,
    // means that no printers are set up and gives an empty list; other failures give none.
    if (!response)
      return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? std::optional(names) : std::nullopt;
    if (ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND) return names;
    if (!ipp_ok(response.get())) return std::nullopt;
    // The response is one flat run of attributes from all groups, so group, type and name are
    // checked to pick out the printer names.
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a;
         a = ippNextAttribute(response.get())) {
      if (ippGetGroupTag(a) != IPP_TAG_PRINTER || ippGetValueTag(a) != IPP_TAG_NAME) continue;
      const char* attr = ippGetName(a);
      if (!attr || std::string_view(attr) != "printer-name") continue;
      if (const char* value = ippGetString(a, 0, nullptr)) names.emplace_back(value);
    }
    return names;
  }
};

}  // namespace

Spooler& system_spooler() {
  static CupsSpooler spooler;
  return spooler;
}

}  // namespace quillon::platform
