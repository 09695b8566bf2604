#include "platform/forms/WebBrowser.h"

#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>

#include "platform/forms/QtBridge.h"
#include "platform/forms/SysUtils.h"
#include "platform/win/NetworkModule.h"

struct TWebBrowser::Impl {
  QTextBrowser* view = nullptr;
  // Made with the first page load, which loads the network module.
  std::unique_ptr<platform::PageLoader> loader;
};

namespace {

bool IsWebAddress(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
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

}  // namespace

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner), impl_(std::make_unique<Impl>()) {
  auto* parent = dynamic_cast<TWinControl*>(owner);
  impl_->view = new QTextBrowser(parent ? parent->ClientWidget() : nullptr);
  impl_->view->setOpenLinks(false);
  AttachWidget(impl_->view);
}

TWebBrowser::~TWebBrowser() {
  // The answer must not reach a control that is going away.
  impl_->loader.reset();
}

bool TWebBrowser::Busy() const {
  return impl_->loader && impl_->loader->Busy();
}

std::string TWebBrowser::PlainText() const {
  return platform::FromQ(impl_->view->toPlainText());
}

void TWebBrowser::Navigate(const std::string& url) {
  if (impl_->loader) impl_->loader->Abandon();
  location_ = url;
  const QUrl address(platform::ToQ(url));
  if (!IsWebAddress(address)) {
    ShowError("Only http and https addresses can be shown.");
    return;
  }
  if (!impl_->loader) {
    std::string error;
    const platform::NetworkFunctions* network = platform::Network(&error);
    if (!network) {
      ShowError(error);
      return;
    }
    impl_->loader = network->newPageLoader();
  }
  impl_->loader->Load(address, [this](const platform::PageAnswer& answer) {
    if (!answer.error.isEmpty()) {
      ShowError(platform::FromQ(answer.error));
      return;
    }
    impl_->view->setHtml(DecodePage(answer.contentType, answer.body));
  });
}

void TWebBrowser::ShowError(const std::string& error) {
  impl_->view->setHtml(
      QStringLiteral("<html><body><h3>The page cannot be shown</h3><p>%1</p><p>%2</p>"
                     "</body></html>")
          .arg(platform::ToQ(location_).toHtmlEscaped(), platform::ToQ(error).toHtmlEscaped()));
}
