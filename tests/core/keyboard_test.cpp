// Keyboard use: Tab visits the controls in the layout's order, Space presses the focused
// button, Enter is the window's OK, Escape closes, and the menus open with their keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <filesystem>

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "settings/Unit3.h"
#include "tests/support/TempDir.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

class Keyboard : public BootedTest {
 protected:
  // The control whose widget (or whose editor) has the keyboard focus.
  static TWinControl* Focused(const std::vector<TWinControl*>& candidates) {
    QWidget* focus = QApplication::focusWidget();
    for (TWinControl* control : candidates) {
      if (control->Widget() == focus || control->Widget()->isAncestorOf(focus)) return control;
    }
    return nullptr;
  }
  static void PressTab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
};

TEST_F(Keyboard, TabFollowsTheLayoutOrder) {
  Boot();
  QApplication::setActiveWindow(Form1->Widget());
  Form1->Start->SetFocus();
  // The disabled year is passed over, and of the two mode buttons Tab stops at the checked one;
  // the arrow keys move between them. The span fields go left to right, days first.
  const std::vector<TWinControl*> expected{
      Form1->Start, Form1->Stop, Form1->CntDwn, Form1->se0,    Form1->se1,  Form1->se2,  Form1->se3,
      Form1->Day,   Form1->Mont, Form1->Stunde, Form1->Minute, Form1->Tray, Form1->Start};
  std::vector<TWinControl*> visited{Focused(expected)};
  for (std::size_t i = 1; i < expected.size(); ++i) {
    PressTab();
    visited.push_back(Focused(expected));
  }
  EXPECT_EQ(visited, expected);
}

TEST_F(Keyboard, ArrowKeysChooseTheMode) {
  Boot();
  QApplication::setActiveWindow(Form1->Widget());
  Form1->CntDwn->SetFocus();
  QTest::keyClick(Form1->CntDwn->Widget(), Qt::Key_Down);
  EXPECT_TRUE(Form1->Datum->Checked());
  EXPECT_TRUE(Form1->Datum->Focused());
  Form1->Datum->SetFocus();
  QTest::keyClick(Form1->Datum->Widget(), Qt::Key_Tab);
  EXPECT_TRUE(Form1->Day->Focused());
}

TEST_F(Keyboard, SpacePressesTheFocusedButton) {
  Boot();
  QApplication::setActiveWindow(Form1->Widget());
  Form1->se3->SetValue(5);
  Form1->Start->SetFocus();
  QTest::keyClick(Form1->Start->Widget(), Qt::Key_Space);
  EXPECT_TRUE(Form1->Timer1->Enabled());
  Form1->Stop->SetFocus();
  QTest::keyClick(Form1->Stop->Widget(), Qt::Key_Space);
  EXPECT_FALSE(Form1->Timer1->Enabled());
}

