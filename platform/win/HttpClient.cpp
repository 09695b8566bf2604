#include "platform/win/HttpClient.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <utility>

namespace platform::http {

namespace {

// How often the time limits are looked at while a transfer runs.
constexpr int kWatchIntervalMs = 1000;
// The most the socket holds unread; Qt reads the connection no further until it has room.
constexpr qint64 kSocketBufferBytes = 64 * 1024;
// Bytes taken from the socket at a time.
constexpr qint64 kReadStep = 16 * 1024;
// A length with more digits than this does not fit the file system anyway.
constexpr int kMaxLengthDigits = 18;
// A chunk size with more hexadecimal digits than this is no size a server can mean.
constexpr int kMaxChunkSizeDigits = 15;

std::uint64_t MonotonicMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

Clock clock = &MonotonicMs;

bool IsWebUrl(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool IsSecure(const QUrl& url) {
  return url.scheme() == QLatin1String("https");
}

bool HasLineBreak(const QByteArray& text) {
  return text.contains('\r') || text.contains('\n');
}

// The line at the start of `bytes` without its line break ("\r\n" or "\n"), and how many bytes it
// took; nothing when no line break has come yet.
std::optional<std::pair<QByteArray, qsizetype>> TakeLine(const QByteArray& bytes) {
  const qsizetype end = bytes.indexOf('\n');
  if (end < 0) return std::nullopt;
  QByteArray line = bytes.left(end);
  if (line.endsWith('\r')) line.chop(1);
  return std::make_pair(line, end + 1);
}

// A decimal length of at most kMaxLengthDigits digits; nothing for anything else.
std::optional<qint64> ParseLength(const QByteArray& text) {
  const QByteArray digits = text.trimmed();
  if (digits.isEmpty() || digits.size() > kMaxLengthDigits) return std::nullopt;
  qint64 value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The size of a chunk-size line: hexadecimal digits, then optional blanks and extensions after a
// ";". Nothing for anything else: a sign, a "0x", too many digits, no digits.
std::optional<qint64> ParseChunkSize(const QByteArray& line) {
  qint64 value = 0;
  int digits = 0;
  qsizetype i = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    if (++digits > kMaxChunkSizeDigits) return std::nullopt;
    value = value * 16 + digit;
  }
  if (digits == 0) return std::nullopt;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
    ++i;
  if (i < line.size() && line[i] != ';') return std::nullopt;
  return value;
}

// The request's head: the request line, the host and the headers.
QByteArray RequestHead(const Request& request, const QUrl& url, bool absoluteForm) {
  QByteArray target;
  if (absoluteForm) {
    target = url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
  } else {
    target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toLatin1();
  }
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = "[" + host + "]";
  if (url.port() != -1) host += ":" + QByteArray::number(url.port());
  QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  if (!request.agent.isEmpty() && !HasLineBreak(request.agent)) {
    head += "User-Agent: " + request.agent + "\r\n";
  }
  head += "Accept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
  if (request.reload) head += "Cache-Control: no-cache\r\n";
  for (const auto& [name, value] : request.headers) {
    if (name.isEmpty() || HasLineBreak(name) || HasLineBreak(value)) continue;
    head += name + ": " + value + "\r\n";
  }
  return head + "\r\n";
}

}  // namespace

void SetClock(Clock newClock) {
  clock = newClock ? newClock : &MonotonicMs;
}

struct Transfer::Impl {
  // Where the bytes of the answer go next.
  enum class Phase { Head, Fixed, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };
  enum class Step { Progress, NeedData, Stop };

  Request request;
  QUrl url;
  State state = State::Waiting;
  QString error;
  std::function<void()> changed;

  // The connection in use; it goes with the next turn of the event loop when dropped inside one
  // of its own signals.
  QTcpSocket* socket = nullptr;
  int inSocketSignal = 0;
  bool closed = false;  // the server has closed the connection
  QByteArray pending;   // bytes of the connection not parsed yet

