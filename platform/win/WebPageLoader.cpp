// The web browser's fetches over the module's HTTP client; part of the network module
// (NetworkModule.h).
#include <QObject>
#include <QTimer>

#include <vector>

#include "platform/win/HttpClient.h"
#include "platform/win/NetworkModule.h"

namespace platform {

namespace {

using http::Transfer;

// What went wrong with an ended answer; empty when it arrived.
QString LoadError(const Transfer& transfer) {
  if (transfer.state() == Transfer::State::Failed) return transfer.error();
  if (transfer.status() >= 300) {
    return QStringLiteral("HTTP %1 %2").arg(transfer.status()).arg(transfer.reason()).trimmed();
  }
  return {};
}

class QtPageLoader : public PageLoader {
 public:
  ~QtPageLoader() override { Abandon(); }

  void Fetch(const QUrl& url, qint64 limit, RedirectPolicy follow,
             std::function<void(const PageAnswer&)> done) override {
    http::Request request;
    request.url = url;
    request.mayRedirect = std::move(follow);
    // One byte past the limit tells a body over the limit from one that fills it.
    request.bufferBytes = limit + 1;
    auto fetch = std::make_unique<Fetching>();
    fetch->transfer = std::make_unique<Transfer>(std::move(request));
    Fetching* current = fetch.get();
    fetch->transfer->OnChange(
        [this, current, limit, done = std::move(done)] { Changed(*current, limit, done); });
    fetches_.push_back(std::move(fetch));
  }

  // The transfers end at once; the objects go with the next turn of the event loop, since this
  // may run inside the answer of one of them.
  void Abandon() override {
    for (auto& fetch : fetches_) {
      fetch->transfer->OnChange(nullptr);
      fetch->transfer->abort(QStringLiteral("abandoned"));
      abandoned_.push_back(std::move(fetch));
    }
    fetches_.clear();
    if (!abandoned_.empty()) {
      QTimer::singleShot(0, &context_, [this] { abandoned_.clear(); });
    }
  }

  bool Busy() const override {
    for (const auto& fetch : fetches_) {
      if (!fetch->answered) return true;
    }
    return false;
  }

 private:
  struct Fetching {
    std::unique_ptr<Transfer> transfer;
    bool answered = false;
  };

  // Past the limit the transfer stops and the answer says why, once; otherwise the answer comes
  // when the transfer has ended.
  static void Changed(Fetching& fetch, qint64 limit,
                      const std::function<void(const PageAnswer&)>& done) {
    Transfer& transfer = *fetch.transfer;
    if (fetch.answered) return;
    PageAnswer answer;
    answer.url = transfer.url();
    if (transfer.available() > limit) {
      fetch.answered = true;
      answer.tooLarge = true;
      answer.error =
          QStringLiteral("%1 is larger than %2 bytes.").arg(transfer.url().toString()).arg(limit);
      transfer.abort(answer.error);
      done(answer);
      return;
    }
    if (transfer.state() != Transfer::State::Complete &&
        transfer.state() != Transfer::State::Failed) {
      return;
    }
    fetch.answered = true;
    answer.error = LoadError(transfer);
    if (answer.error.isEmpty()) {
      answer.contentType = QString::fromLatin1(transfer.header("Content-Type"));
      answer.body = transfer.readAll();
    }
    done(answer);
  }

  QObject context_;
  std::vector<std::unique_ptr<Fetching>> fetches_;
  std::vector<std::unique_ptr<Fetching>> abandoned_;
};

}  // namespace

std::unique_ptr<PageLoader> NewPageLoader() {
  return std::make_unique<QtPageLoader>();
}

}  // namespace platform
