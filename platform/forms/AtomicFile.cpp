#include "platform/forms/AtomicFile.h"

#include <QSaveFile>

#include "platform/forms/Classes.h"
#include "platform/forms/QtBridge.h"

// QSaveFile writes to a temporary file beside the target (an unnamed one where the file system
// allows), keeps the target's permissions and syncs before it renames.
struct TAtomicFile::Impl {
  QSaveFile file;
};

TAtomicFile::TAtomicFile(const std::string& fileName)
    : fileName_(fileName), impl_(std::make_unique<Impl>()) {
  if (fileName.empty()) throw EFCreateError("Cannot create file \"\". No file name given");
  impl_->file.setFileName(platform::ToQ(fileName));
  if (!impl_->file.open(QIODevice::WriteOnly)) {
    throw EFCreateError("Cannot create file \"" + fileName_ + "\". " +
                        platform::FromQ(impl_->file.errorString()));
  }
}

// QSaveFile throws away what was not committed.
TAtomicFile::~TAtomicFile() = default;

void TAtomicFile::Write(const void* data, std::size_t size) {
  const auto wanted = static_cast<qint64>(size);
  if (impl_->file.write(static_cast<const char*>(data), wanted) != wanted) {
    throw EInOutError("Cannot write file \"" + fileName_ + "\". " +
                      platform::FromQ(impl_->file.errorString()));
  }
}

void TAtomicFile::Commit() {
  if (!impl_->file.commit()) {
    throw EInOutError("Cannot write file \"" + fileName_ + "\". " +
                      platform::FromQ(impl_->file.errorString()));
  }
}
