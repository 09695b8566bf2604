#include "update/Download.h"

#include <memory>

#include "core/Unit1.h"
#include "platform/base/AtomicFile.h"
#include "update/UpdateConfig.h"

int DownloadedBlocks = 0;
std::string UpdateSize;
std::uint64_t DownloadByteLimit = kDownloadByteLimit;
std::string UpdateServer = kBuildUpdateServer;

namespace {

constexpr const char* kAgent = "KTXUpdate";
constexpr DWORD kBlockSize = 1024;
// However slowly a server sends, a transfer ends after this long.
constexpr ULONGLONG kTransferTimeLimitMs = 30ull * 60 * 1000;

struct InternetCloser {
  void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
// An Internet handle closed at the end of its scope.
using InternetHandle = std::unique_ptr<HINTERNET__, InternetCloser>;

void ShowProgress() {
  if (!Form1) return;
  Form1->ud2->SetCaption("Downloaded: " + std::to_string(DownloadedBlocks) + "KB | " + UpdateSize);
}

// Reads the body block by block into the file; true when its end was reached within the limits
// of time and size.
bool ReceiveBody(HINTERNET url, TAtomicFile& file, ULONGLONG started) {
  char buffer[kBlockSize];
  std::uint64_t received = 0;
  for (;;) {
    DWORD count = kBlockSize;
    if (!InternetReadFile(url, buffer, count, &count)) return false;
    if (GetTickCount64() - started > kTransferTimeLimitMs) return false;
    if (count == 0) return true;
    received += count;
    if (received > DownloadByteLimit) return false;
    ++DownloadedBlocks;
    ShowProgress();
    file.Write(buffer, count);
    Application->ProcessMessages();
  }
}

// Fetches the body into the file; the handles are closed, the URL's first, before it returns.
bool Transfer(const std::string& url, TAtomicFile& file, ULONGLONG started) {
  const InternetHandle internet(
      InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!internet) return false;
  const InternetHandle request(
      InternetOpenUrlA(internet.get(), url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
  return request && ReceiveBody(request.get(), file, started);
}

}  // namespace

bool DownloadFile(const std::string& url, const std::string& file) {
  const ULONGLONG started = GetTickCount64();
  // The content comes from outside: it never goes through a link planted at the name.
  TAtomicFile local(file, TLinkPolicy::Refuse);
  if (!Transfer(url, local, started)) return false;
  local.Commit();
  return true;
}
