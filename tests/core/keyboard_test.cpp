// Keyboard use: Tab visits the controls in the layout's order, Space presses the focused
// button, Enter in the password field starts nothing, and the menus open with their keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <filesystem>

#include "core/Unit1.h"
#include "settings/Unit3.h"
#include "tests/support/TempDir.h"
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
  // the arrow keys move between them.
  const std::vector<TWinControl*> expected{Form1->Start,  Form1->Stop,   Form1->se1,  Form1->se2,
                                           Form1->se3,    Form1->Day,    Form1->Mont, Form1->Stunde,
                                           Form1->Minute, Form1->CntDwn, Form1->se0,  Form1->Tray,
                                           Form1->Start};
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
  EXPECT_TRUE(Form1->se0->Focused());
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

TEST_F(Keyboard, EnterInThePasswordFieldChecksNothing) {
  Boot();
  Form3->CPw->Click();
  Form3->Save->Click();
  Form1->Start->Click();
  Form1->Stop->Click();
  ASSERT_TRUE(Form5->Visible());
  QApplication::setActiveWindow(Form5->Widget());
  Form5->pw->SetFocus();
  QTest::keyClicks(Form5->pw->Widget(), "falsch");
  QTest::keyClick(Form5->pw->Widget(), Qt::Key_Return);
  QTest::keyClick(Form5->pw->Widget(), Qt::Key_Enter);
  EXPECT_TRUE(platform::testing::MessageBoxes().empty());
  EXPECT_TRUE(Form5->Visible());
  EXPECT_EQ(Form5->pw->Text(), "falsch");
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

}  // namespace
