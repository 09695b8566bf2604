#include "platform/forms/WebBrowser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBrowser>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/forms/QtBridge.h"
#include "platform/forms/SysUtils.h"

namespace {

bool IsWebAddress(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool SameHost(const QUrl& a, const QUrl& b) {
  return a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}

// The page's text: in the character set that the answer or the page names, otherwise UTF-8
// when the bytes are valid UTF-8 and Windows-1252 when not.
QString DecodePage(const QNetworkReply& reply, const QByteArray& bytes) {
  const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString();
  const qsizetype at = type.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
  if (at >= 0) {
    const QByteArray charset = type.mid(at + 8).trimmed().remove(QLatin1Char('"')).toLatin1();
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) return decoder.decode(bytes);
  }
  // Without a byte order mark or a character set in the page this names UTF-8 as well.
  const auto named = QStringConverter::encodingForHtml(bytes);
  const std::string raw = bytes.toStdString();
  if (named && (*named != QStringConverter::Utf8 || platform::IsValidUtf8(raw))) {
    return QStringDecoder(*named).decode(bytes);
  }
  return platform::ToQ(platform::DecodeText(raw));
}

// What went wrong with a finished answer; empty when it arrived.
QString LoadError(const QNetworkReply& reply) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status >= 300) {
    const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed();
  }
  if (reply.error() != QNetworkReply::NoError) return reply.errorString();
  return {};
}

QString TooLarge(const QUrl& url) {
  return QStringLiteral("%1 is larger than 1 MB.").arg(url.toString());
}

// A view that takes the resources a page names (images, style sheets) from the control instead
// of loading them itself. Whatever it is not given stays empty: an empty answer also keeps the
// text document from reading a local file of that name on its own.
class PageView : public QTextBrowser {
 public:
  using Loader = std::function<QByteArray(const QUrl& url)>;
  PageView(QWidget* parent, Loader loader) : QTextBrowser(parent), loader_(std::move(loader)) {}

  QVariant loadResource(int /*type*/, const QUrl& name) override {
    return QVariant(loader_(document()->baseUrl().resolved(name)));
  }

 private:
  Loader loader_;
};

// The most bytes of a page and of each resource it names; past that the error page is shown.
constexpr qint64 kLimit = 1024 * 1024;
// The most resources one page may load.
constexpr std::size_t kMaxResources = 64;

}  // namespace

// The transfers of the page shown. Each navigation starts a new generation; answers of an
// earlier one are dropped.
struct TWebBrowser::Impl {
  TWebBrowser* control = nullptr;
  PageView* view = nullptr;
  QNetworkAccessManager* network = nullptr;  // owned by the view
  unsigned generation = 0;
  QPointer<QNetworkReply> loading;
  std::vector<QPointer<QNetworkReply>> fetching;
  // The address navigated to: its host is the only one resources come from.
  QUrl origin;
  QString page;  // the page shown, laid out again when a resource arrives
  std::map<QUrl, QByteArray> resources;
  std::set<QUrl> requested;
  std::vector<std::string> loaded;

  // Stops every transfer; their answers are dropped.
  void Abandon() {
    ++generation;
    std::vector<QPointer<QNetworkReply>> replies = std::move(fetching);
    fetching.clear();
    replies.push_back(loading);
    loading.clear();
    for (const auto& reply : replies) {
      if (reply) reply->abort();
    }
  }

  void Fail(const QString& error) {
    Abandon();
    control->ShowError(platform::FromQ(error));
  }

  // Starts a GET that calls `done` with the finished answer, unless a later navigation has
  // abandoned it or it grew past the limit.
  QNetworkReply* Fetch(const QUrl& url, std::function<void(QNetworkReply&)> done) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    // Qt stops reading once this much is unread, so no more than the limit is ever held.
    reply->setReadBufferSize(kLimit + 1);
    const unsigned current = generation;
    // Redirects stay on the host, on http or https, and never lead from https down to http.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl& target) {
      const bool downgrade = reply->url().scheme() == QLatin1String("https") &&
                             target.scheme() != QLatin1String("https");
      if (IsWebAddress(target) && SameHost(target, origin) && !downgrade) {
        emit reply->redirectAllowed();
      } else {
        reply->abort();
      }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply, current] {
      if (current == generation && reply->bytesAvailable() > kLimit) Fail(TooLarge(reply->url()));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, reply, current, done = std::move(done)] {
                       reply->deleteLater();
                       if (current == generation) done(*reply);
                     });
    return reply;
  }

  void PageArrived(QNetworkReply& reply) {
    loading.clear();
    const QString error = LoadError(reply);
    if (!error.isEmpty()) {
      Fail(error);
      return;
    }
    page = DecodePage(reply, reply.readAll());
    view->document()->setBaseUrl(reply.url());
    Show();
  }

  // Lays the page out at once, which asks for every resource it names.
  void Show() {
    view->setHtml(page);
    view->document()->size();
  }

  bool Busy() const {
    if (loading) return true;
    for (const auto& reply : fetching) {
      if (reply && !reply->isFinished()) return true;
    }
    return false;
  }

  // What the page gets for a resource: its bytes once they are here. The first request of an
  // http or https address on the page's host starts fetching it; nothing else is ever fetched.
  QByteArray Resource(const QUrl& url) {
    const auto found = resources.find(url);
    if (found != resources.end()) return found->second;
    const bool allowed =
        IsWebAddress(url) && SameHost(url, origin) && requested.size() < kMaxResources;
    if (!allowed || !requested.insert(url).second) return {};
    fetching.emplace_back(Fetch(url, [this, url](QNetworkReply& reply) {
      if (!LoadError(reply).isEmpty()) return;
      resources[url] = reply.readAll();
      loaded.push_back(platform::FromQ(url.toString()));
      // Laid out again, the page takes what has arrived.
      Show();
    }));
    return {};
  }
};

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner), impl_(std::make_unique<Impl>()) {
  auto* parent = dynamic_cast<TWinControl*>(owner);
  impl_->control = this;
  impl_->view = new PageView(parent ? parent->ClientWidget() : nullptr,
                             [this](const QUrl& url) { return impl_->Resource(url); });
  impl_->view->setOpenLinks(false);
  impl_->network = new QNetworkAccessManager(impl_->view);
  AttachWidget(impl_->view);
}

TWebBrowser::~TWebBrowser() {
  // The answers must not reach a control that is going away.
  impl_->Abandon();
}

bool TWebBrowser::Busy() const {
  return impl_->Busy();
}

std::string TWebBrowser::PlainText() const {
  return platform::FromQ(impl_->view->toPlainText());
}

const std::vector<std::string>& TWebBrowser::LoadedResources() const {
  return impl_->loaded;
}

void TWebBrowser::Navigate(const std::string& url) {
  Impl& d = *impl_;
  d.Abandon();
  d.resources.clear();
  d.requested.clear();
  d.loaded.clear();
  d.page.clear();
  location_ = url;
  d.origin = QUrl(platform::ToQ(url));
  if (!IsWebAddress(d.origin)) {
    ShowError("Only http and https addresses can be shown.");
    return;
  }
  d.loading = d.Fetch(d.origin, [&d](QNetworkReply& reply) { d.PageArrived(reply); });
}

void TWebBrowser::ShowError(const std::string& error) {
  impl_->page.clear();
  impl_->view->setHtml(
      QStringLiteral("<html><body><h3>The page cannot be shown</h3><p>%1</p><p>%2</p>"
                     "</body></html>")
          .arg(platform::ToQ(location_).toHtmlEscaped(), platform::ToQ(error).toHtmlEscaped()));
}
