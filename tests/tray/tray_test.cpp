// The notification-area icon: shell calls, mouse notifications, the popup menu and the session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "platform/win/Services.h"
#include "settings/Unit3.h"
#include "tests/support/TempDir.h"
#include "update/Unit6.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

using platform::testing::NotifyIcons;
using platform::testing::SendTrayMessage;

// Fixture for the icon's mouse handling. Tests call RecordEvents after Boot, so the handlers go
// onto the booted program's icon.
class Tray : public BootedTest {
 protected:
  // Records the icon's events into one list, in the order they come.
  void RecordEvents() {
    // Assigning these replaces any handlers the icon already had, so only the test sees the
    // events.
    TTrayIcon* icon = Form1->TrayIcon1;
    icon->OnClick = [this](TObject*) { events.push_back("Click"); };
    icon->OnDblClick = [this](TObject*) { events.push_back("DblClick"); };
    icon->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int, int) {
      events.push_back("MouseDown" + Button(button, shift));
    };
    icon->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState shift, int, int) {
      events.push_back("MouseUp" + Button(button, shift));
    };
    icon->OnMouseMove = [this](TObject*, TShiftState, int, int) { events.push_back("Move"); };
  }
  // Gives a suffix for the event name: none for the left button, a named suffix for right and
  // middle. It gives "(?)" when the button's own bit is missing from the shift state, so a wrong
  // shift state shows up in the recorded list.
  static std::string Button(TMouseButton button, TShiftState shift) {
    if (button == mbLeft && (shift & ssLeft)) return "";
    if (button == mbRight && (shift & ssRight)) return "(right)";
    if (button == mbMiddle && (shift & ssMiddle)) return "(middle)";
    return "(?)";
  }
  // Counts the NIM_MODIFY calls among the shell calls NotifyIcons has recorded.
  int Modifications() const {
    int count = 0;
    for (const auto& call : NotifyIcons())
      count += call.message == NIM_MODIFY;
    return count;
  }
  std::vector<std::string> events;
};

// Down, up, double-click, up gives MouseDown, Click, MouseUp, then DblClick, MouseUp. The first
// release yields the one Click; the second release yields none, and no click is left pending
// afterwards.
TEST_F(Tray, DoubleClickGivesOneClick) {
  Boot();
  RecordEvents();
  for (unsigned message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
    SendTrayMessage(message);
  }
  EXPECT_EQ(events,
            (std::vector<std::string>{"MouseDown", "Click", "MouseUp", "DblClick", "MouseUp"}));
  EXPECT_FALSE(Form1->TrayIcon1->ClickPending());
}

// A lone left release gives only MouseUp and no Click. Middle and right messages reach the
// handlers with their suffixes.
TEST_F(Tray, ReleaseWithoutPressIsNoClick) {
  Boot();
  RecordEvents();
  SendTrayMessage(WM_LBUTTONUP);
  SendTrayMessage(WM_MOUSEMOVE);
  SendTrayMessage(WM_MBUTTONDOWN);
  SendTrayMessage(WM_MBUTTONUP);
  SendTrayMessage(WM_RBUTTONDBLCLK);
  // This message adds no event: the expected list has five entries for six messages.
  SendTrayMessage(0x2A3);
  EXPECT_EQ(events, (std::vector<std::string>{"MouseUp", "Move", "MouseDown(middle)",
                                              "MouseUp(middle)", "DblClick"}));
}

TEST_F(Tray, SameHintTwiceSendsOneChange) {
  Boot();
  const int before = Modifications();
  // The second identical hint must add no NIM_MODIFY, so the count rises by exactly one.
  Form1->TrayIcon1->SetHint("1 : 00 : 00 : 01");
  Form1->TrayIcon1->SetHint("1 : 00 : 00 : 01");
  EXPECT_EQ(Modifications(), before + 1);
}

TEST_F(Tray, LongHintIsCutInTheTooltipOnly) {
  Boot();
  // 70 bytes: Hint() keeps all 70, while the tooltip field holds the first 63.
  const std::string hint(70, 'h');
  Form1->TrayIcon1->SetHint(hint);
  EXPECT_EQ(Form1->TrayIcon1->Hint(), hint);
  EXPECT_EQ(std::string(NotifyIcons().back().data.szTip), std::string(63, 'h'));
  // An empty hint leaves only NIF_MESSAGE | NIF_ICON in the flags.
  Form1->TrayIcon1->SetHint("");
  EXPECT_EQ(NotifyIcons().back().data.uFlags, NIF_MESSAGE | NIF_ICON);
}

