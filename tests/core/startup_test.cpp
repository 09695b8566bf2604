// Program start-up: the six windows, the caption, the tray hint and the calendar fields.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QWidget>

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "platform/base/SysUtils.h"
#include "settings/Unit3.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"
#include "update/Unit6.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

using platform::testing::NotifyIcons;
using platform::testing::SetLocalTime;

// Adds nothing to BootedTest; each test calls Boot itself so it can first set the local time or
// the platform's answers that start-up reads.
class Startup : public BootedTest {};

TEST_F(Startup, CreatesTheSixWindowsInOrderAndShowsOnlyTheMainOne) {
  Boot();
  ASSERT_NE(Application, nullptr);
  EXPECT_EQ(Application->Title(), "Zumbel");
  // Exactly six components, so the loop below can compare each index with the expected list
  // without going past its end.
  ASSERT_EQ(Application->ComponentCount(), 6);
  const std::vector<TForm*> expected{Form1, Form2, Form3, Form4, Form5, Form6};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Application->Components(i), expected[i]) << i;
  EXPECT_EQ(Application->MainForm(), Form1);
  EXPECT_TRUE(Form1->Visible());
  for (TForm* form :
       {static_cast<TForm*>(Form2), static_cast<TForm*>(Form3), static_cast<TForm*>(Form4),
        static_cast<TForm*>(Form5), static_cast<TForm*>(Form6)}) {
    EXPECT_FALSE(form->Visible());
  }
  // AppDir is the folder the program booted from, which the fixture's temporary folder provides.
  EXPECT_EQ(AppDir, appDir.Path());
}

TEST_F(Startup, CaptionAndTrayHint) {
  Boot();
  EXPECT_EQ(Form1->Caption(), "Zumbel - ver. 1.08 beta");
  EXPECT_EQ(Form1->Widget()->windowTitle().toStdString(), "Zumbel - ver. 1.08 beta");
  EXPECT_EQ(Form1->TrayIcon1->Hint(), "Zumbel - ver. 1.08 beta");
  // The icon came with the application title as its tip; the stored "abc" and then the caption
  // replaced it.
  const auto& calls = NotifyIcons();
  // At least three calls are needed because the first two and the last are read: the add, the
  // stored tip and the final modify.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].message, NIM_ADD);
  EXPECT_STREQ(calls[0].data.szTip, "Zumbel");
  EXPECT_EQ(calls[0].data.cbSize, 88u);
  EXPECT_EQ(calls[0].data.uCallbackMessage, 0x401u);
  EXPECT_EQ(calls[0].data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  EXPECT_STREQ(calls[1].data.szTip, "abc");
  EXPECT_EQ(calls.back().message, NIM_MODIFY);
  EXPECT_STREQ(calls.back().data.szTip, "Zumbel - ver. 1.08 beta");
}

// With the default time format, Day holds the day of the month up to 31 and Mont the month up to
// 12; the am label is empty and Label4 reads "Uhr" in black.
TEST_F(Startup, TimeFDayFirstAt1437On5March) {
  SetLocalTime(Moment(2027, 3, 5, 14, 37, 12));
  Boot();
  EXPECT_EQ(Form1->Day->Value(), 5);
  EXPECT_EQ(Form1->Day->MaxValue(), 31);
  EXPECT_EQ(Form1->Mont->Value(), 3);
  EXPECT_EQ(Form1->Mont->MaxValue(), 12);
  EXPECT_EQ(Form1->Stunde->Value(), 14);
  EXPECT_EQ(Form1->Minute->Value(), 37);
  EXPECT_EQ(Form1->am->Caption(), "");
  EXPECT_EQ(Form1->Label4->Caption(), "Uhr");
  EXPECT_EQ(Form1->Label4->Font()->Color(), clBlack);
  EXPECT_EQ(Form1->Year->Value(), 2027);
}

// stunde is the hour expected in the 12-hour field; amColour and pmColour are the expected label
// colours, black for the current half of the day and gray for the other.
struct TwelveHourCase {
  const char* name;
  int hour, minute;
  int stunde;
  TColor amColour, pmColour;
};

void PrintTo(const TwelveHourCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.hour, c.minute, c.stunde, c.amColour, c.pmColour);
}

