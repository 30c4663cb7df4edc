// The loopback update server, its test CA and the tool runner (POSIX sockets,
// OpenSSL and /bin/sh).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "fixtures.hpp"

namespace quillon::update::testing {

namespace fs = std::filesystem;

// ASSERT_EQ needs a void function and ends only this one, so a caller runs on to its next command;
// the failure message carries the command text.
void run_tool(const std::string& command) {
  int rc = std::system((command + " >/dev/null 2>&1").c_str());
  ASSERT_EQ(rc, 0) << command;
}

const TestCa& test_ca() {
  // Both statics are set up once, on the first call, and shared by later ones. The folder is
  // static too, so it outlives the call that fills it.
  static TempFolder dir;
  static TestCa ca = [] {
    const fs::path d = dir.path();
    TestCa made{d / "ca.pem", d / "server.pem", d / "server.key"};
    {
      // The inner scope closes the stream, so the extension file is fully written before openssl
      // reads it.
      std::ofstream ext(d / "server.ext");
      ext << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
             "extendedKeyUsage=serverAuth\n";
    }
    // The opening quote is closed by each command after the file name: q + "ca.key'" gives
    // '<folder>/ca.key'.
    const std::string q = "'" + d.string() + "/";
    run_tool(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2"
        " -subj '/CN=Quillon Test CA' -keyout " +
        q + "ca.key' -out " + q +
        "ca.pem'"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
    run_tool(
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1"
        " -keyout " +
        q + "server.key' -out " + q + "server.csr'");
    // Signing comes last because it needs the CA certificate and key of the first command and the
    // request of the second.
    run_tool("openssl x509 -req -days 2 -in " + q + "server.csr' -CA " + q + "ca.pem' -CAkey " + q +
             "ca.key' -CAcreateserial -out " + q + "server.pem' -extfile " + q + "server.ext'");
    return made;
  }();
  return ca;
}

namespace {

// A socket listening on 127.0.0.1, its port, and the pipe that stops its
// accept loop.
int listen_on_loopback(int backlog, int& port, int (&stop)[2]) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Zeroing leaves the port at 0, so bind picks a free one and servers can run side by side;
  // getsockname then reads back which one it was.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, backlog) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(stop, O_CLOEXEC) != 0) {
    throw std::runtime_error("listen");
  }
  port = ntohs(addr.sin_port);
  return listener;
}

// Hands every connection on until the stop pipe is written to.
void accept_until_stopped(int listener, int stop, const std::function<void(int)>& take) {
  while (true) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
    // An interrupted poll is simply started again.
    if (::poll(fds, 2, -1) < 0) continue;
    // The stop pipe is looked at before accept, so once it is written to, connections still
    // waiting are not taken.
    if (fds[1].revents) return;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // From here the callback owns the descriptor and has to close it or keep it for closing later.
    if (fd >= 0) take(fd);
  }
}

}  // namespace

struct UpdateServer::SslCtx {
  SSL_CTX* ctx = nullptr;
  // SSL_CTX_free accepts null, so this also holds when SSL_CTX_new failed.
  ~SslCtx() { SSL_CTX_free(ctx); }
};