TEST_F(Tray, LongHintIsCutBeforeACharacterThatWouldNotFitWhole) {
  Boot();
  // hint -> tooltip: 63 bytes at most, and a character of two, three or four bytes that would
  // cross that line is left out whole.
  const std::vector<std::pair<std::string, std::string>> cases{
      {std::string(62, 'h') + "\u00fc", std::string(62, 'h')},
      {std::string(61, 'h') + "\u00fc", std::string(61, 'h') + "\u00fc"},
      {std::string(61, 'h') + "\u20ac", std::string(61, 'h')},
      {std::string(60, 'h') + "\u20ac", std::string(60, 'h') + "\u20ac"},
      {std::string(60, 'h') + "\U0001F514", std::string(60, 'h')},
      {std::string(59, 'h') + "\U0001F514x", std::string(59, 'h') + "\U0001F514"},
  };
  // Worked cases: 62 h plus ü (2 bytes) makes 64, so ü is dropped, while 61 h plus ü makes exactly
  // 63 and stays. The euro sign takes 3 bytes (61 + 3 = 64 out, 60 + 3 in) and the bell takes 4
  // (60 + 4 out, 59 + 4 in). After 59 h and the bell, the 'x' would be byte 64.
  for (const auto& [hint, tip] : cases) {
    Form1->TrayIcon1->SetHint(hint);
    EXPECT_EQ(std::string(NotifyIcons().back().data.szTip), tip) << hint;
  }
}

TEST_F(Tray, EmptyHintRightAfterConstructionChangesNothing) {
  Boot();
  const std::size_t before = NotifyIcons().size();
  {
    // Constructing a second icon records one NIM_ADD, and leaving the block records its
    // NIM_DELETE.
    TTrayIcon icon(nullptr);
    ASSERT_EQ(NotifyIcons().size(), before + 1);
    EXPECT_EQ(NotifyIcons().back().message, NIM_ADD);
    // The tooltip already holds "Zumbel", so an empty hint sends no shell call.
    icon.SetHint("");
    EXPECT_EQ(NotifyIcons().size(), before + 1);
    EXPECT_STREQ(icon.IconData().szTip, "Zumbel");
    EXPECT_EQ(icon.IconData().hIcon, Application->Icon()->Handle());
  }
  EXPECT_EQ(NotifyIcons().back().message, NIM_DELETE);
}

// As on every desktop, a right press opens the menu whether a window shows or not.
TEST_F(Tray, RightPressOpensTheMenuWithOrWithoutAWindowShown) {
  Boot();
  RecordEvents();
  // The first right press comes while the main window shows; the second comes after Tray->Click
  // has hidden it.
  ASSERT_TRUE(Form1->Visible());
  SendTrayMessage(WM_RBUTTONDOWN);
  EXPECT_TRUE(Form1->PopupMenu1->Showing());
  Form1->PopupMenu1->Menu()->close();
  Form1->Tray->Click();
  SendTrayMessage(WM_RBUTTONDOWN);
  EXPECT_TRUE(Form1->PopupMenu1->Showing());
  // No release was sent, so only the two presses are recorded.
  EXPECT_EQ(events, (std::vector<std::string>{"MouseDown(right)", "MouseDown(right)"}));
}

TEST_F(Tray, SessionEnd) {
  Boot();
  const HWND wnd = Form1->TrayIcon1->IconData().hWnd;
  // WM_QUERYENDSESSION answers 1, letting the session end.
  EXPECT_EQ(SendMessageA(wnd, WM_QUERYENDSESSION, 0, 0), 1);
  // A wParam of 0 means the session does not end after all, so the icon stays.
  SendMessageA(wnd, WM_ENDSESSION, 0, 0);
  EXPECT_NE(NotifyIcons().back().message, NIM_DELETE);
  // A wParam of 1 means the session ends, and the icon is removed.
  SendMessageA(wnd, WM_ENDSESSION, 1, 0);
  EXPECT_EQ(NotifyIcons().back().message, NIM_DELETE);
  // The last message is expected to answer 0.
  EXPECT_EQ(SendMessageA(wnd, 0x1234, 0, 0), 0);
}

TEST_F(Tray, MinimizeHidesTheTaskbarWindowAndRestoreBringsItBack) {
  Boot();
  EXPECT_TRUE(IsWindowVisible(Application->Handle()));
  // The handlers are called directly, as the toolkit would on minimizing and restoring.
  Application->OnMinimize(Application);
  EXPECT_FALSE(IsWindowVisible(Application->Handle()));
  Application->OnRestore(Application);
  EXPECT_TRUE(IsWindowVisible(Application->Handle()));
}

