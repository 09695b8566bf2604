// The web browser's fetches over Qt Network; part of the network module (NetworkModule.h).
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <vector>

#include "platform/win/NetworkModule.h"

namespace platform {

namespace {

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

class QtPageLoader : public PageLoader {
 public:
  ~QtPageLoader() override { Abandon(); }

  void Fetch(const QUrl& url, qint64 limit, RedirectPolicy follow,
             std::function<void(const PageAnswer&)> done) override {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = network_.get(request);
    // Qt stops reading once this much is unread, so no more than the limit is ever held.
    reply->setReadBufferSize(limit + 1);
    replies_.emplace_back(reply);
    const unsigned current = generation_;
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, follow = std::move(follow)](const QUrl& target) {
                       if (follow(reply->url(), target)) {
                         emit reply->redirectAllowed();
                       } else {
                         reply->abort();
                       }
                     });
    // Past the limit the transfer stops and the answer says why, once. Answers of fetches
    // abandoned since are dropped.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [this, reply, limit, done, answered, current] {
          if (*answered || current != generation_ || reply->bytesAvailable() <= limit) return;
          *answered = true;
          PageAnswer answer;
          answer.url = reply->url();
          answer.tooLarge = true;
          answer.error =
              QStringLiteral("%1 is larger than %2 bytes.").arg(reply->url().toString()).arg(limit);
          reply->abort();
          done(answer);
        });
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [this, reply, done, answered, current] {
          reply->deleteLater();
          if (*answered || current != generation_) return;
          *answered = true;
          PageAnswer answer;
          answer.url = reply->url();
          answer.error = LoadError(*reply);
          if (answer.error.isEmpty()) {
            answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            answer.body = reply->readAll();
          }
          done(answer);
        });
  }

  // The replies go with the next turn of the event loop, since this may run inside one of their
  // signals.
  void Abandon() override {
    ++generation_;
    std::vector<QPointer<QNetworkReply>> replies = std::move(replies_);
    replies_.clear();
    for (const auto& reply : replies) {
      if (!reply) continue;
      reply->abort();
      reply->deleteLater();
    }
  }

  bool Busy() const override {
    for (const auto& reply : replies_) {
      if (reply && !reply->isFinished()) return true;
    }
    return false;
  }

 private:
  QNetworkAccessManager network_;
  std::vector<QPointer<QNetworkReply>> replies_;
  unsigned generation_ = 0;
};

}  // namespace

std::unique_ptr<PageLoader> NewPageLoader() {
  return std::make_unique<QtPageLoader>();
}

}  // namespace platform