  Phase phase = Phase::Head;
  bool finalHead = false;  // the head of the final answer is in
  qint64 headBytes = 0;
  bool statusLineRead = false;
  int status = 0;
  QString reason;
  QList<QPair<QByteArray, QByteArray>> headers;
  qint64 remaining = 0;  // of the body (Fixed) or of the chunk (ChunkData)
  QByteArray body;       // arrived and not taken yet
  int redirects = 0;

  std::uint64_t started = 0;
  std::uint64_t lastProgress = 0;
  // Receives the queued notifications and the timer; with it go those still queued.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
  QTimer watch;
  bool notificationQueued = false;

  ~Impl() {
    if (socket) {
      socket->disconnect();
      socket->abort();
      delete socket;
    }
  }

  void Start() {
    started = clock();
    lastProgress = started;
    url = request.url;
    watch.setInterval(kWatchIntervalMs);
    QObject::connect(&watch, &QTimer::timeout, context.get(), [this] { CheckTime(); });
    watch.start();
    if (!IsWebUrl(url)) {
      Fail(QStringLiteral("%1 is no http or https address.").arg(url.toString()));
      return;
    }
    Connect();
  }

  void Notify() {
    if (notificationQueued) return;
    notificationQueued = true;
    QMetaObject::invokeMethod(
        context.get(),
        [this] {
          notificationQueued = false;
          // The listener may replace itself or abandon the transfer: it runs from a copy, and
          // nothing of the transfer is touched afterwards.
          const std::function<void()> listener = changed;
          if (listener) listener();
        },
        Qt::QueuedConnection);
  }

  void DropSocket() {
    if (!socket) return;
    QTcpSocket* old = socket;
    socket = nullptr;
    old->disconnect();
    old->abort();
    if (inSocketSignal > 0) {
      old->deleteLater();
    } else {
      delete old;
    }
  }

  void Fail(const QString& reason) {
    if (state == State::Complete || state == State::Failed) return;
    state = State::Failed;
    error = reason;
    phase = Phase::Done;
    watch.stop();
    DropSocket();
    Notify();
  }

  void Finish() {
    state = State::Complete;
    phase = Phase::Done;
    watch.stop();
    DropSocket();
    Notify();
  }

  // The proxy for the address as the application's proxy settings give it.
  static QNetworkProxy ProxyFor(const QUrl& target) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(target));
    return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
  }

