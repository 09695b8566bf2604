#include "platform/forms/WebBrowser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBrowser>

#include "platform/forms/QtBridge.h"
#include "platform/forms/SysUtils.h"

struct TWebBrowser::Impl {
  QTextBrowser* view = nullptr;
  QNetworkAccessManager* network = nullptr;  // owned by the view
  QPointer<QNetworkReply> loading;
};

namespace {

bool IsWebAddress(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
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

// What went wrong with a finished answer; empty when the page arrived.
QString LoadError(const QNetworkReply& reply) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status >= 300) {
    const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed();
  }
  if (reply.error() != QNetworkReply::NoError) return reply.errorString();
  return {};
}

}  // namespace

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner), impl_(std::make_unique<Impl>()) {
  auto* parent = dynamic_cast<TWinControl*>(owner);
  impl_->view = new QTextBrowser(parent ? parent->ClientWidget() : nullptr);
  impl_->view->setOpenLinks(false);
  impl_->network = new QNetworkAccessManager(impl_->view);
  AttachWidget(impl_->view);
}

TWebBrowser::~TWebBrowser() {
  // The answer must not reach a control that is going away.
  delete impl_->loading.data();
}

bool TWebBrowser::Busy() const {
  return !impl_->loading.isNull();
}

std::string TWebBrowser::PlainText() const {
  return platform::FromQ(impl_->view->toPlainText());
}

void TWebBrowser::Navigate(const std::string& url) {
  delete impl_->loading.data();
  location_ = url;
  const QUrl address(platform::ToQ(url));
  if (!IsWebAddress(address)) {
    ShowError("Only http and https addresses can be shown.");
    return;
  }
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = impl_->network->get(request);
  impl_->loading = reply;
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
    reply->deleteLater();
    impl_->loading.clear();
    const QString error = LoadError(*reply);
    if (!error.isEmpty()) {
      ShowError(platform::FromQ(error));
      return;
    }
    impl_->view->setHtml(DecodePage(*reply, reply->readAll()));
  });
}

void TWebBrowser::ShowError(const std::string& error) {
  impl_->view->setHtml(
      QStringLiteral("<html><body><h3>The page cannot be shown</h3><p>%1</p><p>%2</p>"
                     "</body></html>")
          .arg(platform::ToQ(location_).toHtmlEscaped(), platform::ToQ(error).toHtmlEscaped()));
}