UpdateServer::UpdateServer(bool tls) : tls_(tls) {
  // A client that hangs up mid-reply must not end the test run.
  ::signal(SIGPIPE, SIG_IGN);
  if (tls_) {
    const TestCa& ca = test_ca();
    ctx_ = std::make_unique<SslCtx>();
    ctx_->ctx = SSL_CTX_new(TLS_server_method());
    // The certificate goes in first, so that loading the key also checks that the two belong
    // together.
    if (!ctx_->ctx ||
        SSL_CTX_use_certificate_file(ctx_->ctx, ca.server_cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_->ctx, ca.server_key.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("server certificate");
    }
  }
  listener_ = listen_on_loopback(16, port_, stop_pipe_);
  // The thread starts last, since serve() uses the listener, the stop pipe and, for TLS, the
  // context.
  thread_ = std::thread([this] { serve(); });
}

UpdateServer::~UpdateServer() {
  char byte = 1;
  (void)!::write(stop_pipe_[1], &byte, 1);
  // The byte wakes the poll, and joining before the closes keeps the thread from using closed
  // descriptors. A connection being handled is finished first, as it runs on that same thread.
  thread_.join();
  ::close(listener_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

void UpdateServer::route(const std::string& path, Reply reply) {
  // Tests may add or replace a route while the server thread is looking one up.
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(reply);
}

std::string UpdateServer::base_url() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<UpdateServer::Request> UpdateServer::requests() const {
  // Returns a copy, so the caller can read it while the server goes on recording.
  std::lock_guard lock(mutex_);
  return requests_;
}

void UpdateServer::serve() {
  accept_until_stopped(listener_, stop_pipe_[0], [this](int fd) {
    // Connections are handled one at a time, so a silent client would block all later ones; after
    // 10 seconds its read fails and handle() gives up on it.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    handle(fd);
    ::close(fd);
  });
}

void UpdateServer::handle(int fd) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(ctx_->ctx);
    SSL_set_fd(ssl, fd);
    // A client that rejects the certificate ends here, so requests() shows nothing of it.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  auto receive = [&](char* buf, int n) { return ssl ? SSL_read(ssl, buf, n) : ::read(fd, buf, n); };
  auto send = [&](const std::string& data) {
    std::size_t done = 0;
    // A write may take only part of the data, so the loop goes on from what was sent and stops at
    // the first error.
    while (done < data.size()) {
      int n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                  : static_cast<int>(::write(fd, data.data() + done, data.size() - done));
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  };
  std::string head;
  char buf[4096];
  // Reads up to the blank line that ends the headers; a hang-up or timeout leaves whatever came so
  // far. A request body is not waited for.
  while (head.find("\r\n\r\n") == std::string::npos) {
    int n = static_cast<int>(receive(buf, sizeof buf));
    if (n <= 0) break;
    head.append(buf, static_cast<std::size_t>(n));
  }
  std::istringstream lines(head);
  std::string line, method, path, version;
  std::getline(lines, line);
  std::istringstream(line) >> method >> path >> version;
  Request request{path, {}};
  // Whatever sent no request line is no request; a stray client of another
  // test (a TLS hello, a printer's bytes) is left unanswered.
  if (path.empty() || !version.starts_with("HTTP/")) {
    if (ssl) SSL_free(ssl);
    return;
  }
  // getline removes only the "\n", so the blank line arrives as "\r".
  while (std::getline(lines, line) && line != "\r") {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    request.headers[name] = value;
  }
  Reply reply{404, "not found"};
  {
    // The request is recorded before the answer is sent, so a client that has its answer can rely
    // on finding its request. Routes match the whole request target, query included.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (auto it = routes_.find(path); it != routes_.end()) reply = it->second;
  }
  std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n";
  // HTTP allows no body with 204 and 304, so neither length nor body is sent.
  bool bodyless = reply.status == 204 || reply.status == 304;
  if (!bodyless) {
    // A declared length differing from the body lets a test fake a cut-off download: 5 bytes
    // declared as 10 end too early when the connection closes.
    response +=
        "Content-Length: " + std::to_string(reply.declared_length.value_or(reply.body.size())) +
        "\r\n";
  }
  for (const auto& [name, value] : reply.headers) response += name + ": " + value + "\r\n";
  response += "Connection: close\r\n\r\n";
  if (!bodyless) response += reply.body;
  send(response);
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

HangingServer::HangingServer(Stage stage) : stage_(stage) {
  ::signal(SIGPIPE, SIG_IGN);
  listener_ = listen_on_loopback(64, port_, stop_pipe_);
  thread_ = std::thread([this] {
    accept_until_stopped(listener_, stop_pipe_[0], [this](int fd) {
      // Promises 100000 bytes but sends 10, so the client has a valid head and is left waiting for
      // the rest.
      if (stage_ == Stage::mid_answer) {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{\"version\"";
        (void)!::write(fd, head.data(), head.size());
      }
      std::lock_guard lock(mutex_);
      // Keeping the descriptor open without reading or closing it is what makes the client hang.
      held_.push_back(fd);
    });
  });
}

HangingServer::~HangingServer() {
  char byte = 1;
  (void)!::write(stop_pipe_[1], &byte, 1);
  thread_.join();
  // The thread has been joined, so held_ needs no lock here.
  for (int fd : held_) ::close(fd);
  ::close(listener_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string HangingServer::url(std::string_view scheme, std::string_view path) const {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::size_t HangingServer::connections() const {
  std::lock_guard lock(mutex_);
  // Counts connections accepted so far; one the client has since dropped still counts.
  return held_.size();
}

}  // namespace quillon::update::testing