TEST_F(Tray, DestructionRemovesTheIconAndItsHooks) {
  Boot();
  // Tearing the program down must leave NIM_DELETE as the last shell call, so the icon is not left
  // behind.
  platform::DestroyApplication();
  ASSERT_FALSE(NotifyIcons().empty());
  EXPECT_EQ(NotifyIcons().back().message, NIM_DELETE);
}

// ---- The commands

// Windows the toolkit makes on its own (the tray menu, message boxes, the file dialog) speak in
// the windows' font and carry the program's icon.
TEST_F(Tray, MenusMessageBoxesAndTheFileDialogUseTheWindowsFont) {
  Boot();
  const QFont windows = Form1->ClientWidget()->font();
  EXPECT_EQ(windows.family(), Form3->ClientWidget()->font().family());
  EXPECT_EQ(Form1->PopupMenu1->Menu()->font(), windows);
  QFont boxFont, dialogFont;
  bool boxHasIcon = false;
  // Queued before the blocking Show, this runs inside the message box's own event loop. It reads
  // the box's font and icon, then closes the box so that Show returns.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    boxFont = box->font();
    boxHasIcon = !box->windowIcon().isNull();
    box->close();
  });
  platform::RealServices().messageBoxes->Show("Falsches Passwort!", "Achtung!", MB_OK);
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialogFont = dialog->font();
    dialog->close();
  });
  // The same pattern applies here: the queued callback closes the file dialog so that Execute
  // returns.
  platform::OpenDialogRequest request{"", appDir.File("alert.wav"), "*.wav|*.wav", 1};
  platform::RealServices().fileDialog->Execute(request);
  EXPECT_EQ(boxFont, windows);
  EXPECT_EQ(dialogFont, windows);
  // They carry the program's icon too.
  EXPECT_TRUE(boxHasIcon);
}

class Commands : public BootedTest {};

TEST_F(Commands, TrayHidesTheMainAndAboutWindowsButNotTheSettings) {
  Boot();
  // This opens Form2 and Form3, so the tray command can be checked against both.
  Form1->About1->Click();
  Form1->opt1->Click();
  EXPECT_TRUE(Form2->Visible());
  EXPECT_TRUE(Form3->Visible());
  Form1->Tray->Click();
  EXPECT_FALSE(Form1->Visible());
  EXPECT_FALSE(Form2->Visible());
  EXPECT_TRUE(Form3->Visible());
  // The settings window keeps the taskbar window; the menu opens all the same, and a left click
  // shows the main window, but not the About window.
  EXPECT_TRUE(IsWindowVisible(Application->Handle()));
  // The menu must open even though the main window is hidden while Form3 stays up.
  SendTrayMessage(WM_RBUTTONDOWN);
  EXPECT_TRUE(Form1->PopupMenu1->Showing());
  Form1->PopupMenu1->Menu()->close();
  // A left press and release brings back Form1, but not Form2.
  SendTrayMessage(WM_LBUTTONDOWN);
  SendTrayMessage(WM_LBUTTONUP);
  EXPECT_TRUE(Form1->Visible());
  EXPECT_FALSE(Form2->Visible());
}

TEST_F(Commands, IconClickBringsTheWindowBackWhileTheCountdownRuns) {
  // The clock is fixed before Boot so that the date fields start from 5 March, 14:37.
  platform::testing::SetLocalTime(Moment(2027, 3, 5, 14, 37));
  Boot();
  Form1->se2->SetValue(2);
  Form1->Start->Click();
  Form1->Tray->Click();
  EXPECT_FALSE(IsWindowVisible(Application->Handle()));
  // Three one-second ticks take se2 and se3 from 2 and 0 to 1 and 57.
  for (int i = 0; i < 3; ++i) {
    platform::testing::AdvanceClocks(1);
    Form1->Timer1->OnTimer(Form1->Timer1);
  }
  platform::testing::SetLocalTime(Moment(2027, 3, 6, 9, 5));
  // A click on the hidden window's icon refills Day, Stunde and Minute from the new local time.
  // The countdown goes on, and the hint shows the program's name until the next tick.
  SendTrayMessage(WM_LBUTTONDOWN);
  SendTrayMessage(WM_LBUTTONUP);
  EXPECT_TRUE(Form1->Visible());
  EXPECT_EQ(Form1->Day->Value(), 6);
  EXPECT_EQ(Form1->Stunde->Value(), 9);
  EXPECT_EQ(Form1->Minute->Value(), 5);
  EXPECT_EQ(Form1->TrayIcon1->Hint(), "Zumbel - ver. 1.08 beta");
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Pause");
  EXPECT_EQ(Form1->se2->Value(), 1);
  EXPECT_EQ(Form1->se3->Value(), 57);
  platform::testing::AdvanceClocks(1);
  Form1->Timer1->OnTimer(Form1->Timer1);
  // One more tick brings the countdown to 1 : 56, which the hint now shows.
  EXPECT_EQ(Form1->TrayIcon1->Hint(), "0 : 00 : 01 : 56");
}