  void Connect() {
    const bool secure = IsSecure(url);
    const QString host = url.host();
    const auto port = static_cast<quint16>(url.port(secure ? 443 : 80));
    const QNetworkProxy proxy =
        request.useProxy ? ProxyFor(url) : QNetworkProxy(QNetworkProxy::NoProxy);
    const bool httpProxy =
        proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
    // A plain request goes to an HTTP proxy whole, with the full address; a secure one through the
    // proxy's tunnel. A SOCKS proxy carries either.
    const bool absoluteForm = httpProxy && !secure;
    QNetworkProxy socketProxy(QNetworkProxy::NoProxy);
    if (httpProxy && secure) {
      socketProxy = QNetworkProxy(QNetworkProxy::HttpProxy, proxy.hostName(), proxy.port(),
                                  proxy.user(), proxy.password());
    }
    if (proxy.type() == QNetworkProxy::Socks5Proxy) socketProxy = proxy;

    QSslSocket* tls = secure ? new QSslSocket : nullptr;
    socket = tls ? tls : new QTcpSocket;
    socket->setProxy(socketProxy);
    socket->setReadBufferSize(kSocketBufferBytes);
    closed = false;
    pending.clear();

    const QByteArray head = RequestHead(request, url, absoluteForm);
    const auto send = [this, head] { Guarded([&] { socket->write(head); }); };
    if (tls) {
      QObject::connect(tls, &QSslSocket::encrypted, socket, send);
    } else {
      QObject::connect(socket, &QAbstractSocket::connected, socket, send);
    }
    QObject::connect(socket, &QIODevice::readyRead, socket, [this] { Guarded([&] { Pump(); }); });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this] {
      Guarded([&] {
        closed = true;
        Pump();
      });
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [this](QAbstractSocket::SocketError code) {
                       Guarded([&] {
                         if (code == QAbstractSocket::RemoteHostClosedError) {
                           closed = true;
                           Pump();
                           return;
                         }
                         Fail(socket ? socket->errorString() : QString());
                       });
                     });
    if (tls) {
      tls->setPeerVerifyName(host);
      tls->connectToHostEncrypted(host, port);
    } else if (absoluteForm) {
      socket->connectToHost(proxy.hostName(), proxy.port());
    } else {
      socket->connectToHost(host, port);
    }
  }

  template <class F>
  void Guarded(F&& f) {
    ++inSocketSignal;
    f();
    --inSocketSignal;
  }

  // Moves what the connection has into the parser, as far as the caller has room for the body.
  void Pump() {
    while (phase != Phase::Done) {
      const Step step = Parse();
      if (step == Step::Stop) return;
      if (step == Step::Progress) continue;
      // More bytes are needed.
      const QByteArray more = socket ? socket->read(kReadStep) : QByteArray();
      if (!more.isEmpty()) {
        pending += more;
        lastProgress = clock();
        continue;
      }
      if (closed || !socket) EndOfConnection();
      return;
    }
  }

  qint64 Room() const { return request.bufferBytes - body.size(); }

  Step Parse() {
    switch (phase) {
      case Phase::Head:
        return ParseHeadLine();
      case Phase::Fixed:
      case Phase::UntilClose:
      case Phase::ChunkData:
        return TakeBody();
      case Phase::ChunkSize:
        return ParseChunkSizeLine();
      case Phase::ChunkEnd:
        return ParseChunkEnd();
      case Phase::Trailer:
        return ParseTrailerLine();
      case Phase::Done:
        return Step::Stop;
    }
    return Step::Stop;
  }

  // One line of the head, counted against its limit.
  std::optional<QByteArray> HeadLine(Step& step) {
    const auto line = TakeLine(pending);
    const qint64 seen = headBytes + (line ? line->second : pending.size());
    if (seen > kMaxHeadBytes) {
      Fail(QStringLiteral("The answer from %1 has headers larger than %2 bytes.")
               .arg(url.host())
               .arg(kMaxHeadBytes));
      step = Step::Stop;
      return std::nullopt;
    }
    if (!line) {
      step = Step::NeedData;
      return std::nullopt;
    }
    headBytes = seen;
    pending.remove(0, line->second);
    step = Step::Progress;
    return line->first;
  }

  Step ParseHeadLine() {
    Step step = Step::Progress;
    const std::optional<QByteArray> line = HeadLine(step);
    if (!line) return step;
    if (!statusLineRead) return ParseStatusLine(*line);
    if (line->isEmpty()) return HeadComplete();
    const qsizetype colon = line->indexOf(':');
    if (colon <= 0 || line->front() == ' ' || line->front() == '\t') {
      Fail(QStringLiteral("The answer from %1 has an invalid header line.").arg(url.host()));
      return Step::Stop;
    }
    headers.append({line->left(colon).trimmed().toLower(), line->mid(colon + 1).trimmed()});
    return Step::Progress;
  }

  Step ParseStatusLine(const QByteArray& line) {
    // "HTTP/1.x 200 Reason"
    const bool valid = line.size() >= 12 && line.startsWith("HTTP/1.") && line[8] == ' ' &&
                       std::isdigit(static_cast<unsigned char>(line[9])) &&
                       std::isdigit(static_cast<unsigned char>(line[10])) &&
                       std::isdigit(static_cast<unsigned char>(line[11])) &&
                       (line.size() == 12 || line[12] == ' ');
    if (!valid) {
      Fail(QStringLiteral("%1 gave no HTTP answer.").arg(url.host()));
      return Step::Stop;
    }
    statusLineRead = true;
    status = line.mid(9, 3).toInt();
    reason = QString::fromLatin1(line.mid(13)).trimmed();
    headers.clear();
    return Step::Progress;
  }

  QList<QByteArray> Values(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
      if (key != name) continue;
      for (const QByteArray& part : value.split(',')) {
        values.append(part.trimmed());
      }
    }
    return values;
  }

  Step HeadComplete() {
    statusLineRead = false;
    // An interim answer: the final one follows, within the same limit.
    if (status >= 100 && status < 200 && status != 101) return Step::Progress;
    if (status == 101) {
      Fail(QStringLiteral("%1 switched to another protocol.").arg(url.host()));
      return Step::Stop;
    }
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    const QByteArray location = Header("location");
    if (redirect && !location.isEmpty()) return Redirect(location);
    return BeginBody();
  }

  QByteArray Header(const QByteArray& name) const {
    for (auto it = headers.crbegin(); it != headers.crend(); ++it) {
      if (it->first == name) return it->second;
    }
    return {};
  }

  Step Redirect(const QByteArray& location) {
    const QUrl target = url.resolved(QUrl::fromEncoded(location));
    const bool allowed =
        IsWebUrl(target) && (!request.mayRedirect || request.mayRedirect(url, target));
    if (!allowed) {
      Fail(QStringLiteral("The redirect from %1 to %2 is not followed.")
               .arg(url.toString(), target.toString()));
      return Step::Stop;
    }
    if (++redirects > kMaxRedirects) {
      Fail(QStringLiteral("%1 redirects too often.").arg(request.url.toString()));
      return Step::Stop;
    }
    DropSocket();
    url = target;
    headBytes = 0;
    Connect();
    return Step::Stop;
  }

  // How the body is framed: no body, a length, chunks or up to the end of the connection.
  Step BeginBody() {
    finalHead = true;
    state = State::Body;
    lastProgress = clock();
    Notify();
    if (status == 204 || status == 304) {
      Finish();
      return Step::Stop;
    }
    QList<QByteArray> codings = Values("transfer-encoding");
    codings.removeIf([](const QByteArray& coding) {
      return coding.isEmpty() || coding.compare("identity", Qt::CaseInsensitive) == 0;
    });
    if (!codings.isEmpty()) {
      if (codings.size() != 1 || codings.front().compare("chunked", Qt::CaseInsensitive) != 0) {
        Fail(QStringLiteral("The answer from %1 uses a transfer coding that is not offered.")
                 .arg(url.host()));
        return Step::Stop;
      }
      phase = Phase::ChunkSize;
      return Step::Progress;
    }
    const QList<QByteArray> lengths = Values("content-length");
    if (lengths.isEmpty()) {
      phase = Phase::UntilClose;
      return Step::Progress;
    }
    std::optional<qint64> length;
    for (const QByteArray& text : lengths) {
      const std::optional<qint64> one = ParseLength(text);
      if (!one || (length && *length != *one)) {
        Fail(
            QStringLiteral("The answer from %1 announces no single valid length.").arg(url.host()));
        return Step::Stop;
      }
      length = one;
    }
    remaining = *length;
    if (remaining == 0) {
      Finish();
      return Step::Stop;
    }
    phase = Phase::Fixed;
    return Step::Progress;
  }

  Step TakeBody() {
    if (Room() <= 0) return Step::Stop;
    if (pending.isEmpty()) return Step::NeedData;
    qint64 size = std::min<qint64>(pending.size(), Room());
    if (phase != Phase::UntilClose) size = std::min(size, remaining);
    body += pending.left(size);
    pending.remove(0, size);
    Notify();
    if (phase == Phase::UntilClose) return Step::Progress;
    remaining -= size;
    if (remaining > 0) return Step::Progress;
    if (phase == Phase::ChunkData) {
      phase = Phase::ChunkEnd;
      return Step::Progress;
    }
    Finish();
    return Step::Stop;
  }

  Step ParseChunkSizeLine() {
    const auto line = TakeLine(pending);
    if (!line) {
      if (pending.size() <= kMaxChunkLine) return Step::NeedData;
      Fail(QStringLiteral("The answer from %1 has an invalid chunk size.").arg(url.host()));
      return Step::Stop;
    }
    const std::optional<qint64> size =
        line->second <= kMaxChunkLine ? ParseChunkSize(line->first) : std::nullopt;
    if (!size) {
      Fail(QStringLiteral("The answer from %1 has an invalid chunk size.").arg(url.host()));
      return Step::Stop;
    }
    pending.remove(0, line->second);
    if (*size == 0) {
      phase = Phase::Trailer;
      headBytes = 0;
      return Step::Progress;
    }
    remaining = *size;
    phase = Phase::ChunkData;
    return Step::Progress;
  }

  Step ParseChunkEnd() {
    const auto line = TakeLine(pending);
    if (!line) return pending.size() < 2 ? Step::NeedData : BadChunkEnd();
    if (!line->first.isEmpty()) return BadChunkEnd();
    pending.remove(0, line->second);
    phase = Phase::ChunkSize;
    return Step::Progress;
  }

  Step BadChunkEnd() {
    Fail(QStringLiteral("A chunk from %1 is longer than its size.").arg(url.host()));
    return Step::Stop;
  }

  Step ParseTrailerLine() {
    Step step = Step::Progress;
    const std::optional<QByteArray> line = HeadLine(step);
    if (!line) return step;
    if (!line->isEmpty()) return Step::Progress;
    Finish();
    return Step::Stop;
  }

  void EndOfConnection() {
    if (phase == Phase::UntilClose) {
      Finish();
      return;
    }
    if (phase == Phase::Head && !statusLineRead && headBytes == 0 && state == State::Waiting) {
      Fail(QStringLiteral("%1 closed the connection without an answer.").arg(url.host()));
      return;
    }
    Fail(QStringLiteral("The transfer from %1 broke off.").arg(url.host()));
  }

  void CheckTime() {
    const std::uint64_t now = clock();
    if (state == State::Waiting && now - started > kHeadTimeLimitMs) {
      Fail(QStringLiteral("%1 sent no complete answer within %2 seconds.")
               .arg(request.url.host())
               .arg(kHeadTimeLimitMs / 1000));
      return;
    }
    // Only a transfer that the caller waits for can stall.
    if (Room() > 0 && now - lastProgress > kStallLimitMs) {
      Fail(QStringLiteral("The transfer from %1 stalled for %2 seconds.")
               .arg(url.host())
               .arg(kStallLimitMs / 1000));
    }
  }
};

