// The Internet calls over the module's own HTTP client.
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkProxyFactory>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "platform/win/HttpClient.h"
#include "platform/win/Windows.h"

namespace {

using platform::http::Transfer;

// The most the request holds of the body that the caller has not taken. Once full, the
// connection is read no further until the caller has taken some, so the transfer runs at the
// caller's pace and memory stays flat whatever the server sends.
constexpr qint64 kUnreadBodyBytes = 65536;

struct InternetObject {
  virtual ~InternetObject() = default;
};

struct Session : InternetObject {
  QByteArray agent;
  bool direct = false;  // no proxy
};

struct UrlRequest : InternetObject {
  HINTERNET session = nullptr;
  std::unique_ptr<Transfer> transfer;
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

// Runs a nested event loop until `ready` holds or the transfer has ended. False when the
// application's quitting ended the loop.
bool WaitFor(Transfer& transfer, const std::function<bool(const Transfer&)>& ready) {
  const auto ended = [&transfer] {
    return transfer.state() == Transfer::State::Complete ||
           transfer.state() == Transfer::State::Failed;
  };
  while (!ready(transfer) && !ended()) {
    QEventLoop loop;
    transfer.OnChange([&loop] { loop.quit(); });
    // Once the application quits, every further nested loop returns at once with -1.
    const int result = loop.exec();
    transfer.OnChange(nullptr);
    if (result != 0) return false;
  }
  return true;
}

QList<QPair<QByteArray, QByteArray>> ParseHeaders(const char* headers, DWORD length) {
  QList<QPair<QByteArray, QByteArray>> parsed;
  if (!headers || length == 0) return parsed;
  const QByteArray text = length == static_cast<DWORD>(-1)
                              ? QByteArray(headers)
                              : QByteArray(headers, static_cast<qsizetype>(length));
  for (const QByteArray& line : text.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    parsed.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return parsed;
}

// A download is redirected only on its host, from http to https at most, never back to http.
bool MayRedirect(const QUrl& from, const QUrl& to) {
  const bool sameHost = from.host().compare(to.host(), Qt::CaseInsensitive) == 0;
  const bool downgrade =
      from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
  return IsWebScheme(to) && sameHost && !downgrade;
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
  session->direct = accessType == INTERNET_OPEN_TYPE_DIRECT;
  if (!session->direct) QNetworkProxyFactory::setUseSystemConfiguration(true);
  return AddHandle(std::move(session));
}

HINTERNET InternetOpenUrlA(HINTERNET internet, const char* url, const char* headers,
                           DWORD headersLength, DWORD flags, DWORD_PTR /*context*/) {
  Session* session = Find<Session>(internet);
  if (!session || !url) return nullptr;
  const QUrl address(QString::fromUtf8(url));
  if (!address.isValid() || !IsWebScheme(address) || address.host().isEmpty()) return nullptr;

  platform::http::Request request;
  request.url = address;
  request.agent = session->agent;
  request.reload = (flags & INTERNET_FLAG_RELOAD) != 0;
  request.useProxy = !session->direct;
  request.headers = ParseHeaders(headers, headersLength);
  request.mayRedirect = MayRedirect;
  request.bufferBytes = kUnreadBodyBytes;

  auto opened = std::make_unique<UrlRequest>();
  opened->session = internet;
  opened->transfer = std::make_unique<Transfer>(std::move(request));
  Transfer& transfer = *opened->transfer;
  const auto headArrived = [](const Transfer& t) { return t.state() != Transfer::State::Waiting; };
  if (!WaitFor(transfer, headArrived) || transfer.state() == Transfer::State::Waiting) {
    return nullptr;
  }
  // The session may have been closed meanwhile.
  if (!Find<Session>(internet)) return nullptr;
  // A successful answer opens even when its body has broken off meanwhile: the reads report
  // that, so a quick break and a late one look the same.
  const int status = transfer.status();
  if (status < 200 || status >= 300) return nullptr;
  return AddHandle(std::move(opened));
}

BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD bytesToRead, DWORD* bytesRead) {
  if (!bytesRead) return FALSE;
  *bytesRead = 0;
  UrlRequest* request = Find<UrlRequest>(file);
  if (!request || (!buffer && bytesToRead > 0)) return FALSE;
  if (!request->transfer) return FALSE;
  Transfer& transfer = *request->transfer;
  const auto hasData = [](const Transfer& t) { return t.available() > 0; };
  if (!WaitFor(transfer, hasData)) return FALSE;
  if (transfer.available() > 0) {
    const qint64 got = transfer.read(static_cast<char*>(buffer), bytesToRead);
    *bytesRead = static_cast<DWORD>(got);
    return TRUE;
  }
  // Ended with nothing left: the clean end, unless the transfer broke off or fell short of the
  // length the server announced.
  return transfer.state() == Transfer::State::Complete ? TRUE : FALSE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  auto& table = HandleTable();
  const auto it = table.find(handle);
  if (it == table.end()) return FALSE;
  // Take it out of the table first: closing may run code that looks at the table.
  const std::unique_ptr<InternetObject> closing = std::move(it->second);
  table.erase(it);
  // The URL handles of a closed session end their transfers; their reads fail.
  if (dynamic_cast<Session*>(closing.get())) {
    for (auto& [other, object] : table) {
      auto* request = dynamic_cast<UrlRequest*>(object.get());
      if (request && request->session == handle && request->transfer) {
        request->transfer->abort(QStringLiteral("The session was closed."));
      }
    }
  }
  return TRUE;
}
