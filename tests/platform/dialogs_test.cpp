// The desktop's dialogs behind the form library: the message box of MessageBoxA, and the
// open-file dialog of TOpenDialog, which opens on the current file with the current filter
// chosen and brings back the file and the filter's position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "platform/win/Services.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kFilter = "*.mp3|*.mp3|*.wav|*.wav|*.ogg|*.ogg|*.pls (Playlist)|*.pls";

class OpenDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.File("ring.wav"), "RIFF");
    WriteFile(dir.File("song.mp3"), "ID3");
  }
  // Runs the dialog; `act` sees the open dialog and answers it.
  bool Run(const std::function<void(QFileDialog*)>& act) {
    QTimer::singleShot(0, [&] {
      auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(open, nullptr);
      act(open);
    });
    return platform::RealServices().fileDialog->Execute(request);
  }
  TempDir dir;
  platform::OpenDialogRequest request;
};

TEST_F(OpenDialog, OpensOnTheCurrentFileAndKind) {
  request = {"", dir.File("ring.wav"), kFilter, 2};
  QStringList filters;
  QString chosenFilter;
  QStringList selected;
  const bool confirmed = Run([&](QFileDialog* open) {
    filters = open->nameFilters();
    chosenFilter = open->selectedNameFilter();
    selected = open->selectedFiles();
    open->selectNameFilter(filters[0]);
    open->selectFile(QString::fromStdString(dir.File("song.mp3")));
    QMetaObject::invokeMethod(open, "accept");
  });
  EXPECT_EQ(filters, (QStringList{"*.mp3 (*.mp3)", "*.wav (*.wav)", "*.ogg (*.ogg)",
                                  "*.pls (Playlist) (*.pls)"}));
  EXPECT_EQ(chosenFilter, "*.wav (*.wav)");
  EXPECT_EQ(selected, QStringList{QString::fromStdString(dir.File("ring.wav"))});
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(request.fileName, dir.File("song.mp3"));
  EXPECT_EQ(request.filterIndex, 1);
}

TEST_F(OpenDialog, CancelChangesNothing) {
  request = {"", dir.File("ring.wav"), kFilter, 2};
  EXPECT_FALSE(Run([](QFileDialog* open) { open->reject(); }));
  EXPECT_EQ(request.fileName, dir.File("ring.wav"));
  EXPECT_EQ(request.filterIndex, 2);
}

struct BoxCase {
  const char* name;
  unsigned flags;
  QMessageBox::Icon icon;
};

class MessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBox, ShowsTextCaptionIconAndOneOkButton) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QAbstractButton*> buttons;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->buttons();
    box->button(QMessageBox::Ok)->click();
  });
  const int answer = platform::RealServices().messageBoxes->Show("falsches Passwort!", "Achtung!",
                                                                 MB_OK | GetParam().flags);
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(title, "Achtung!");
  EXPECT_EQ(text, "falsches Passwort!");
  EXPECT_EQ(icon, GetParam().icon);
  EXPECT_EQ(buttons.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Icons, MessageBox,
                         ::testing::Values(BoxCase{"information", MB_ICONINFORMATION,
                                                   QMessageBox::Information},
                                           BoxCase{"error", MB_ICONERROR, QMessageBox::Critical},
                                           BoxCase{"none", 0, QMessageBox::NoIcon}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
