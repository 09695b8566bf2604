// What assistive technology finds in every window: a name of its own for each control the
// keyboard reaches, in the window's language; spin boxes with value and range; the display read
// as one time; the main window as a window named by its title.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "settings/Unit3.h"
#include "tests/support/TempDir.h"
#include "update/Unit6.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

// One focusable node as assistive technology sees it. Role and name together are the key that
// ExpectEveryControlNamedApart counts duplicates by.
struct Reachable {
  QAccessible::Role role;
  std::string name;
  std::string what;  // the widget's class, for messages
};

// Every control of the window that takes the keyboard focus, hidden pages included; popups
// (a combo box's list) are windows of their own.
void CollectReachable(QAccessibleInterface* node, std::vector<Reachable>& found,
                      const QWidget* window, int depth = 0) {
  // A null child interface ends that branch. The depth limit stops the walk 40 levels below the
  // window whatever the tree holds.
  if (!node || depth > 40) return;
  const QObject* object = node->object();
  const auto* widget = qobject_cast<const QWidget*>(object);
  // A widget of another top-level window is skipped with its whole subtree. Nodes whose object is
  // not a QWidget pass this test and are still walked into.
  if (widget && widget->window() != window) return;
  // Only focusable nodes are recorded, but the children of unfocusable ones are still visited, so
  // a focusable field inside a plain container is found.
  if (node->state().focusable) {
    found.push_back({node->role(), node->text(QAccessible::Name).toStdString(),
                     object ? object->metaObject()->className() : "?"});
  }
  for (int i = 0; i < node->childCount(); ++i)
    CollectReachable(node->child(i), found, window, depth + 1);
}

// The six forms every window-wide check walks, in the order their failures are reported.
std::vector<TForm*> AllForms() {
  return {Form1, Form2, Form3, Form4, Form5, Form6};
}

class Accessibility : public BootedTest {
 protected:
  // Turned on before each test body, so the widgets Boot creates answer queryAccessibleInterface.
  void SetUp() override { QAccessible::setActive(true); }
  // Must run before Boot so both files are in the app directory at start-up. copy_file without
  // options refuses an existing target, so a second call in one test throws.
  void ShipLanguageFiles() {
    for (const char* name : {"deu.lng", "engl.lng"}) {
      std::filesystem::copy_file(std::string(ZUMBEL_RESOURCES) + "/" + name, appDir.File(name));
    }
  }
  // Picks the English entry in the settings form's language box and saves. The tests then expect
  // names and texts to follow at once, without a restart.
  static void SwitchToEnglish() {
    Form3->cb->SetText("Englisch");
    Form3->Save->Click();
  }
  // Fails on a reachable control without a name and on two of one role sharing a name.
  static void ExpectEveryControlNamedApart(const char* language) {
    for (TForm* form : AllForms()) {
      std::vector<Reachable> found;
      CollectReachable(QAccessible::queryAccessibleInterface(form->Widget()), found,
                       form->Widget());
      // Keyed by (role, name): a button and a spin box both named "Minute" pass, but a second spin
      // box named "Minute" raises its count to 2 and fails.
      std::map<std::pair<int, std::string>, int> seen;
      for (const Reachable& control : found) {
        EXPECT_FALSE(control.name.empty())
            << language << ": " << form->Caption() << " has a " << control.what << " without name";
        const int count = ++seen[{control.role, control.name}];
        EXPECT_EQ(count, 1) << language << ": " << form->Caption() << " has two " << control.what
                            << " named \"" << control.name << "\"";
      }
    }
  }
  // Precondition: accessibility is active and the control's widget exists, since the interface is
  // used without a null check.
  static std::string NameOf(const TControl* control) {
    return QAccessible::queryAccessibleInterface(control->Widget())
        ->text(QAccessible::Name)
        .toStdString();
  }
};

// German as booted first, then the same walk after the switch, so a name set only when a widget is
// created shows up in the English pass.
TEST_F(Accessibility, EveryReachableControlHasANameOfItsOwnInBothLanguages) {
  ShipLanguageFiles();
  Boot();
  ExpectEveryControlNamedApart("German");
  SwitchToEnglish();
  ExpectEveryControlNamedApart("English");
}