TEST_F(Keyboard, EnterInThePasswordWindowChecksThePassword) {
  Boot();
  Form3->CPw->Click();
  TypeInto(Form3->pw, "Geheim");
  Form3->Save->Click();
  Form1->se3->SetValue(30);
  Form1->Start->Click();
  Form1->Stop->Click();
  ASSERT_TRUE(Form5->Visible());
  QApplication::setActiveWindow(Form5->Widget());
  Form5->pw->SetFocus();
  QTest::keyClicks(Form5->pw->Widget(), "falsch");
  QTest::keyClick(Form5->pw->Widget(), Qt::Key_Return);
  ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u);
  EXPECT_TRUE(Form5->Visible());
  QTest::keyClicks(Form5->pw->Widget(), "Geheim");
  QTest::keyClick(Form5->pw->Widget(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_FALSE(Form5->Visible());
  EXPECT_FALSE(Form1->Timer1->Enabled());
}

// Enter is OK wherever the focused control does not take it; in the message it breaks the line,
// on another button it presses that button.
TEST_F(Keyboard, EnterInTheSettingsWindowIsOk) {
  Boot();
  Form3->Show();
  QApplication::setActiveWindow(Form3->Widget());
  Form3->SCnt->SetFocus();
  Form3->SCnt->SelectAll();
  QTest::keyClicks(Form3->SCnt->Widget(), "3");
  QTest::keyClick(Form3->SCnt->Widget(), Qt::Key_Return);
  EXPECT_FALSE(Form3->Visible());
  EXPECT_NE(ReadFile(appDir.File("Einstellungen.ini")).find("=3\n"), std::string::npos);

  Form3->Show();
  Form3->PageControl1->SetActivePage(Form3->TS2);
  Form3->CMsg->Click();
  Form3->msg->SetText("");
  Form3->msg->SetFocus();
  QTest::keyClicks(Form3->msg->Widget(), "a");
  QTest::keyClick(Form3->msg->Widget(), Qt::Key_Return);
  QTest::keyClicks(Form3->msg->Widget(), "b");
  EXPECT_TRUE(Form3->Visible());
  EXPECT_EQ(Form3->msg->Lines(), (std::vector<std::string>{"a", "b"}));

  // A bad repeat count keeps the window open with its message.
  Form3->PageControl1->SetActivePage(Form3->TS1);
  TypeInto(Form3->SCnt, "x");
  Form3->SCnt->SetFocus();
  QTest::keyClick(Form3->SCnt->Widget(), Qt::Key_Return);
  EXPECT_TRUE(Form3->Visible());
  EXPECT_EQ(platform::testing::MessageBoxes().size(), 1u);
}

// Tab goes round the page (its tab first) and the three buttons, and comes back.
TEST_F(Keyboard, TabInTheSettingsWindowCyclesThroughPageAndButtons) {
  Boot();
  Form3->Show();
  QApplication::setActiveWindow(Form3->Widget());
  Form3->PageControl1->SetActivePage(Form3->TS3);
  Form3->CPw->Click();
  Form3->OK->SetFocus();
  // The page's controls before the page control, which holds them.
  const std::vector<TWinControl*> candidates{Form3->OK,  Form3->Save, Form3->abort,
                                             Form3->CPw, Form3->pw,   Form3->PageControl1};
  std::vector<TWinControl*> visited{Focused(candidates)};
  for (int i = 0; i < 6; ++i) {
    PressTab();
    visited.push_back(Focused(candidates));
  }
  EXPECT_EQ(visited,
            (std::vector<TWinControl*>{Form3->OK, Form3->Save, Form3->abort, Form3->PageControl1,
                                       Form3->CPw, Form3->pw, Form3->OK}));
}

// In the 12-hour layout Tab stops at the chosen half of the day, which shows the focus; Space
// switches the half and the focus goes with it.
TEST_F(Keyboard, TheHalfOfTheDayTakesTheFocusAndShowsIt) {
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  platform::testing::SetLocalTime(Moment(2027, 6, 1, 9, 15));
  Boot();
  QApplication::setActiveWindow(Form1->Widget());
  Form1->Datum->Click();
  const QImage unfocused = Form1->am->Widget()->grab().toImage();
  Form1->Minute->SetFocus();
  PressTab();
  ASSERT_TRUE(Form1->am->Focused());
  EXPECT_NE(Form1->am->Widget()->grab().toImage(), unfocused);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(Form1->Label4->Font()->Color(), clBlack);
  EXPECT_TRUE(Form1->Label4->Focused());
  PressTab();
  EXPECT_TRUE(Form1->Tray->Focused());
}

TEST_F(Keyboard, MenusOpenWithTheirAccelerators) {
  for (const char* name : {"deu.lng", "engl.lng"}) {
    std::filesystem::copy_file(std::string(ZUMBEL_RESOURCES) + "/" + name, appDir.File(name));
  }
  Boot();
  QWidget* window = Form1->Widget();
  QApplication::setActiveWindow(window);
  window->setFocus();
  auto* bar = window->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(bar->activeAction(), Form1->D1->Action());
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  QApplication::activePopupWidget()->close();
  bar->setActiveAction(nullptr);
  QTest::keyClick(window, Qt::Key_Question, Qt::AltModifier);
  EXPECT_EQ(bar->activeAction(), Form1->Datei1->Action());
}

// The wake message takes Enter and Escape as its OK: the window closes and the alarm is silenced.
TEST_F(Keyboard, EnterAndEscapeAreTheWakeMessagesOk) {
  WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#11=1\n");
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    Boot();
    Form1->se3->SetValue(1);
    Form1->Start->Click();
    Form1->se3->SetValue(0);  // all fields 0: the next tick rings
    Form1->Timer1->OnTimer(Form1->Timer1);
    ASSERT_TRUE(Form4->Visible());
    QApplication::setActiveWindow(Form4->Widget());
    Form4->Button1->SetFocus();
    QTest::keyClick(Form4->Button1->Widget(), key);
    EXPECT_FALSE(Form4->Visible()) << key;
    EXPECT_EQ(platform::testing::MediaCalls().back().command, "close") << key;
    EXPECT_FALSE(Form1->RingTimer->Enabled()) << key;
    platform::testing::Shutdown();
  }
}

