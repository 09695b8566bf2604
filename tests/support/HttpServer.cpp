/*
 * Serves HTTP/1.1 on a loopback port for tests. The constructor binds, reads the chosen port and
 * starts a thread in Serve, which polls the listener and a wake pipe and answers one connection at
 * a time. Answer wraps the socket through the transport, reads and parses the request head,
 * records it, looks up the route and streams the response, then records an HttpAnswer and wakes
 * WaitForAnswers. Routes, requests, answers and the stop flag are shared under mutex_. The
 * destructor sets stop_, which ends any Pause, and writes to the wake pipe, which ends the poll,
 * before joining the thread.
 */
#include "tests/support/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <sstream>
#include <stdexcept>

namespace {

// How long a connection may keep the server waiting for its request or its closing.
constexpr int kClientTimeoutMs = 5000;

// The cast to unsigned char keeps bytes above 127 out of tolower's negative range.
std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// An all-blank text gives "" and ends nothing; "  Host \r" gives "Host".
std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// A status not listed still gets a reason phrase, "Status", so the status line keeps its shape.
const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// send may take fewer bytes than given, so it loops; `sent` counts each accepted byte even when a
// later call fails. A failure or a send time limit gives false.
bool SendAll(HttpConnection& connection, const char* data, std::size_t size, std::uint64_t& sent) {
  while (size > 0) {
    const ssize_t n = connection.Send(data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    sent += static_cast<std::uint64_t>(n);
  }
  return true;
}

// A timeout (0) and a poll error (below 0) both count as not readable.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, timeoutMs) > 0;
}

// The request head up to its blank line; empty when the client sent none in time.
std::string ReadHead(HttpConnection& connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = connection.Receive(buffer, sizeof buffer);
    if (n <= 0) return {};
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return head;
}

HttpRequest ParseHead(const std::string& head) {
  HttpRequest request;
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  std::istringstream first(line);
  first >> request.method >> request.target;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
  }
  return request;
}

// Sends `size` bytes of a repeating pattern.
bool SendGenerated(HttpConnection& connection, std::uint64_t size, std::uint64_t& sent) {
  char block[65536];
  for (std::size_t i = 0; i < sizeof block; ++i)
    block[i] = static_cast<char>(i % 251);
  while (size > 0) {
    const std::size_t part = size < sizeof block ? static_cast<std::size_t>(size) : sizeof block;
    if (!SendAll(connection, block, part, sent)) return false;
    size -= part;
  }
  return true;
}

// A cut answer announces 4096 bytes more than it sends: a 10-byte body announces 4106. Repeated
// pieces are not counted in the length. A Content-Type is added only when no header of that name,
// in any case, was given.
std::string ResponseHead(const HttpResponse& response) {
  const std::uint64_t announced =
      response.body.size() + response.generated + (response.cut ? 4096 : 0);
  std::string head =
      "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
  head += "Content-Length: " + std::to_string(announced) + "\r\n";
  head += "Connection: close\r\n";
  bool typed = false;
  for (const auto& [name, value] : response.headers) {
    head += name + ": " + value + "\r\n";
    typed = typed || Lower(name) == "content-type";
  }
  if (!typed) head += "Content-Type: application/octet-stream\r\n";
  return head + "\r\n";
}

// A plain connection; the socket has its time limits set.
class PlainConnection : public HttpConnection {
 public:
  // Owns the socket from here on and closes it when destroyed.
  explicit PlainConnection(int fd) : fd_(fd) {}
  ~PlainConnection() override { ::close(fd_); }
  ssize_t Receive(char* data, std::size_t size) override { return ::recv(fd_, data, size, 0); }
  ssize_t Send(const char* data, std::size_t size) override {
    return ::send(fd_, data, size, MSG_NOSIGNAL);
  }
  // Lets the client read everything and close its end before the socket goes.
  void Close() override {
    ::shutdown(fd_, SHUT_WR);
    // After the write side is shut down, reads are drained and dropped until the client closes or
    // 5 seconds pass with nothing to read.
    char buffer[4096];
    while (WaitReadable(fd_, kClientTimeoutMs) && ::recv(fd_, buffer, sizeof buffer, 0) > 0) {
    }
  }

 private:
  int fd_;
};

// Accept here never returns null.
class PlainTransport : public HttpTransport {
 public:
  const char* Scheme() const override { return "http"; }
  std::unique_ptr<HttpConnection> Accept(int socket) override {
    return std::make_unique<PlainConnection>(socket);
  }
};