// The fields are named after their labels, and the names follow a language switch.
TEST_F(Accessibility, FieldsAreNamedByTheirLabelsInTheWindowsLanguage) {
  ShipLanguageFiles();
  Boot();
  // Each row pairs a control with its German name at index 0 and its English name at index 1.
  const std::vector<std::pair<const TControl*, std::vector<std::string>>> table{
      {Form1->se0, {"Tagen", "Days"}},
      {Form1->se1, {"Stunden", "Hours"}},
      {Form1->se2, {"Minuten", "Minutes"}},
      {Form1->se3, {"Sekunden", "Seconds"}},
      {Form1->Day, {"Tag", "Month"}},
      {Form1->Mont, {"Monat", "Day"}},
      {Form1->Year, {"Jahr", "Year"}},
      {Form1->Stunde, {"Stunde", "Hour"}},
      {Form1->Minute, {"Minute", "Minute"}},
      {Form3->SCnt, {"Weckanzahl", "Repetitions"}},
      {Form3->pw, {"Passwort", "Password"}},
      {Form3->msg, {"Wecknachricht", "Wake message"}},
      {Form5->pw, {"Passwort", "Password"}},
      {Form1->pbl, {"Restzeit, linker Balken", "Time left, left bar"}},
  };
  for (const auto& [control, names] : table)
    EXPECT_EQ(NameOf(control), names[0]);
  // Same controls after the switch; only index 1 is compared now.
  SwitchToEnglish();
  for (const auto& [control, names] : table)
    EXPECT_EQ(NameOf(control), names[1]);
}

// No language files are shipped here, so only value and range are compared, not names.
TEST_F(Accessibility, SpinBoxesReportValueAndRange) {
  Boot();
  Form1->se2->SetValue(9);
  QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(Form1->se2->Widget());
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->role(), QAccessible::SpinBox);
  QAccessibleValueInterface* value = spin->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 9);
  EXPECT_EQ(value->minimumValue().toInt(), 0);
  EXPECT_EQ(value->maximumValue().toInt(), 59);
  // A screen reader can set the value too.
  value->setCurrentValue(12);
  // The value set through the interface must reach the control's own value, not just the
  // accessible one.
  EXPECT_EQ(Form1->se2->Value(), 12);
}

// The display's name reads the span as words plus h:mm:ss. 9 min 57 s gives "0 Tage, 0:09:57", and
// one day takes the singular, "1 Tag" or "1 day".
TEST_F(Accessibility, TheDisplayReadsAsOneTime) {
  ShipLanguageFiles();
  Boot();
  Form1->se2->SetValue(9);
  Form1->se3->SetValue(57);
  // Read right after Start, before any tick, so the name shows the span exactly as typed.
  Form1->Start->Click();
  EXPECT_EQ(NameOf(Form1->Timer), "0 Tage, 0:09:57");
  // Stop zeroes the fields, so all four are set again for the second span.
  Form1->Stop->Click();
  Form1->se0->SetValue(1);
  Form1->se1->SetValue(2);
  Form1->se2->SetValue(3);
  Form1->se3->SetValue(4);
  Form1->Start->Click();
  EXPECT_EQ(NameOf(Form1->Timer), "1 Tag, 2:03:04");
  SwitchToEnglish();
  EXPECT_EQ(NameOf(Form1->Timer), "1 day, 2:03:04");
}

TEST_F(Accessibility, TheMainWindowIsAWindowNamedByItsTitle) {
  Boot();
  QAccessibleInterface* main = QAccessible::queryAccessibleInterface(Form1->Widget());
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->role(), QAccessible::Window);
  EXPECT_EQ(main->text(QAccessible::Name).toStdString(), Form1->Caption());
  // The settings form answers as a dialog rather than a window, named by its German title.
  QAccessibleInterface* settings = QAccessible::queryAccessibleInterface(Form3->Widget());
  EXPECT_EQ(settings->role(), QAccessible::Dialog);
  EXPECT_EQ(settings->text(QAccessible::Name).toStdString(), "Einstellungen");
}

