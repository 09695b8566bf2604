// The web browser's page loads over Qt Network; part of the network module (NetworkModule.h).
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "platform/win/NetworkModule.h"

namespace platform {

namespace {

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

class QtPageLoader : public PageLoader {
 public:
  ~QtPageLoader() override { Abandon(); }

  void Load(const QUrl& url, std::function<void(const PageAnswer&)> done) override {
    Abandon();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_.get(request);
    loading_ = reply;
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, done] {
      reply->deleteLater();
      loading_.clear();
      PageAnswer answer;
      answer.error = LoadError(*reply);
      if (answer.error.isEmpty()) {
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        answer.body = reply->readAll();
      }
      done(answer);
    });
  }

  // Deleting a reply stops its transfer without a finished signal.
  void Abandon() override { delete loading_.data(); }

  bool Busy() const override { return !loading_.isNull(); }

 private:
  QNetworkAccessManager network_;
  QPointer<QNetworkReply> loading_;
};

}  // namespace

std::unique_ptr<PageLoader> NewPageLoader() {
  return std::make_unique<QtPageLoader>();
}

}  // namespace platform