// In the 12-hour layout the half of the day is chosen with "a" and "p" in the hour or minute
// field; the field's number stays as it is.
TEST_F(Keyboard, AmAndPmFromTheHourAndMinuteFields) {
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  platform::testing::SetLocalTime(Moment(2027, 6, 1, 9, 15));
  Boot();
  ASSERT_EQ(Form1->am->Font()->Color(), clBlack);
  QTest::keyClick(Form1->Stunde->Widget(), Qt::Key_P);
  EXPECT_EQ(Form1->am->Font()->Color(), clGray);
  EXPECT_EQ(Form1->Label4->Font()->Color(), clBlack);
  EXPECT_EQ(Form1->Stunde->Text(), "9");
  QTest::keyClick(Form1->Minute->Widget(), Qt::Key_A);
  EXPECT_EQ(Form1->am->Font()->Color(), clBlack);
  EXPECT_EQ(Form1->Minute->Text(), "15");
  // Chosen with the keyboard, the afternoon counts: 9:15 pm is twelve hours ahead.
  Form1->Datum->Click();
  QTest::keyClick(Form1->Stunde->Widget(), Qt::Key_P);
  Form1->Start->Click();
  EXPECT_EQ(Form1->se1->Value(), 12);
}

TEST_F(Keyboard, EscapeClosesTheSettingsAndAboutWindowsLikeTheirCloseBox) {
  Boot();
  Form3->Show();
  Form3->CMsg->Click();
  QTest::keyClick(Form3->msg->Widget(), Qt::Key_Escape);
  EXPECT_FALSE(Form3->Visible());
  // As with the close box and "Abbrechen", what was changed and not saved is thrown away.
  EXPECT_FALSE(Form3->CMsg->Checked());
  Form1->About1->Click();
  ASSERT_TRUE(Form2->Visible());
  QTest::keyClick(Form2->Widget(), Qt::Key_Escape);
  EXPECT_FALSE(Form2->Visible());
  EXPECT_TRUE(Form1->Visible());
}

// A number typed outside a field's bounds shows as the value the field holds once the field is
// left, or read (here by Start).
TEST_F(Keyboard, SpanFieldsShowTheValueTheyHold) {
  Boot();
  const auto type = [](TSpinEdit* field, const char* text) {
    auto* edit = field->Widget()->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  type(Form1->se2, "90");
  EXPECT_EQ(Form1->se2->Text(), "90");
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(Form1->se2->Widget(), &leave);
  EXPECT_EQ(Form1->se2->Text(), "59");
  type(Form1->se1, "30");
  type(Form1->se3, "");
  Form1->Start->Click();
  EXPECT_EQ(Form1->se1->Text(), "24");
  EXPECT_EQ(Form1->se3->Text(), "0");
  EXPECT_EQ(Form1->HOU->Caption(), " 24 :");
  EXPECT_EQ(Form1->MIN->Caption(), " 59 :");
}

// Choosing "Wecken am" fills its fields from the clock; choosing it again when it is chosen
// changes nothing that was typed.
TEST_F(Keyboard, ChoosingTheCalendarModeReadsTheClock) {
  platform::testing::SetLocalTime(Moment(2027, 6, 1, 9, 15));
  Boot();
  platform::testing::SetLocalTime(Moment(2027, 6, 2, 11, 40));
  QTest::mouseClick(Form1->Datum->Widget(), Qt::LeftButton);
  ASSERT_TRUE(Form1->Datum->Checked());
  EXPECT_EQ(Form1->Day->Value(), 2);
  EXPECT_EQ(Form1->Stunde->Value(), 11);
  EXPECT_EQ(Form1->Minute->Value(), 40);
  Form1->Minute->SetValue(55);
  platform::testing::SetLocalTime(Moment(2027, 6, 2, 12, 0));
  QTest::mouseClick(Form1->Datum->Widget(), Qt::LeftButton);
  EXPECT_EQ(Form1->Minute->Value(), 55);
  EXPECT_EQ(Form1->Stunde->Value(), 11);
}

}  // namespace