// sRGB relative luminance. Each channel is linearised (up to 0.04045 divided by 12.92, above that
// the 2.4 power curve) and then weighted, so white gives 1.0 and black 0.0.
double Luminance(const QColor& color) {
  const auto channel = [](double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

// Lighter over darker with 0.05 added to each, from 1 for equal colours to 21 for white on black:
// (1 + 0.05) / (0 + 0.05).
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Only the window, base and button roles and their text roles are set; every other role keeps the
// default. White on 0x35 gives luminances 1.0 and about 0.036, a contrast near 12:1.
QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::ButtonText, Qt::white);
  return dark;
}

// name becomes the test's suffix; dark selects DarkPalette for the run.
struct Mode {
  const char* name;
  bool dark;
};

class Contrasts : public Accessibility, public ::testing::WithParamInterface<Mode> {
 protected:
  // The application palette is saved before being replaced, so TearDown can put it back. The light
  // run keeps the default palette.
  void SetUp() override {
    Accessibility::SetUp();
    saved_ = QApplication::palette();
    if (GetParam().dark) QApplication::setPalette(DarkPalette());
  }
  // The saved palette is restored after the base teardown, so the next test starts from it
  // whichever mode ran.
  void TearDown() override {
    Accessibility::TearDown();
    QApplication::setPalette(saved_);
  }
  // Each enabled text of every window against the background it is drawn on.
  static void ExpectEveryTextReadable(const std::string& when) {
    for (TForm* form : AllForms()) {
      for (QWidget* widget : form->Widget()->findChildren<QWidget*>()) {
        if (!widget->isEnabled()) continue;
        const QPalette& p = widget->palette();
        // Labels and other widgets are measured as WindowText on Window, buttons as ButtonText on
        // Button, and both text edits as Text on Base.
        std::pair<QPalette::ColorRole, QPalette::ColorRole> roles{QPalette::WindowText,
                                                                  QPalette::Window};
        if (qobject_cast<QAbstractButton*>(widget))
          roles = {QPalette::ButtonText, QPalette::Button};
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
          roles = {QPalette::Text, QPalette::Base};
        // Only labels, buttons and the two text edits are measured; spin boxes and progress bars
        // are skipped even when enabled.
        const bool text = qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                          qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
        if (!text) continue;
        // Active group only; disabled widgets were skipped above, so the Disabled colours are
        // never checked.
        const double contrast = Contrast(p.color(QPalette::Active, roles.first),
                                         p.color(QPalette::Active, roles.second));
        EXPECT_GE(contrast, 4.5) << when << ": " << widget->metaObject()->className() << " \""
                                 << widget->property("text").toString().toStdString() << "\" in "
                                 << form->Caption();
      }
    }
  }

 private:
  // The palette in force before SetUp, put back by TearDown.
  QPalette saved_;
};

// The layout's colours stay where they stand out (the maroon heading on a light window), and
// every text reaches a contrast of 4.5:1 in both modes, the 12-hour clock's halves included.
TEST_P(Contrasts, EveryTextIsReadable) {
  // The same language-file line the calendar tests write for the 12-hour layout, so the halves of
  // the day are on screen.
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  Boot();
  // Switches to the calendar mode, as the calendar tests do before setting a target, so the date
  // fields and halves are measured.
  Form1->Datum->Click();
  ExpectEveryTextReadable("morning");
  // P in the hour field picks the afternoon, so the second pass measures the labels with the other
  // half highlighted.
  QTest::keyClick(Form1->Stunde->Widget(), Qt::Key_P);
  ExpectEveryTextReadable("afternoon");
  const QColor heading = Form1->Head->Widget()->palette().color(QPalette::WindowText);
  const QColor window = Form1->Head->Widget()->palette().color(QPalette::Window);
  // Checks that the palette really took: the heading's window is darker than 0.5 lightness only in
  // the dark run.
  EXPECT_EQ(window.lightnessF() < 0.5, GetParam().dark);
  // Maroon stands out on a light window; on a dark one it is lightened.
  EXPECT_EQ(heading == QColor(0x80, 0, 0), !GetParam().dark);
}

// Instances are named "light" and "dark" after Mode::name.
INSTANTIATE_TEST_SUITE_P(Modes, Contrasts,
                         ::testing::Values(Mode{"light", false}, Mode{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
