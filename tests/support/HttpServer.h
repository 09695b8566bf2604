// A small HTTP/1.1 server on 127.0.0.1 for the tests, plain or over TLS. Each route answers with
// the status, headers and body the test gives, or with bytes of the test's own making (a hostile
// server); every request is recorded with its headers, and every answer with how much of it was
// sent. It serves one connection at a time on its own thread and closes each connection after its
// answer.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpResponse {
  HttpResponse() = default;
  HttpResponse(int status, std::string body) : status(status), body(std::move(body)) {}
  // The same answer with one more header, with a pause before the body, or cut.
  HttpResponse With(const std::string& name, const std::string& value) const;
  HttpResponse Delayed(int ms) const;
  HttpResponse Cut() const;
  // An answer of 200 whose body of `bytes` bytes is made up as it is sent, so that the server
  // holds none of it: for bodies too large to keep.
  static HttpResponse Generated(std::uint64_t bytes);
  // Exactly these bytes, in place of the status line, the headers and the body made from the
  // fields above: an answer of any shape, valid or not.
  static HttpResponse Raw(std::string bytes);
  // The same answer followed by `piece` over and over, one every `pauseMs` milliseconds (0: as
  // fast as the client takes them), until the client hangs up or `limit` bytes were sent in all.
  HttpResponse Endless(std::string piece, std::uint64_t limit, int pauseMs = 0) const;

  int status = 200;
  std::string body;
  // Further headers, such as Location or Content-Type.
  std::vector<std::pair<std::string, std::string>> headers;
  // A pause between the headers and the body.
  int delayMs = 0;
  // Announces more bytes than the body holds, sends the body, then closes the connection.
  bool cut = false;
  // Bytes of a made-up body sent after `body`.
  std::uint64_t generated = 0;
  // `body` is the whole answer.
  bool raw = false;
  // Sent after the rest until the client hangs up, up to `repeatLimit` bytes in all.
  std::string repeat;
  std::uint64_t repeatLimit = 0;
  int repeatPauseMs = 0;
};

// How one answer went.
struct HttpAnswer {
  std::string target;
  std::uint64_t bytesSent = 0;  // of the answer, head included
  bool clientHungUp = false;    // before the answer was complete
};

// One accepted connection, plain or over TLS.
class HttpConnection {
 public:
  virtual ~HttpConnection() = default;
  // Like recv and send: the bytes moved, 0 at the end, below 0 on an error.
  virtual ssize_t Receive(char* data, std::size_t size) = 0;
  virtual ssize_t Send(const char* data, std::size_t size) = 0;
  // Ends the connection gently: the client may read everything first.
  virtual void Close() = 0;
};

// What the server speaks over an accepted socket.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual const char* Scheme() const = 0;
  // The connection over the socket, which it owns from now on; null when it cannot be set up
  // (a TLS handshake that fails).
  virtual std::unique_ptr<HttpConnection> Accept(int socket) = 0;
};

struct HttpRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  // The header's value, or "" when it was not sent.
  std::string Header(const std::string& name) const;
};

class HttpServer {
 public:
  // Listens on a free port of 127.0.0.1 and starts serving plain HTTP.
  HttpServer();
  // The same over the transport (TLS: tests/support/TlsServer.h).
  explicit HttpServer(std::shared_ptr<HttpTransport> transport);
  // Stops serving and waits for the server thread.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" (https for TLS) followed by the path.
  std::string Url(const std::string& path = "") const;

  // What a GET of the target answers; unknown targets get 404 with a small page.
  void Route(const std::string& target, HttpResponse response);
  // The requests served so far, in order.
  std::vector<HttpRequest> Requests() const;
  // The targets requested so far, in order.
  std::vector<std::string> Targets() const;
  // The answers finished so far, in order.
  std::vector<HttpAnswer> Answers() const;
  // Waits up to `ms` until `count` answers are finished; whether they are.
  bool WaitForAnswers(std::size_t count, int ms) const;

 private:
  void Serve();
  void Answer(int client);
  // Sends the answer; how much and whether the client hung up first.
  HttpAnswer Send(HttpConnection& connection, const HttpResponse& response);
  HttpResponse Lookup(const std::string& target) const;
  // Waits up to `ms` unless the server is stopping; false when it is.
  bool Pause(int ms);

  std::shared_ptr<HttpTransport> transport_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  mutable std::condition_variable answered_;
  bool stop_ = false;
  std::map<std::string, HttpResponse> routes_;
  std::vector<HttpRequest> requests_;
  std::vector<HttpAnswer> answers_;
  std::thread thread_;
};

// A URL on 127.0.0.1 where nothing listens: the port of a server that has stopped.
std::string UnreachableUrl(const std::string& path);