// For example, 14:37 gives hour 2 with pm black and am gray; 00:05 gives 12 with am black; 12:05
// gives 12 with pm black, so noon counts as pm and midnight as am.
const TwelveHourCase kTwelveHour[] = {
    {"afternoon_1437", 14, 37, 2, clGray, clBlack}, {"noon_1205", 12, 5, 12, clGray, clBlack},
    {"midnight_0005", 0, 5, 12, clBlack, clGray},   {"one_pm", 13, 0, 1, clGray, clBlack},
    {"morning_1159", 11, 59, 11, clBlack, clGray},
};

class TwelveHour : public BootedTest, public ::testing::WithParamInterface<TwelveHourCase> {};

TEST_P(TwelveHour, MonthFirstAndTheHalfOfTheDayInColour) {
  const auto& c = GetParam();
  SetLocalTime(Moment(2027, 3, 5, c.hour, c.minute));
  Boot();
  // The format changes after boot, so TimeF has to be called again to lay out the fields for it.
  TimeFormat = 1;
  Form1->TimeF();
  // Month first: at 5 March the Day field now holds the month (3, bounded by 12) and the Mont
  // field holds the day (5, bounded by 31).
  EXPECT_EQ(Form1->Day->Value(), 3);
  EXPECT_EQ(Form1->Day->MaxValue(), 12);
  EXPECT_EQ(Form1->Mont->Value(), 5);
  EXPECT_EQ(Form1->Mont->MaxValue(), 31);
  EXPECT_EQ(Form1->Stunde->Value(), c.stunde);
  EXPECT_EQ(Form1->Stunde->MinValue(), 1);
  EXPECT_EQ(Form1->Stunde->MaxValue(), 12);
  EXPECT_EQ(Form1->am->Caption(), "am");
  EXPECT_EQ(Form1->Label4->Caption(), "pm");
  EXPECT_EQ(Form1->am->Font()->Color(), c.amColour);
  EXPECT_EQ(Form1->Label4->Font()->Color(), c.pmColour);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwelveHour, ::testing::ValuesIn(kTwelveHour),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, TwelveHourBoundsAreSetBeforeTheValues) {
  // 25 December: the day field has room for 25 only once its bound is 31.
  SetLocalTime(Moment(2027, 12, 25, 9, 0));
  Boot();
  TimeFormat = 1;
  Form1->TimeF();
  EXPECT_EQ(Form1->Day->Value(), 12);
  EXPECT_EQ(Form1->Mont->Value(), 25);
  // Switching back must restore the bounds in the same order, so that 25 fits into Day again only
  // after Day's bound has returned to 31.
  TimeFormat = 0;
  Form1->TimeF();
  EXPECT_EQ(Form1->Day->Value(), 25);
  EXPECT_EQ(Form1->Mont->Value(), 12);
  // The 24-hour layout's hour runs from 0 again.
  EXPECT_EQ(Form1->Stunde->MinValue(), 0);
  EXPECT_EQ(Form1->Stunde->Value(), 9);
}

// At the last second of the year, the year field is pinned to the current year and may rise only
// to the next one; neither the field nor its editor can be changed by hand.
TEST_F(Startup, YearOn31DecemberRunsToTheNextYear) {
  SetLocalTime(Moment(2026, 12, 31, 23, 59, 59));
  Boot();
  EXPECT_EQ(Form1->Year->Value(), 2026);
  EXPECT_EQ(Form1->Year->MinValue(), 2026);
  EXPECT_EQ(Form1->Year->MaxValue(), 2027);
  EXPECT_FALSE(Form1->Year->Enabled());
  EXPECT_FALSE(Form1->Year->EditorEnabled());
}

TEST_F(Startup, ShowingAgainReadsTheClockAgain) {
  SetLocalTime(Moment(2027, 3, 5, 14, 37));
  Boot();
  Form1->Day->SetValue(20);
  // Show on a window that is already visible leaves the edited day (20) untouched.
  Form1->Show();  // already visible: nothing runs
  EXPECT_EQ(Form1->Day->Value(), 20);
  Form1->Hide();
  SetLocalTime(Moment(2027, 3, 6, 8, 1));
  // After Hide, Show reads the clock again, so 6 March 08:01 replaces every calendar field.
  Form1->Show();
  EXPECT_EQ(Form1->Day->Value(), 6);
  EXPECT_EQ(Form1->Stunde->Value(), 8);
  EXPECT_EQ(Form1->Minute->Value(), 1);
}

