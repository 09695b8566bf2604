// The desktop's dialogs behind the form library: the message box of MessageBoxA, and the
// open-file dialog of TOpenDialog, which opens on the current file with the current filter
// chosen and brings back the file and the filter's position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

#include "platform/win/Services.h"
#include "platform/win/TitleBar.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"

namespace {

// Four name|pattern pairs, so four filters. filterIndex counts from 1: index 2 picks the second
// pair, "*.wav", and choosing the first filter in the dialog brings back 1.
constexpr const char* kFilter = "*.mp3|*.mp3|*.wav|*.wav|*.ogg|*.ogg|*.pls (Playlist)|*.pls";

// SetUp writes two real files so the dialog has existing files to open on and to pick from.
class OpenDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.File("ring.wav"), "RIFF");
    WriteFile(dir.File("song.mp3"), "ID3");
  }
  // Runs the dialog; `act` sees the open dialog and answers it.
  bool Run(const std::function<void(QFileDialog*)>& act) {
    // The dialog runs modally inside Execute, so a zero-delay timer runs `act` once the dialog's
    // event loop is turning. Capturing by reference is fine because Run does not return before the
    // dialog closes. A failed ASSERT here leaves only the lambda.
    QTimer::singleShot(0, [&] {
      auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(open, nullptr);
      act(open);
    });
    // Returns whether the dialog was accepted; on acceptance Execute writes the file and filter
    // position back into `request`.
    return platform::RealServices().fileDialog->Execute(request);
  }
  TempDir dir;
  platform::OpenDialogRequest request;
};

TEST_F(OpenDialog, OpensOnTheCurrentFileAndKind) {
  // The dialog opens on ring.wav with filter 2, "*.wav", chosen.
  request = {"", dir.File("ring.wav"), kFilter, 2};
  QStringList filters;
  QString chosenFilter;
  QStringList selected;
  const bool confirmed = Run([&](QFileDialog* open) {
    filters = open->nameFilters();
    chosenFilter = open->selectedNameFilter();
    selected = open->selectedFiles();
    // The state the dialog opened in is read first. Then the first filter and song.mp3 are chosen,
    // so the expected result is filterIndex 1 and song.mp3.
    open->selectNameFilter(filters[0]);
    open->selectFile(QString::fromStdString(dir.File("song.mp3")));
    // Calls the dialog's accept slot by name through the meta-object system, so Execute returns
    // true.
    QMetaObject::invokeMethod(open, "accept");
  });
  ASSERT_EQ(filters.size(), 4);
  EXPECT_EQ(chosenFilter, "*.wav");
  EXPECT_EQ(selected, QStringList{QString::fromStdString(dir.File("ring.wav"))});
  EXPECT_TRUE(confirmed);
  // These hold only on acceptance; CancelChangesNothing checks the other side.
  EXPECT_EQ(request.fileName, dir.File("song.mp3"));
  EXPECT_EQ(request.filterIndex, 1);
}

// Each filter reads as its name once, and its pattern matches the name in either letter case.
TEST_F(OpenDialog, FiltersShowTheirNamesAndMatchEitherCase) {
  request = {"", dir.File("ring.wav"), kFilter, 2};
  QStringList shown;
  QStringList filters;
  Run([&](QFileDialog* open) {
    filters = open->nameFilters();
    // The type list is found by its object name; if the dialog has no such child the test fails
    // instead of dereferencing null.
    const auto* types = open->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    for (int i = 0; i < types->count(); ++i)
      shown << types->itemText(i);
    // Rejecting ends Execute; only what was read before closing is checked.
    open->reject();
  });
  // Each filter's name is shown once; "*.pls (Playlist)" appears as written, with nothing
  // appended.
  EXPECT_EQ(shown, (QStringList{"*.mp3", "*.wav", "*.ogg", "*.pls (Playlist)"}));
  const QStringList names{"a.mp3", "A.MP3", "b.Wav", "c.OGG", "list.PLS"};
  for (int i = 0; i < filters.size(); ++i) {
    // The pattern is what stands in the filter's last parentheses.
    const QString pattern = filters[i].section(QLatin1Char('('), -1).chopped(1);
    const auto matches = [&](const QString& name) {
      // Matching is case-sensitive on purpose: "A.MP3" only passes if the pattern itself lists the
      // other letter case.
      return QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch();
    };
    // The three letters after "*.", e.g. "mp3" from "*.mp3" and "pls" from "*.pls (Playlist)".
    const QString suffix = shown[i].mid(2, 3);
    for (const QString& name : names) {
      // Each name must match exactly the filter of its own suffix: "list.PLS" matches only the
      // fourth filter, and matches none of the others.
      EXPECT_EQ(matches(name), name.endsWith(suffix, Qt::CaseInsensitive))
          << filters[i].toStdString() << " and " << name.toStdString();
    }
  }
}

TEST_F(OpenDialog, CancelChangesNothing) {
  request = {"", dir.File("ring.wav"), kFilter, 2};
  // A rejected dialog makes Execute return false.
  EXPECT_FALSE(Run([](QFileDialog* open) { open->reject(); }));
  // The request keeps the file and index it went in with.
  EXPECT_EQ(request.fileName, dir.File("ring.wav"));
  EXPECT_EQ(request.filterIndex, 2);
}

// One message box case: the MB_ flags added to MB_OK and the icon the Qt box must show for them.
struct BoxCase {
  const char* name;
  unsigned flags;
  QMessageBox::Icon icon;
};

// Lets gtest print a failing case by its fields instead of raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.flags, static_cast<int>(c.icon));
}

class MessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBox, ShowsTextCaptionIconAndOneOkButton) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QAbstractButton*> buttons;
  int width = 0;
  // The box is modal inside Show, so its state is read from a queued callback before Ok is
  // clicked. Once clicked, the box is gone.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->buttons();
    width = box->width();
    // Clicking Ok closes the box, so Show returns.
    box->button(QMessageBox::Ok)->click();
  });
  const int answer = platform::RealServices().messageBoxes->Show("Falsches Passwort!", "Achtung!",
                                                                 MB_OK | GetParam().flags);
  // Wide enough for the window manager to show the title whole.
  EXPECT_GE(width, platform::TitleBarWidth(QStringLiteral("Achtung!")));
  // Show answers with IDOK for the Ok button.
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(title, "Achtung!");
  EXPECT_EQ(text, "Falsches Passwort!");
  EXPECT_EQ(icon, GetParam().icon);
  // Only MB_OK is asked for, so there is exactly one button, whatever the icon flags.
  EXPECT_EQ(buttons.size(), 1);
}

// Test names come from each case's name, e.g.
// Icons/MessageBox.ShowsTextCaptionIconAndOneOkButton/error.
INSTANTIATE_TEST_SUITE_P(Icons, MessageBox,
                         ::testing::Values(BoxCase{"information", MB_ICONINFORMATION,
                                                   QMessageBox::Information},
                                           BoxCase{"error", MB_ICONERROR, QMessageBox::Critical},
                                           BoxCase{"none", 0, QMessageBox::NoIcon}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
