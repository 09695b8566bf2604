// The Internet calls over Qt Network.
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "platform/win/Windows.h"

namespace {

// A transfer in which no byte moves for this long is abandoned.
constexpr int kStallTimeoutMs = 60000;
// The most the reply holds unread. Once full, Qt stops reading the connection until the caller
// has taken some, so the transfer runs at the caller's pace and memory stays flat whatever the
// server sends.
constexpr qint64 kReadBufferBytes = 65536;

struct InternetObject {
  virtual ~InternetObject() = default;
};

struct Session : InternetObject {
  QByteArray agent;
  std::unique_ptr<QNetworkAccessManager> manager = std::make_unique<QNetworkAccessManager>();
};

struct UrlRequest : InternetObject {
  // Owned by the session's manager as well: it goes when the session is closed first.
  QPointer<QNetworkReply> reply;
  qint64 received = 0;

  // Deleting a running reply stops its transfer.
  ~UrlRequest() override { delete reply.data(); }
};

std::map<HINTERNET, std::unique_ptr<InternetObject>>& HandleTable() {
  static std::map<HINTERNET, std::unique_ptr<InternetObject>> table;
  return table;
}
std::uintptr_t nextHandle = 0x1000;

HINTERNET AddHandle(std::unique_ptr<InternetObject> object) {
  const auto handle = reinterpret_cast<HINTERNET>(nextHandle++);
  HandleTable()[handle] = std::move(object);
  return handle;
}

template <class T>
T* Find(HINTERNET handle) {
  const auto it = HandleTable().find(handle);
  return it == HandleTable().end() ? nullptr : dynamic_cast<T*>(it->second.get());
}

bool IsWebScheme(const QUrl& url) {
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Runs a nested event loop until `ready` holds or the reply has finished. False when the reply
// went away meanwhile (its session was closed) or the application's quitting ended the loop.
bool WaitFor(const QPointer<QNetworkReply>& reply,
             const std::function<bool(const QNetworkReply*)>& ready) {
  while (reply && !ready(reply) && !reply->isFinished()) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Once the application quits, every further nested loop returns at once with -1.
    if (loop.exec() != 0) return false;
  }
  return !reply.isNull();
}

int StatusOf(const QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return status.isValid() ? status.toInt() : 0;
}

// The headers of the final answer are in: any status but a redirection that is followed.
bool FinalHeadersArrived(const QNetworkReply* reply) {
  const int status = StatusOf(reply);
  return status != 0 && (status < 300 || status >= 400);
}

void AddHeaders(QNetworkRequest& request, const char* headers, DWORD length) {
  if (!headers || length == 0) return;
  const QByteArray text = length == static_cast<DWORD>(-1)
                              ? QByteArray(headers)
                              : QByteArray(headers, static_cast<qsizetype>(length));
  for (const QByteArray& line : text.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    request.setRawHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
  }
}

// Follows a redirect only to http or https, and never from https down to http.
void GuardRedirects(QNetworkReply* reply) {
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
    const bool downgrade = reply->url().scheme() == QLatin1String("https") &&
                           target.scheme() != QLatin1String("https");
    if (IsWebScheme(target) && !downgrade) {
      emit reply->redirectAllowed();
    } else {
      reply->abort();
    }
  });
}

}  // namespace

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* /*proxy*/,
                        const char* /*proxyBypass*/, DWORD flags) {
  if (!QCoreApplication::instance() || flags != 0) return nullptr;
  if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT) {
    return nullptr;
  }
  auto session = std::make_unique<Session>();
  session->agent = QByteArray(agent ? agent : "");
  if (accessType == INTERNET_OPEN_TYPE_PRECONFIG) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
  } else {
    session->manager->setProxy(QNetworkProxy::NoProxy);
  }
  return AddHandle(std::move(session));
}

HINTERNET InternetOpenUrlA(HINTERNET internet, const char* url, const char* headers,
                           DWORD headersLength, DWORD flags, DWORD_PTR /*context*/) {
  Session* session = Find<Session>(internet);
  if (!session || !url) return nullptr;
  const QUrl address(QString::fromUtf8(url));
  if (!address.isValid() || !IsWebScheme(address) || address.host().isEmpty()) return nullptr;

  QNetworkRequest request(address);
  AddHeaders(request, headers, headersLength);
  request.setHeader(QNetworkRequest::UserAgentHeader, session->agent);
  if (flags & INTERNET_FLAG_RELOAD) {
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  }
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setTransferTimeout(kStallTimeoutMs);

  auto opened = std::make_unique<UrlRequest>();
  opened->reply = session->manager->get(request);
  opened->reply->setReadBufferSize(kReadBufferBytes);
  GuardRedirects(opened->reply);
  if (!WaitFor(opened->reply, FinalHeadersArrived)) return nullptr;
  // A successful answer opens even when its body has broken off meanwhile: the reads report
  // that, so a quick break and a late one look the same.
  const int status = StatusOf(opened->reply);
  if (status < 200 || status >= 300) return nullptr;
  return AddHandle(std::move(opened));
}

BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD bytesToRead, DWORD* bytesRead) {
  if (!bytesRead) return FALSE;
  *bytesRead = 0;
  UrlRequest* request = Find<UrlRequest>(file);
  if (!request || (!buffer && bytesToRead > 0)) return FALSE;
  const auto hasData = [](const QNetworkReply* reply) { return reply->bytesAvailable() > 0; };
  if (!WaitFor(request->reply, hasData)) return FALSE;
  QNetworkReply* reply = request->reply;
  if (reply->bytesAvailable() > 0) {
    const qint64 wanted = std::min<qint64>(bytesToRead, reply->bytesAvailable());
    const qint64 got = reply->read(static_cast<char*>(buffer), wanted);
    if (got < 0) return FALSE;
    request->received += got;
    *bytesRead = static_cast<DWORD>(got);
    return TRUE;
  }
  // Finished with nothing left: the clean end, unless the transfer broke off or fell short
  // of the length the server announced.
  if (reply->error() != QNetworkReply::NoError) return FALSE;
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() != request->received) return FALSE;
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  auto& table = HandleTable();
  const auto it = table.find(handle);
  if (it == table.end()) return FALSE;
  // Take it out of the table first: closing may run code that looks at the table.
  const std::unique_ptr<InternetObject> closing = std::move(it->second);
  table.erase(it);
  return TRUE;
}