TEST_F(Commands, IconClickOnAVisibleWindowDoesNotRunStartUpAgain) {
  platform::testing::SetLocalTime(Moment(2027, 3, 5, 14, 37));
  Boot();
  // Day is changed by hand; a click on a visible window must keep it at 20 despite the new date.
  Form1->Day->SetValue(20);
  platform::testing::SetLocalTime(Moment(2027, 3, 6, 9, 5));
  SendTrayMessage(WM_LBUTTONDOWN);
  SendTrayMessage(WM_LBUTTONUP);
  EXPECT_EQ(Form1->Day->Value(), 20);
}

TEST_F(Commands, TrayMenuStartAndStopWorkThroughTheButtons) {
  Boot();
  Form1->se3->SetValue(30);
  Form1->Tray->Click();
  EXPECT_EQ(Form1->Start1->Caption(), "Start");
  // Start1 works through the Start button, so its caption follows the button's state.
  Form1->Start1->Click();
  EXPECT_TRUE(Form1->Timer1->Enabled());
  // While counting, the tray menu's Start pauses, and says so as the button does.
  EXPECT_EQ(Form1->Start1->Caption(), "Pause");
  Form1->Start1->Click();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Start1->Caption(), "Start");
  Form1->Start1->Click();
  EXPECT_EQ(Form1->Start1->Caption(), "Pause");
  Form3->Save->Click();  // the language is applied again
  EXPECT_EQ(Form1->Start1->Caption(), "Pause");
  // Stop1 stops the timer, clears se3 and sets the caption back to Start.
  Form1->Stop1->Click();
  EXPECT_EQ(Form1->Start1->Caption(), "Start");
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->se3->Value(), 0);
  // StartW shows the main window again after Tray hid it.
  Form1->StartW->Click();
  EXPECT_TRUE(Form1->Visible());
}

TEST_F(Commands, TrayStartDoesNothingWhileAProtectedAlarmRuns) {
  Boot();
  // A password is set and saved first, which protects the running alarm.
  Form3->CPw->Click();
  TypeInto(Form3->pw, "x");
  Form3->Save->Click();
  Form1->se3->SetValue(30);
  Form1->Start->Click();
  // While the protected alarm runs, the tray Start does not pause: the timer stays on and the
  // caption stays Pause.
  Form1->Start1->Click();
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Pause");
  // Stop1 opens Form5 instead of stopping the timer.
  Form1->Stop1->Click();
  EXPECT_TRUE(Form5->Visible());
  EXPECT_TRUE(Form1->Timer1->Enabled());
}

TEST_F(Commands, BothExitCommandsEndTheRun) {
  Boot();
  Form1->se3->SetValue(30);
  Form1->Start->Click();
  // Asked whether to end the armed alarm, the user says yes.
  platform::testing::AnswerQuestions(IDYES);
  // The question is answered ahead of time with IDYES, so this click ends the run.
  Form1->Exit2->Click();
  EXPECT_TRUE(platform::testing::Terminated());
  // Shutdown and a second Boot give a fresh run, whose Terminated flag starts false.
  platform::testing::Shutdown();
  Boot();
  EXPECT_FALSE(platform::testing::Terminated());
  Form1->Exit1->Click();
  EXPECT_TRUE(platform::testing::Terminated());
}

TEST_F(Commands, WithoutANotificationAreaTheTrayButtonIsOff) {
  // The area is switched off before Boot, so the program starts without it.
  platform::testing::SetNotificationAreaAvailable(false);
  Boot();
  EXPECT_FALSE(Form1->Tray->Enabled());
  EXPECT_NE(Form1->Tray->Hint().find("Infobereich"), std::string::npos);
  EXPECT_EQ(Form1->TrayIcon1->IconData().cbSize, 88u);
  // The test expects the next boot to find the area again without setting it back.
  platform::testing::Shutdown();
  Boot();
  EXPECT_TRUE(Form1->Tray->Enabled());
  EXPECT_EQ(Form1->Tray->Hint(), "");
}

