// A small HTTP/1.1 server on 127.0.0.1 for the tests. Each route answers with the status,
// headers and body the test gives; every request is recorded with its headers. It serves one
// connection at a time on its own thread and closes each connection after its answer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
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
  // Listens on a free port of 127.0.0.1 and starts serving.
  HttpServer();
  // Stops serving and waits for the server thread.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by the path.
  std::string Url(const std::string& path = "") const;

  // What a GET of the target answers; unknown targets get 404 with a small page.
  void Route(const std::string& target, HttpResponse response);
  // The requests served so far, in order.
  std::vector<HttpRequest> Requests() const;
  // The targets requested so far, in order.
  std::vector<std::string> Targets() const;

 private:
  void Serve();
  void Answer(int client);
  HttpResponse Lookup(const std::string& target) const;
  // Waits up to `ms` unless the server is stopping; false when it is.
  bool Pause(int ms);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;
  std::map<std::string, HttpResponse> routes_;
  std::vector<HttpRequest> requests_;
  std::thread thread_;
};

// A URL on 127.0.0.1 where nothing listens: the port of a server that has stopped.
std::string UnreachableUrl(const std::string& path);
