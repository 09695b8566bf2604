#include "platform/forms/WebBrowser.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/base/SysUtils.h"
#include "platform/forms/QtBridge.h"
#include "platform/win/NetworkModule.h"
#include "platform/win/Windows.h"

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
  using Loader = std::function<QVariant(int type, const QUrl& url)>;
  PageView(QWidget* parent, Loader loader) : QTextBrowser(parent), loader_(std::move(loader)) {}

  QVariant loadResource(int type, const QUrl& name) override {
    return loader_(type, document()->baseUrl().resolved(name));
  }

 private:
  Loader loader_;
};

// The most bytes of a page and of each resource it names; past that the error page is shown.
constexpr qint64 kLimit = 1024 * 1024;
// The most resources one page may load.
constexpr std::size_t kMaxResources = 64;
// The page with everything it names must have arrived within this time, on the clock that
// counts on while the machine sleeps; else the error page is shown.
constexpr ULONGLONG kPageLoadLimitMs = 60 * 1000;
// How often that is looked at while a page loads.
constexpr int kPageWatchIntervalMs = 1000;
// A picture is decoded only up to this width and height, and the pictures of one page only up to
// this many bytes decoded in all (four a pixel); the others stay empty.
constexpr int kMaxPictureSide = 4096;
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;

// The bytes a picture of the size takes decoded; nothing when it has no valid size.
std::optional<qint64> DecodedBytes(const QSize& size) {
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return std::nullopt;
  return qint64{size.width()} * size.height() * 4;
}

}  // namespace

// The transfers of the page shown. Each navigation abandons those of the page before.
struct TWebBrowser::Impl {
  TWebBrowser* control = nullptr;
  PageView* view = nullptr;
  // Made with the first page load, which loads the network module.
  std::unique_ptr<platform::PageLoader> loader;
  // The address navigated to: its host is the only one resources come from.
  QUrl origin;
  QString page;  // the page shown, laid out again when its resources have arrived
  // What has arrived: pictures decoded within the limits, style sheets as they came.
  std::map<QUrl, QVariant> resources;
  std::set<QUrl> requested;
  std::size_t answered = 0;  // requested resources that have arrived or failed
  qint64 pictureBytes = 0;   // decoded bytes of the pictures kept
  std::vector<std::string> loaded;
  ULONGLONG started = 0;  // of the page load
  QTimer watch;           // looks at the time limit while the page loads

  void Abandon() {
    watch.stop();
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

  void CheckTime() {
    if (!loader || !loader->Busy()) {
      watch.stop();
      return;
    }
    if (GetTickCount64() - started <= kPageLoadLimitMs) return;
    Fail(QStringLiteral("%1 did not load within %2 seconds.")
             .arg(origin.toString())
             .arg(kPageLoadLimitMs / 1000));
  }

  // Starts a GET that calls `done` with the answer that arrived; an answer past the limit shows
  // the error page instead, and so does a failed page.
  void Fetch(const QUrl& url, bool isPage, std::function<void(const platform::PageAnswer&)> done) {
    loader->Fetch(
        url, kLimit, [this](const QUrl& from, const QUrl& to) { return MayFollow(from, to); },
        [this, isPage, done = std::move(done)](const platform::PageAnswer& answer) {
          if (answer.tooLarge) {
            Fail(TooLarge(answer.url));
            return;
          }
          if (!answer.error.isEmpty() && isPage) {
            Fail(answer.error);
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

  // A picture within the limits, decoded; empty for any other. Its size is read from its header
  // before anything is decoded. (Empty, not null: a null answer makes the text document look for
  // a local file of that name.)
  QVariant Picture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const std::optional<qint64> decoded = DecodedBytes(size);
    if (!decoded || pictureBytes + *decoded > kMaxPictureBytes) return QByteArray();
    const QImage picture = reader.read();
    if (picture.isNull() || picture.size() != size) return QByteArray();
    pictureBytes += *decoded;
    // Made ready for the screen once: the page takes it as it is at every layout.
    return QPixmap::fromImage(picture);
  }

  // A resource has arrived or failed. The page is laid out again once every resource asked for
  // has answered, so that it takes them all in one pass.
  void ResourceAnswered(int type, const QUrl& url, const platform::PageAnswer& answer) {
    ++answered;
    if (answer.error.isEmpty()) {
      resources[url] =
          type == QTextDocument::ImageResource ? Picture(answer.body) : QVariant(answer.body);
      loaded.push_back(platform::FromQ(url.toString()));
    }
    if (answered == requested.size()) Show();
  }

  // What the page gets for a resource: what has arrived of it. The first request of an http or
  // https address on the page's host starts fetching it; nothing else is ever fetched.
  QVariant Resource(int type, const QUrl& url) {
    const auto found = resources.find(url);
    if (found != resources.end()) return found->second;
    const bool allowed =
        loader && IsWebAddress(url) && SameHost(url, origin) && requested.size() < kMaxResources;
    if (!allowed || !requested.insert(url).second) return QByteArray();
    Fetch(url, false, [this, type, url](const platform::PageAnswer& answer) {
      ResourceAnswered(type, url, answer);
    });
    return QByteArray();
  }
};

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner), impl_(std::make_unique<Impl>()) {
  auto* parent = dynamic_cast<TWinControl*>(owner);
  impl_->control = this;
  impl_->view =
      new PageView(parent ? parent->ClientWidget() : nullptr,
                   [this](int type, const QUrl& url) { return impl_->Resource(type, url); });
  impl_->watch.setInterval(kPageWatchIntervalMs);
  QObject::connect(&impl_->watch, &QTimer::timeout, impl_->view, [this] { impl_->CheckTime(); });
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
  d.answered = 0;
  d.pictureBytes = 0;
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
  d.started = GetTickCount64();
  d.watch.start();
  d.Fetch(d.origin, true, [&d](const platform::PageAnswer& answer) { d.PageArrived(answer); });
}

void TWebBrowser::ShowError(const std::string& error) {
  impl_->page.clear();
  impl_->view->setHtml(
      QStringLiteral("<html><body><h3>The page cannot be shown</h3><p>%1</p><p>%2</p>"
                     "</body></html>")
          .arg(platform::ToQ(location_).toHtmlEscaped(), platform::ToQ(error).toHtmlEscaped()));
}