TEST_F(Commands, TheTrayButtonFollowsTheNotificationAreaWhileTheProgramRuns) {
  platform::testing::SetNotificationAreaAvailable(false);
  Boot();
  EXPECT_FALSE(Form1->Tray->Enabled());
  // The button follows the area's availability at once, without a restart.
  platform::testing::SetNotificationAreaAvailable(true);
  EXPECT_TRUE(Form1->Tray->Enabled());
  EXPECT_EQ(Form1->Tray->Hint(), "");
  Form1->Tray->Click();
  EXPECT_FALSE(Form1->Visible());
  // Removing the area while the window is hidden disables the button again.
  platform::testing::SetNotificationAreaAvailable(false);
  EXPECT_FALSE(Form1->Tray->Enabled());
  EXPECT_NE(Form1->Tray->Hint().find("Infobereich"), std::string::npos);
}

// The desktop's own notification area, asked offscreen: neither an X connection nor a session
// bus is there, so there is no tray.
TEST_F(Commands, TheDesktopsNotificationAreaIsAskedSafelyWithoutADisplay) {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Recording services are installed first, then only the real notifyArea is swapped in. This way
  // the desktop itself is asked, while every other service stays a recorder.
  platform::testing::InstallRecordingServices();
  platform::Services().notifyArea = std::move(platform::RealServices().notifyArea);
  Boot();
  // The desktop is asked with the first turn of the event loop.
  platform::testing::ProcessEvents();
  platform::testing::ProcessEvents();
  EXPECT_FALSE(Form1->Tray->Enabled());
}

TEST_F(Commands, TheTrayMenuGoesToTheDesktopThatDrawsItItself) {
  Boot();
  // The menu handed to the desktop must be the popup menu itself.
  EXPECT_EQ(platform::testing::NotifyIconMenu(), Form1->PopupMenu1->Menu());
}

// The Tray button's tooltip speaks the interface language.
TEST_F(Commands, TheTrayButtonSaysWhyItIsOffInTheInterfaceLanguage) {
  // The language files are copied into the program folder so that the booted program finds both of
  // them.
  for (const char* name : {"deu.lng", "engl.lng"}) {
    WriteFile(appDir.File(name), ReadFile(std::string(ZUMBEL_RESOURCES) + "/" + name));
  }
  platform::testing::SetNotificationAreaAvailable(false);
  Boot();
  EXPECT_EQ(Form1->Tray->Hint(),
            "Kein Infobereich auf dem Desktop: ausgeblendet wäre Zumbel nicht mehr erreichbar.");
  // Choosing "Englisch" and saving switches the tooltip to the English text.
  Form3->cb->SetText("Englisch");
  Form3->Save->Click();
  EXPECT_EQ(Form1->Tray->Hint(),
            "No notification area on this desktop: hidden, Zumbel could not be brought back.");
}

// The main window is a normal window of its own; the others belong to it (transient for it), and
// every window shows the program's icon.
TEST_F(Commands, TheSmallWindowsBelongToTheMainOneAndAllShowTheIcon) {
  Boot();
  QWidget* main = Form1->Widget();
  EXPECT_EQ(main->windowType(), Qt::Window);
  EXPECT_FALSE(main->windowIcon().isNull());
  for (TForm* form :
       {static_cast<TForm*>(Form2), static_cast<TForm*>(Form3), static_cast<TForm*>(Form4),
        static_cast<TForm*>(Form5), static_cast<TForm*>(Form6)}) {
    // Showing the form creates its native window, so windowHandle() and its transient parent can
    // be checked.
    form->Show();
    QWidget* window = form->Widget();
    EXPECT_EQ(window->windowType(), Qt::Dialog) << form->Caption();
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), main->windowHandle()) << form->Caption();
    EXPECT_FALSE(window->windowIcon().isNull()) << form->Caption();
    const auto flags = window->windowFlags();
    // No small window offers a minimize or maximize button.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  }
  // Hiding the main window in the tray leaves the settings window open.
  Form1->Tray->Click();
  EXPECT_TRUE(Form3->Visible());
}

// A window the window manager minimized comes back with every command that shows it.
TEST_F(Commands, ShowingRestoresAMinimizedWindow) {
  Boot();
  // Both StartW and a left click on the icon must undo a minimize by the window manager.
  Form1->Widget()->showMinimized();
  ASSERT_TRUE(Form1->Widget()->isMinimized());
  Form1->StartW->Click();
  EXPECT_FALSE(Form1->Widget()->isMinimized());
  Form1->Widget()->showMinimized();
  platform::testing::SendTrayMessage(WM_LBUTTONDOWN);
  platform::testing::SendTrayMessage(WM_LBUTTONUP);
  EXPECT_FALSE(Form1->Widget()->isMinimized());
  EXPECT_TRUE(Form1->Visible());
}

}  // namespace
