#include "platform/forms/WebBrowser.h"

#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/base/SysUtils.h"
#include "platform/forms/QtBridge.h"
#include "platform/win/NetworkModule.h"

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
QString DecodePage(const QString& type, const QByteArray& bytes) {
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

// The transfers of the page shown. Each navigation abandons those of the page before.
struct TWebBrowser::Impl {
  TWebBrowser* control = nullptr;
  PageView* view = nullptr;
  // Made with the first page load, which loads the network module.
  std::unique_ptr<platform::PageLoader> loader;
  // The address navigated to: its host is the only one resources come from.
  QUrl origin;
  QString page;  // the page shown, laid out again when a resource arrives
  std::map<QUrl, QByteArray> resources;
  std::set<QUrl> requested;
  std::vector<std::string> loaded;

  void Abandon() {
    if (loader) loader->Abandon();
  }

  void Fail(const QString& error) {
    Abandon();
    control->ShowError(platform::FromQ(error));
  }

  // Redirects stay on the host, on http or https, and never lead from https down to http.
  bool MayFollow(const QUrl& from, const QUrl& to) const {
    const bool downgrade =
        from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
    return IsWebAddress(to) && SameHost(to, origin) && !downgrade;
  }

  // Starts a GET that calls `done` with the answer that arrived; an answer past the limit shows
  // the error page instead.
  void Fetch(const QUrl& url, bool isPage, std::function<void(const platform::PageAnswer&)> done) {
    loader->Fetch(
        url, kLimit, [this](const QUrl& from, const QUrl& to) { return MayFollow(from, to); },
        [this, isPage, done = std::move(done)](const platform::PageAnswer& answer) {
          if (answer.tooLarge) {
            Fail(TooLarge(answer.url));
            return;
          }
          if (!answer.error.isEmpty()) {
            if (isPage) Fail(answer.error);
            return;
          }
          done(answer);
        });
  }

  void PageArrived(const platform::PageAnswer& answer) {
    page = DecodePage(answer.contentType, answer.body);
    view->document()->setBaseUrl(answer.url);
    Show();
  }

  // Lays the page out at once, which asks for every resource it names.
  void Show() {
    view->setHtml(page);
    view->document()->size();
  }

  // What the page gets for a resource: its bytes once they are here. The first request of an
  // http or https address on the page's host starts fetching it; nothing else is ever fetched.
  QByteArray Resource(const QUrl& url) {
    const auto found = resources.find(url);
    if (found != resources.end()) return found->second;
    const bool allowed =
        loader && IsWebAddress(url) && SameHost(url, origin) && requested.size() < kMaxResources;
    if (!allowed || !requested.insert(url).second) return {};
    Fetch(url, false, [this, url](const platform::PageAnswer& answer) {
      resources[url] = answer.body;
      loaded.push_back(platform::FromQ(url.toString()));
      // Laid out again, the page takes what has arrived.
      Show();
    });
    return {};
  }
};

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner), impl_(std::make_unique<Impl>()) {
  auto* parent = dynamic_cast<TWinControl*>(owner);
  impl_->control = this;
  impl_->view = new PageView(parent ? parent->ClientWidget() : nullptr,
                             [this](const QUrl& url) { return impl_->Resource(url); });
  impl_->view->setOpenLinks(false);
  AttachWidget(impl_->view);
}

TWebBrowser::~TWebBrowser() {
  // The answers must not reach a control that is going away.
  impl_->loader.reset();
}

bool TWebBrowser::Busy() const {
  return impl_->loader && impl_->loader->Busy();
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
  if (!d.loader) {
    std::string error;
    const platform::NetworkFunctions* network = platform::Network(&error);
    if (!network) {
      ShowError(error);
      return;
    }
    d.loader = network->newPageLoader();
  }
  d.Fetch(d.origin, true, [&d](const platform::PageAnswer& answer) { d.PageArrived(answer); });
}

void TWebBrowser::ShowError(const std::string& error) {
  impl_->page.clear();
  impl_->view->setHtml(
      QStringLiteral("<html><body><h3>The page cannot be shown</h3><p>%1</p><p>%2</p>"
                     "</body></html>")
          .arg(platform::ToQ(location_).toHtmlEscaped(), platform::ToQ(error).toHtmlEscaped()));
}