TEST_F(Startup, MainWindowLayout) {
  Boot();
  EXPECT_EQ(Form1->ClientWidth(), 312);
  EXPECT_EQ(Form1->ClientHeight(), 322);
  EXPECT_EQ(Form1->BorderStyle(), bsToolWindow);
  EXPECT_EQ(Form1->se1->MaxValue(), 24);
  EXPECT_EQ(Form1->Stunde->MaxValue(), 23);
  EXPECT_EQ(Form1->Day->MinValue(), 0);
  EXPECT_EQ(Form1->Mont->MinValue(), 0);
  EXPECT_TRUE(Form1->CntDwn->Checked());
  EXPECT_FALSE(Form1->Datum->Checked());
  EXPECT_FALSE(Form1->update->Visible());
  EXPECT_FALSE(Form1->back->Visible());
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Timer1->Interval(), 1000u);
  // Both progress bars stand full at 100 while nothing is armed.
  EXPECT_EQ(Form1->pbl->Position(), 100);
  EXPECT_EQ(Form1->pbr->Position(), 100);
  EXPECT_FALSE(Form1->updt->Enabled());
  EXPECT_EQ(Form1->Head->Font()->Name(), "Arial");
  EXPECT_EQ(Form1->Head->Font()->Height(), 24);
  EXPECT_EQ(Form1->Head->Font()->Style(), fsBold | fsUnderline);
  EXPECT_EQ(Form1->Head->Font()->Color(), clMaroon);
  EXPECT_EQ(Form1->Tage->Caption(), "000 :");
  EXPECT_EQ(Form1->SEC->Caption(), " 00");
  EXPECT_EQ(Form1->Tage->Font()->Height(), 32);
  // Tabbing through the timer settings follows the layout: the span fields from days to seconds,
  // then the calendar fields (the labels are no tab stops but the half of the day's).
  std::vector<TWinControl*> tabs;
  // Labels are dropped from the tab list so the comparison covers only the input controls.
  for (TWinControl* control : Form1->Teinst->TabList()) {
    if (!dynamic_cast<TLabel*>(control)) tabs.push_back(control);
  }
  const std::vector<TWinControl*> expected{Form1->CntDwn, Form1->se0,    Form1->se1,   Form1->se2,
                                           Form1->se3,    Form1->Datum,  Form1->Day,   Form1->Mont,
                                           Form1->Year,   Form1->Stunde, Form1->Minute};
  EXPECT_EQ(tabs, expected);
  // The menus as laid out.
  ASSERT_EQ(Form1->MainMenu1->Items().size(), 2u);
  EXPECT_EQ(Form1->D1->Items(), (std::vector<TMenuItem*>{Form1->opt1, Form1->Exit1}));
  EXPECT_EQ(Form1->Datei1->Items(), (std::vector<TMenuItem*>{Form1->updt, Form1->About1}));
  EXPECT_EQ(Form1->PopupMenu1->Items(),
            (std::vector<TMenuItem*>{Form1->StartW, Form1->Start1, Form1->Stop1, Form1->Exit2}));
  EXPECT_EQ(Form1->TrayIcon1->PopupMenu(), Form1->PopupMenu1);
}

// The main menu stays in the window, above the client area the layout was drawn for.
TEST_F(Startup, MainMenuStaysInTheWindow) {
  Boot();
  // The bar is not native and belongs to the main widget, so the widget's height is the 322-pixel
  // client area plus the bar's own height.
  QMenuBar* bar = Form1->MainMenu1->Bar();
  EXPECT_FALSE(bar->isNativeMenuBar());
  EXPECT_EQ(bar->parentWidget(), Form1->Widget());
  EXPECT_EQ(Form1->Widget()->height(), 322 + bar->height());
}

TEST_F(Startup, RefusedNotificationIconEndsStartUpWithItsMessage) {
  // When the tray icon cannot be registered, start-up ends before Form1 exists: the program
  // terminates after a single error box.
  platform::testing::SetNotifyIconResult(false);
  Boot();
  EXPECT_EQ(Form1, nullptr);
  EXPECT_TRUE(platform::testing::Terminated());
  ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u);
  EXPECT_EQ(platform::testing::MessageBoxes()[0].text, "Cannot create shell notification icon");
  EXPECT_EQ(platform::testing::MessageBoxes()[0].flags, MB_OK | MB_ICONERROR);
}

}  // namespace