Transfer::Transfer(Request request) : impl_(std::make_unique<Impl>()) {
  impl_->request = std::move(request);
  impl_->Start();
}

Transfer::~Transfer() = default;

void Transfer::OnChange(std::function<void()> changed) {
  impl_->changed = std::move(changed);
}

Transfer::State Transfer::state() const {
  return impl_->state;
}

int Transfer::status() const {
  return impl_->finalHead ? impl_->status : 0;
}

QString Transfer::reason() const {
  return impl_->finalHead ? impl_->reason : QString();
}

QUrl Transfer::url() const {
  return impl_->url;
}

QByteArray Transfer::header(const QByteArray& name) const {
  return impl_->finalHead ? impl_->Header(name.toLower()) : QByteArray();
}

QString Transfer::error() const {
  return impl_->error;
}

qint64 Transfer::available() const {
  return impl_->body.size();
}

qint64 Transfer::read(char* data, qint64 max) {
  Impl& d = *impl_;
  const qint64 size = std::min<qint64>(max, d.body.size());
  if (size <= 0) return 0;
  std::copy_n(d.body.constData(), size, data);
  d.body.remove(0, size);
  d.lastProgress = clock();
  // Room again: the parser takes what the connection holds.
  if (d.state == State::Body) d.Pump();
  return size;
}

QByteArray Transfer::readAll() {
  Impl& d = *impl_;
  QByteArray all = std::move(d.body);
  d.body.clear();
  if (!all.isEmpty()) d.lastProgress = clock();
  if (d.state == State::Body) d.Pump();
  return all;
}

void Transfer::abort(const QString& reason) {
  Impl& d = *impl_;
  // Also a transfer that has arrived whole: what the caller has not taken is gone.
  if (d.state == State::Complete) d.state = State::Body;
  d.Fail(reason);
  d.body.clear();
}

}  // namespace platform::http
