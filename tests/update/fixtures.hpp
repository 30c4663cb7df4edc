#pragma once
// Fixtures for the updater's tests: a test CA made with the openssl tool, a
// loopback HTTP(S) update server, minisign-format signing with a test key, and
// small ZIP archives.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace quillon::update::testing {

std::vector<std::uint8_t> bytes_of(std::string_view text);

using quillon::testing::TempFolder;

// Whether `signature` verifies `bytes` under `pubkey` for the release `version`.
bool verifies(const std::vector<std::uint8_t>& bytes, const std::string& signature,
              const std::string& pubkey, std::string_view version = "0.2.0");

// The bytes the signature tests sign: a ZIP's first bytes, then text.
const std::vector<std::uint8_t>& installer_bytes();

// A CA and a server certificate for 127.0.0.1, made once per test run.
struct TestCa {
  std::filesystem::path ca_file;
  std::filesystem::path server_cert;
  std::filesystem::path server_key;
};
const TestCa& test_ca();

// Runs a command with /bin/sh; fails the test when it does not exit 0.
void run_tool(const std::string& command);

class UpdateServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers = {};
    // Claimed in Content-Length in place of the body's own size.
    std::optional<std::uint64_t> declared_length = {};
  };
  struct Request {
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
  };

  explicit UpdateServer(bool tls = true);
  ~UpdateServer();

  void route(const std::string& path, Reply reply);
  std::string base_url() const;  // scheme://127.0.0.1:port
  std::vector<Request> requests() const;

 private:
  void serve();
  void handle(int fd);

  bool tls_;
  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  struct SslCtx;
  std::unique_ptr<SslCtx> ctx_;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> routes_;
  std::vector<Request> requests_;
  std::thread thread_;
};

// A loopback server that takes every connection and then never finishes an
// answer: `silent` sends nothing at all (a TLS client waits in its handshake,
// a plain one for the status line), `mid_answer` sends the head and the first
// bytes of a longer body. It holds the connections until it goes.
class HangingServer {
 public:
  enum class Stage { silent, mid_answer };
  explicit HangingServer(Stage stage);
  ~HangingServer();

  std::string url(std::string_view scheme, std::string_view path) const;
  std::size_t connections() const;  // taken so far

 private:
  Stage stage_;
  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<int> held_;
  std::thread thread_;
};

// A minisign key made with libsodium; files written in minisign's format and
// then base64-encoded, as the manifest and the settings carry them.
class TestKey {
 public:
  TestKey();
  std::string pubkey_text() const;
  std::string sign(const std::vector<std::uint8_t>& bytes, const std::string& trusted_comment,
                   bool prehashed = true) const;

 private:
  std::uint8_t id_[8];
  std::uint8_t pk_[32];
  std::uint8_t sk_[64];
};

std::string base64(std::string_view bytes);
std::string unbase64(std::string_view text);

// An installer that writes its arguments, one a line, to "<its own path>.args"
// (a shell script here, a small program on Windows).
std::string recording_installer();

// The process's environment, as the system's own calls see it.
void set_env(const char* name, const std::string& value);
// A value that is not valid Unicode (bytes that are not UTF-8; on Windows an
// unpaired surrogate).
void set_env_not_unicode(const char* name);
void unset_env(const char* name);

struct ZipEntry {
  std::string name;
  std::string content;
};
std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries);

}  // namespace quillon::update::testing
