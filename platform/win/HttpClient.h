// An HTTP/1.1 client of its own for one GET at a time, over Qt's sockets (TLS included), with
// every limit that a hostile server needs in place: the answer's head has a size and a time
// limit, a body's framing is checked strictly (one length, valid chunk sizes), redirects go only
// where the caller allows, and no more of the body is held than the caller asked for. Part of
// the network module; internal to the platform.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::http {

// The status line and the headers of one answer, interim answers included, may have this many
// bytes; so may the trailer of a chunked body.
inline constexpr qint64 kMaxHeadBytes = 64 * 1024;
// A chunk-size line, with its extensions.
inline constexpr qint64 kMaxChunkLine = 4096;
// The head of the final answer must have arrived this long after the request started.
inline constexpr std::uint64_t kHeadTimeLimitMs = 60 * 1000;
// A transfer in which no byte moves for this long, although the caller waits for one, fails.
inline constexpr std::uint64_t kStallLimitMs = 60 * 1000;
// Redirects followed for one request.
inline constexpr int kMaxRedirects = 10;

// Milliseconds on a clock that only moves forward; the limits above are measured on it.
using Clock = std::uint64_t (*)();
// The clock of every transfer started afterwards (by default a monotonic clock of the system).
void SetClock(Clock clock);

struct Request {
  QUrl url;
  QByteArray agent;      // the User-Agent; none when empty
  bool reload = false;   // asks every cache on the way for a fresh copy
  bool useProxy = true;  // the application's proxy settings; else always straight to the server
  // Further request headers; names and values with a line break are dropped.
  QList<QPair<QByteArray, QByteArray>> headers;
  // Whether a redirect may be followed; a refused one fails the transfer.
  std::function<bool(const QUrl& from, const QUrl& to)> mayRedirect;
  // The most body bytes held that the caller has not taken; the connection is read no further
  // until it takes some.
  qint64 bufferBytes = 64 * 1024;
};

class Transfer {
 public:
  enum class State {
    Waiting,   // for the head of the final answer
    Body,      // the head is in; the body arrives
    Complete,  // the whole body has arrived (it may still be unread)
    Failed,
  };

  // Starts the request at once; the event loop carries it on.
  explicit Transfer(Request request);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Runs, through the event loop, whenever the state changes or more of the body arrives.
  void OnChange(std::function<void()> changed);

  State state() const;
  // The final answer's status code and reason; 0 and empty before its head arrived.
  int status() const;
  QString reason() const;
  // The address of the final answer, after redirects.
  QUrl url() const;
  // A header of the final answer (the last one of that name); empty when it has none.
  QByteArray header(const QByteArray& name) const;
  // What went wrong; empty unless the state is Failed.
  QString error() const;

  // Body bytes that have arrived and are not taken yet.
  qint64 available() const;
  // Takes up to `max` of them.
  qint64 read(char* data, qint64 max);
  QByteArray readAll();

  // Ends the transfer, also one that has arrived whole: it fails with the reason, and what the
  // caller has not taken is dropped.
  void abort(const QString& reason);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