// How long a connection may keep the server waiting for a read or a write.
void SetTimeLimits(int fd) {
  // 5000 ms becomes 5 whole seconds. The limit holds for each recv or send call, not for the whole
  // connection.
  const timeval limit{kClientTimeoutMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace

// Each builder works on a copy, so one base answer can serve several routes.
HttpResponse HttpResponse::With(const std::string& name, const std::string& value) const {
  HttpResponse copy = *this;
  copy.headers.emplace_back(name, value);
  return copy;
}

HttpResponse HttpResponse::Delayed(int ms) const {
  HttpResponse copy = *this;
  copy.delayMs = ms;
  return copy;
}

// Status stays at the default 200 and the body is empty; only the made-up bytes follow the head.
HttpResponse HttpResponse::Generated(std::uint64_t bytes) {
  HttpResponse response;
  response.generated = bytes;
  return response;
}

HttpResponse HttpResponse::Raw(std::string bytes) {
  HttpResponse response;
  response.raw = true;
  response.body = std::move(bytes);
  return response;
}

HttpResponse HttpResponse::Endless(std::string piece, std::uint64_t limit, int pauseMs) const {
  HttpResponse copy = *this;
  copy.repeat = std::move(piece);
  copy.repeatLimit = limit;
  copy.repeatPauseMs = pauseMs;
  return copy;
}

HttpResponse HttpResponse::Cut() const {
  HttpResponse copy = *this;
  copy.cut = true;
  return copy;
}

// Names are stored in lower case, so the lookup lowers its name too.
std::string HttpRequest::Header(const std::string& name) const {
  const auto it = headers.find(Lower(name));
  return it == headers.end() ? std::string() : it->second;
}

HttpServer::HttpServer() : HttpServer(std::make_shared<PlainTransport>()) {}

// Port 0 lets the system choose a free port, which getsockname then reads back. Any failure throws
// before the thread starts.
HttpServer::HttpServer(std::shared_ptr<HttpTransport> transport)
    : transport_(std::move(transport)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

// stop_ is set under the lock so a Pause in progress sees it, and the byte on the wake pipe ends a
// poll that waits without a time limit; only then can join return.
HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopping_.notify_all();
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string HttpServer::Url(const std::string& path) const {
  return std::string(transport_->Scheme()) + "://127.0.0.1:" + std::to_string(port_) + path;
}

// A later Route for the same target replaces the earlier one.
void HttpServer::Route(const std::string& target, HttpResponse response) {
  std::lock_guard lock(mutex_);
  routes_[target] = std::move(response);
}

std::vector<HttpRequest> HttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> HttpServer::Targets() const {
  std::vector<std::string> targets;
  for (const HttpRequest& request : Requests())
    targets.push_back(request.target);
  return targets;
}

std::vector<HttpAnswer> HttpServer::Answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

// The predicate is checked on each wake-up, and the result says whether `count` was reached before
// `ms` ran out.
bool HttpServer::WaitForAnswers(std::size_t count, int ms) const {
  std::unique_lock lock(mutex_);
  return answered_.wait_for(lock, std::chrono::milliseconds(ms),
                            [this, count] { return answers_.size() >= count; });
}

// Returns a copy, so a Route call during a send leaves that send unchanged.
HttpResponse HttpServer::Lookup(const std::string& target) const {
  std::lock_guard lock(mutex_);
  const auto it = routes_.find(target);
  if (it != routes_.end()) return it->second;
  HttpResponse missing;
  missing.status = 404;
  missing.body = "<html><body><h1>404 Not Found</h1></body></html>";
  missing.headers = {{"Content-Type", "text/html"}};
  return missing;
}

// True when the full time passed; false as soon as the destructor has set stop_.
bool HttpServer::Pause(int ms) {
  std::unique_lock lock(mutex_);
  return !stopping_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
}

// SIGPIPE is blocked only on this thread; PlainConnection also sends with MSG_NOSIGNAL.
void HttpServer::Serve() {
  // A client that hangs up makes a write fail, not end the test program.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  for (;;) {
    pollfd entries[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // A failed poll, such as one broken by a signal, is simply retried.
    if (::poll(entries, 2, -1) < 0) continue;
    // The wake pipe wins over a pending connection, so no new client is accepted once stopping
    // begins.
    if (entries[1].revents != 0) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) Answer(client);
  }
}

void HttpServer::Answer(int client) {
  SetTimeLimits(client);
  const std::unique_ptr<HttpConnection> connection = transport_->Accept(client);
  // A null connection (a failed handshake) leaves no request and no answer on record.
  if (!connection) return;
  const std::string head = ReadHead(*connection);
  if (head.empty()) return;
  const HttpRequest request = ParseHead(head);
  {
    std::lock_guard lock(mutex_);
    // The request is recorded before anything is sent, so a test sees it even while the answer
    // stalls.
    requests_.push_back(request);
  }
  const HttpResponse response = Lookup(request.target);
  HttpAnswer answer = Send(*connection, response);
  answer.target = request.target;
  // A client that hung up or a cut answer skips the gentle close; the connection's destruction
  // ends it instead.
  if (!answer.clientHungUp && !response.cut) connection->Close();
  {
    std::lock_guard lock(mutex_);
    // The answer is recorded only after the close, so a finished WaitForAnswers means the
    // connection is done.
    answers_.push_back(answer);
  }
  answered_.notify_all();
}

HttpAnswer HttpServer::Send(HttpConnection& connection, const HttpResponse& response) {
  HttpAnswer answer;
  std::uint64_t& sent = answer.bytesSent;
  // The chain stops at the first failure. A Pause broken by stopping counts as a hang-up, and a
  // raw answer has no head of its own.
  const std::string head = response.raw ? std::string() : ResponseHead(response);
  bool complete = SendAll(connection, head.data(), head.size(), sent) &&
                  (response.delayMs == 0 || Pause(response.delayMs)) &&
                  SendAll(connection, response.body.data(), response.body.size(), sent) &&
                  SendGenerated(connection, response.generated, sent);
  // `sent` includes the head, and the check runs before each piece, so the total may pass the
  // limit by up to one piece less one byte.
  while (complete && !response.repeat.empty() && sent < response.repeatLimit) {
    complete = (response.repeatPauseMs == 0 || Pause(response.repeatPauseMs)) &&
               SendAll(connection, response.repeat.data(), response.repeat.size(), sent);
  }
  answer.clientHungUp = !complete;
  return answer;
}

// The server is built and destroyed here, so its port no longer listens when the URL is returned.
std::string UnreachableUrl(const std::string& path) {
  const HttpServer stopped;
  return stopped.Url(path);
}
