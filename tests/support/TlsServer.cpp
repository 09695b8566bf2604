#include "tests/support/TlsServer.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

extern char** environ;

namespace {

// Runs the program with the arguments, its output discarded; whether it ended with success.
bool Run(std::vector<std::string> arguments) {
  // The argv entries point into the strings of `arguments`. That vector is taken by value, so the
  // strings stay writable and alive until the child has been waited for.
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  // posix_spawnp needs argv to end with a null entry.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  // posix_spawnp looks argv[0] up on PATH. A nonzero result means no child was started, so there
  // is nothing to wait for.
  const int started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  // Waits again when waitpid is interrupted before the child ends.
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TlsConnection : public HttpConnection {
 public:
  TlsConnection(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}
  ~TlsConnection() override {
    SSL_free(ssl_);
    ::close(fd_);
  }
  ssize_t Receive(char* data, std::size_t size) override {
    const int n = SSL_read(ssl_, data, static_cast<int>(size));
    // SSL_read's result is mapped to the HttpConnection convention: bytes read, 0 for a clean TLS
    // close by the client, and -1 for anything else.
    return n > 0 ? n : (SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
  }
  ssize_t Send(const char* data, std::size_t size) override {
    const int n = SSL_write(ssl_, data, static_cast<int>(size));
    return n > 0 ? n : -1;
  }
  // Says it is done, then lets the client read everything and hang up.
  void Close() override {
    SSL_shutdown(ssl_);
    char buffer[4096];
    pollfd entry{fd_, POLLIN, 0};
    // Each poll waits up to 5000 ms. The loop stops after a silent 5 seconds, on a poll error, or
    // once SSL_read returns 0 or less, as it does when the client closes.
    while (::poll(&entry, 1, 5000) > 0 && SSL_read(ssl_, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  SSL* ssl_;
  int fd_;
};

class OpenSslTransport : public HttpTransport {
 public:
  explicit OpenSslTransport(const TlsCertificate& certificate)
      : context_(SSL_CTX_new(TLS_server_method())) {
    // A constructor that throws runs no destructor, so the context is freed here before throwing.
    if (!context_ ||
        SSL_CTX_use_certificate_chain_file(context_, certificate.CertificateFile().c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, certificate.KeyFile().c_str(), SSL_FILETYPE_PEM) !=
            1) {
      SSL_CTX_free(context_);
      throw std::runtime_error("no TLS context");
    }
  }
  ~OpenSslTransport() override { SSL_CTX_free(context_); }
  OpenSslTransport(const OpenSslTransport&) = delete;
  OpenSslTransport& operator=(const OpenSslTransport&) = delete;

  const char* Scheme() const override { return "https"; }

  std::unique_ptr<HttpConnection> Accept(int socket) override {
    SSL* ssl = SSL_new(context_);
    // SSL_accept runs the whole handshake on the socket. On failure the socket is closed here, so
    // a nullptr result leaves the caller owning nothing.
    if (!ssl || SSL_set_fd(ssl, socket) != 1 || SSL_accept(ssl) != 1) {
      // A client that refuses the certificate ends here.
      ERR_clear_error();
      SSL_free(ssl);
      ::close(socket);
      return nullptr;
    }
    // From here on the connection owns both the SSL object and the socket, and frees them in its
    // destructor.
    return std::make_unique<TlsConnection>(ssl, socket);
  }

 private:
  SSL_CTX* context_;
};

}  // namespace

TlsCertificate::TlsCertificate()
    : certificate_(folder_.File("certificate.pem")), key_(folder_.File("key.pem")) {
  const bool made =
      Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
           "-nodes", "-keyout", key_, "-out", certificate_, "-days", "2", "-subj", "/CN=127.0.0.1",
           "-addext", "subjectAltName=IP:127.0.0.1"});
  if (!made) throw std::runtime_error("openssl could not make a certificate");
}

std::shared_ptr<HttpTransport> TlsTransport(const TlsCertificate& certificate) {
  return std::make_shared<OpenSslTransport>(certificate);
}
