/*
 * File helpers and a fixture for tests that boot the application. BootedTest points HOME and
 * XDG_CONFIG_HOME at its own folders for each test and restores them afterwards; Boot starts the
 * platform on appDir and TearDown shuts it down.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QLineEdit>
#include <QTest>

#include "platform/forms/StdCtrls.h"

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The size must be at least the tail's length. The file is extended without writing data, then the
// tail is appended, so a 10 GiB file ends in the given bytes.
void WriteSparseFile(const std::string& path, std::uint64_t size, const std::string& tail) {
  WriteFile(path, "");
  std::filesystem::resize_file(path, size - tail.size());
  std::ofstream(path, std::ios::binary | std::ios::app) << tail;
}

SYSTEMTIME Moment(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  return t;
}

// Selecting all and deleting first makes the text replace the field's content; a disabled field is
// reported as a failure, but typing continues.
void TypeInto(TEdit* edit, const std::string& text) {
  auto* widget = static_cast<QLineEdit*>(edit->Widget());
  if (!widget->isEnabled()) ADD_FAILURE() << "typing into a disabled field";
  widget->selectAll();
  QTest::keyClick(widget, Qt::Key_Delete);
  QTest::keyClicks(widget, QString::fromStdString(text));
}

// A variable that was unset is saved as "" and so is restored as empty, not unset.
BootedTest::BootedTest() {
  const char* oldHome = std::getenv("HOME");
  const char* oldConfigHome = std::getenv("XDG_CONFIG_HOME");
  oldHome_ = oldHome ? oldHome : "";
  oldConfigHome_ = oldConfigHome ? oldConfigHome : "";
  ::setenv("HOME", home.Path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", configHome.Path().c_str(), 1);
}

BootedTest::~BootedTest() {
  ::setenv("HOME", oldHome_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", oldConfigHome_.c_str(), 1);
}

void BootedTest::Boot() {
  platform::testing::Boot(appDir.Path());
}

// Shuts the platform down in TearDown, before the destructor puts HOME back.
void BootedTest::TearDown() {
  platform::testing::Shutdown();
}
