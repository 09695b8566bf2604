// Behaviour of the form library that the program relies on.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/SysUtils.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Layout.h"
#include "platform/forms/QtBridge.h"
#include "platform/testing/testing.h"
#include "platform/win/TitleBar.h"
#include "tests/support/PrintCase.h"

namespace {

// Recording services are installed first, so error boxes are captured for MessageBoxes() instead
// of being shown. The title "Title" is the caption those boxes are checked against. TearDown
// undoes both steps in reverse order.
class FormLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::InstallRecordingServices();
    platform::CreateApplication();
    Application->SetTitle("Title");
    Application->CreateForm(form);
    form->SetClientSize(300, 200);
  }
  void TearDown() override {
    platform::DestroyApplication();
    platform::testing::RestoreRealServices();
  }
  // The first form created, with a 300 by 200 client area; the closing test treats it as the form
  // whose closing ends the program.
  TForm* form = nullptr;
};

struct SpinCase {
  const char* name;
  const char* text;
  int expected;  // with bounds 0 to 24
};

// Lets gtest print a failing case by its name, text and expected value instead of raw bytes.
void PrintTo(const SpinCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.text, c.expected);
}

// Numbers out of range are stored as the nearer bound: 30 gives 24 and -3 gives 0. Text that is
// not a whole number reads as the lower bound 0: empty, a sign alone, letters, or a trailing
// blank. A leading $ reads hexadecimal, so $A gives 10.
const SpinCase kSpinReads[] = {
    {"number", "12", 12},  {"upper_bound", "24", 24},
    {"above", "30", 24},   {"below", "-3", 0},
    {"empty", "", 0},      {"sign_only", "-", 0},
    {"letters", "12a", 0}, {"trailing_blank", "5 ", 0},
    {"hex", "$A", 10},
};

class SpinRead : public FormLibrary, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinRead, ReadsBadTextAsTheLowerBound) {
  auto* spin = MakeSpin(form, {0, 0, 40, 24}, 0, 24, 0);
  spin->SetText(GetParam().text);
  EXPECT_EQ(spin->Value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpinRead, ::testing::ValuesIn(kSpinReads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormLibrary, SpinEditStoresTheNearerBound) {
  auto* spin = MakeSpin(form, {0, 0, 40, 24}, 2006, 3006, 0, 2006);
  // Values outside 2006 to 3006 are stored as the nearer bound: 5000 becomes 3006 and 1 becomes
  // 2006.
  spin->SetValue(5000);
  EXPECT_EQ(spin->Text(), "3006");
  spin->SetValue(1);
  EXPECT_EQ(spin->Text(), "2006");
  spin->SetValue(2500);
  EXPECT_EQ(spin->Value(), 2500);
}

// A bound's change leaves the text alone; reading the value makes the text what was read.
TEST_F(FormLibrary, SpinEditBoundChangeLeavesTheTextUntilItIsRead) {
  auto* spin = MakeSpin(form, {0, 0, 40, 24}, 0, 31, 0, 25);
  // Lowering the maximum below the shown 25 leaves the text alone. Reading after raising it again
  // gives 25, so nothing was clamped. Reading under the lower maximum clamps to 12 and writes "12"
  // back into the text.
  spin->SetMaxValue(12);
  EXPECT_EQ(spin->Text(), "25");
  spin->SetMaxValue(31);
  EXPECT_EQ(spin->Value(), 25);
  spin->SetMaxValue(12);
  EXPECT_EQ(spin->Value(), 12);
  EXPECT_EQ(spin->Text(), "12");
}

TEST_F(FormLibrary, SpinEditButtonsStepWithinTheBounds) {
  auto* spin = MakeSpin(form, {0, 0, 40, 24}, 0, 2, 0, 1);
  auto* box = static_cast<QAbstractSpinBox*>(spin->Widget());
  // Starting at 1, the second step up stops at the maximum 2.
  box->stepUp();
  box->stepUp();
  EXPECT_EQ(spin->Value(), 2);
  spin->SetText("x");
  // After the text "x" reads as the lower bound 0, stepping down cannot go below it.
  box->stepDown();
  EXPECT_EQ(spin->Value(), 0);
}

TEST_F(FormLibrary, SpinEditTypingOnlyWhileTheEditorIsEnabled) {
  auto* spin = MakeSpin(form, {0, 0, 40, 24}, 0, 99, 0, 5);
  // The form is shown so that the key events reach the embedded line edit.
  form->Show();
  auto* edit = spin->Widget()->findChild<QLineEdit*>();
  edit->selectAll();
  QTest::keyClicks(edit, "42");
  EXPECT_EQ(spin->Value(), 42);
  // A letter is not accepted into the text, which keeps "42".
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(spin->Text(), "42");
  spin->SetEditorEnabled(false);
  edit->selectAll();
  QTest::keyClicks(edit, "7");
  EXPECT_EQ(spin->Text(), "42");
}

// OnShow fires with the form as sender only on a change from hidden to visible. A Show while
// already visible does not fire it again.
TEST_F(FormLibrary, OnShowRunsOnlyWhenHiddenBecomesVisible) {
  int shows = 0;
  form->OnShow = [&](TObject* sender) {
    EXPECT_EQ(sender, form);
    ++shows;
  };
  form->Show();
  form->Show();
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(form->Visible());
  form->Hide();
  EXPECT_FALSE(form->Visible());
  form->Show();
  EXPECT_EQ(shows, 2);
}

// Whatever the border style, the client area is exactly the size set and children sit at their
// layout coordinates.
TEST_F(FormLibrary, FormClientAreaIsTheLayoutSize) {
  form->SetBorderStyle(bsToolWindow);
  auto* button = Make<TButton>(form, {51, 102, 75, 25}, "Start", 0);
  form->Show();
  EXPECT_EQ(form->ClientWidget()->size(), QSize(300, 200));
  EXPECT_EQ(button->Widget()->geometry(), QRect(51, 102, 75, 25));
  // A tool window's frame is a normal window asking for a close box only.
  EXPECT_EQ(form->Widget()->windowType(), Qt::Window);
  EXPECT_TRUE(form->Widget()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(form->Widget()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(form->Widget()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

TEST_F(FormLibrary, LabelIsAtLeastTheLayoutSizeAndAsLargeAsItsCaptionNeeds) {
  auto* label = Make<TLabel>(form, {8, 48, 18, 13}, "ud2");
  // The expected geometry keeps the layout position, with width and height each the larger of the
  // layout size (18 by 13) and the label's own size hint.
  const auto expected = [&] {
    const QSize hint = static_cast<QLabel*>(label->Widget())->sizeHint();
    return QRect(8, 48, std::max(18, hint.width()), std::max(13, hint.height()));
  };
  for (const char* caption :
       {"", "i", "Downloaded: 1KB | 20 MB", "Downloaded: 20480KB | 20 MB", "two\nlines", "x"}) {
    SCOPED_TRACE(caption);
    label->SetCaption(caption);
    EXPECT_EQ(label->Widget()->geometry(), expected());
  }
  label->Font()->SetHeight(24);  // the measure follows the font
  label->SetCaption("Downloaded: 20480KB | 20 MB");
  EXPECT_EQ(label->Widget()->geometry(), expected());
  EXPECT_GT(label->Widget()->height(), 13);
  label->SetCaption("i");  // shrinks back, but never below the layout size
  EXPECT_EQ(label->Widget()->geometry(), expected());
  EXPECT_EQ(label->Widget()->width(), 18);
}

// StrToInt throws, so "after" is never recorded. The library catches the exception and shows an
// error box with the application title and MB_OK | MB_ICONERROR. A real mouse click and Click()
// take the same path, and the program goes on, which gives two boxes.
TEST_F(FormLibrary, ExceptionInAHandlerBecomesTheErrorBoxAndTheProgramGoesOn) {
  auto* button = Make<TButton>(form, {0, 0, 75, 25}, "Go", 0);
  std::vector<std::string> steps;
  button->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, button);
    steps.push_back("before");
    StrToInt("abc");
    steps.push_back("after");
  };
  form->Show();
  QTest::mouseClick(button->Widget(), Qt::LeftButton);
  button->Click();
  EXPECT_EQ(steps, (std::vector<std::string>{"before", "before"}));
  const auto& boxes = platform::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "'abc' is not a valid integer value");
  EXPECT_EQ(boxes[0].caption, "Title");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
}

TEST_F(FormLibrary, CheckBoxClickRunsOnlyForTheUser) {
  auto* box = Make<TCheckBox>(form, {0, 0, 97, 17}, "aktivieren");
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  // Setting the check from code does not run OnClick.
  box->SetChecked(true);
  EXPECT_EQ(clicks, 0);
  form->Show();
  // The user's click toggles the box back off and runs OnClick once.
  QTest::mouseClick(box->Widget(), Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormLibrary, RadioButtonsOfOneParentAreExclusive) {
  auto* group = Make<TGroupBox>(form, {0, 0, 200, 100});
  auto* first = Make<TRadioButton>(group, {8, 16, 113, 17}, "one");
  auto* second = Make<TRadioButton>(group, {8, 40, 113, 17}, "two");
  // Radio buttons under one group: checking the second unchecks the first. Unchecking the second
  // then leaves neither checked.
  first->SetChecked(true);
  second->SetChecked(true);
  EXPECT_FALSE(first->Checked());
  second->SetChecked(false);
  EXPECT_FALSE(second->Checked());
}

TEST_F(FormLibrary, MemoLinesAreTheWrappedLinesAsShown) {
  auto* memo = Make<TMemo>(form, {0, 0, 161, 49});
  memo->SetText("Guten Morgen, es ist Zeit aufzustehen und den Tag zu beginnen\nzwei");
  // Lines gives the lines as wrapped in the 161-pixel width, so the first paragraph becomes at
  // least two lines before "zwei".
  const auto lines = memo->Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front().rfind("Guten Morgen", 0), 0u);
  EXPECT_EQ(lines.back(), "zwei");
  std::string joined;
  // Joining all lines but the last with one space gives the paragraph back, with a trailing space.
  // Breaks therefore fall at spaces, and those spaces are dropped from the lines.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    joined += lines[i] + " ";
  EXPECT_EQ(joined, "Guten Morgen, es ist Zeit aufzustehen und den Tag zu beginnen ");
  memo->SetText("");
  // Empty text has no lines at all, not one empty line.
  EXPECT_TRUE(memo->Lines().empty());
}

TEST_F(FormLibrary, MemoSetLineFillsMissingLines) {
  auto* memo = Make<TMemo>(form, {0, 0, 161, 49});
  // Each SetLine here names the index just past the last line and adds it. Setting an existing
  // index later replaces only that line.
  memo->SetLine(0, "Aufwachen!!");
  memo->SetLine(1, "");
  memo->SetLine(2, "drei");
  EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"Aufwachen!!", "", "drei"}));
  memo->SetLine(1, "zwei");
  EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"Aufwachen!!", "zwei", "drei"}));
}

TEST_F(FormLibrary, MemoMaxLengthHoldsForTyping) {
  auto* memo = Make<TMemo>(form, {0, 0, 161, 49});
  memo->SetMaxLength(10);
  form->Show();
  auto* edit = static_cast<QPlainTextEdit*>(memo->Widget());
  // Sixteen characters are typed; only the first ten are kept.
  QTest::keyClicks(edit, "abcdefghijklmnop");
  EXPECT_EQ(memo->Text(), "abcdefghij");
}

// Pasting or typing that would make more shown lines than allowed is cut where it would.
TEST_F(FormLibrary, MemoMaxLinesHoldsForTypingAndPasting) {
  auto* memo = Make<TMemo>(form, {0, 0, 161, 49});
  memo->SetMaxLines(2);
  form->Show();
  auto* edit = static_cast<QPlainTextEdit*>(memo->Widget());
  // The pasted third line would exceed two lines, so it is dropped.
  edit->insertPlainText(QStringLiteral("eins\nzwei\ndrei"));
  EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"eins", "zwei"}));
  // Return would open a third line and is ignored, so "!" lands at the end of the second line.
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClicks(edit, "!");
  EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"eins", "zwei!"}));
  // What the program sets is not limited.
  memo->SetText("a\nb\nc");
  EXPECT_EQ(memo->Lines().size(), 3u);
}

// A window is at least as wide as its title needs, its client area in the middle.
TEST_F(FormLibrary, FormIsWideEnoughForItsTitle) {
  form->SetClientSize(60, 40);
  form->SetCaption("Ein recht langer Fenstertitel");
  form->Show();
  // The width the title needs is well above the 60-pixel client width, so the widening is actually
  // exercised.
  const int needed = platform::TitleBarWidth(form->Widget()->windowTitle());
  EXPECT_GT(needed, 60);
  EXPECT_EQ(form->Widget()->width(), needed);
  EXPECT_EQ(form->ClientWidget()->size(), QSize(60, 40));
  // The client area is centred in the wider frame. If the title needs 200, it starts at (200 - 60)
  // / 2 = 70.
  EXPECT_EQ(form->ClientWidget()->x(), (needed - 60) / 2);
}

// On a screen smaller than the window the window fits the screen, opens with its top left on
// it, and its client area scrolls; a window that fits again has no scroll bars.
TEST_F(FormLibrary, FormLargerThanTheScreenScrolls) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  form->SetPosition(poScreenCenter);
  // The client area is 200 wider and 300 higher than the available screen area, which forces
  // scrolling.
  form->SetClientSize(area.width() + 200, area.height() + 300);
  // The button sits near the client area's far corner, beyond the screen.
  auto* button = Make<TButton>(form, {area.width() + 100, area.height() + 250, 75, 25}, "Ende", 0);
  form->Show();
  QWidget* frame = form->Widget();
  EXPECT_LE(frame->width(), area.width());
  EXPECT_LE(frame->height(), area.height());
  EXPECT_GE(frame->x(), area.left());
  EXPECT_GE(frame->y(), area.top());
  auto* scroller = frame->findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->widget(), form->ClientWidget());
  // The far corner can be scrolled to.
  scroller->ensureWidgetVisible(button->Widget());
  EXPECT_TRUE(scroller->viewport()->rect().contains(
      button->Widget()->mapTo(scroller->viewport(), QPoint(0, 0))));
  // Once the client area fits again, the scroll area is gone and the client keeps the size set.
  form->SetClientSize(300, 200);
  EXPECT_EQ(frame->findChild<QScrollArea*>(), nullptr);
  EXPECT_EQ(form->ClientWidget()->size(), QSize(300, 200));
}

// A colour stays where it stands out; where it does not it becomes one that does, of its hue.
TEST(ReadableOn, KeepsStandingOutColoursAndLightensOrDarkensTheOthers) {
  const QColor maroon(0x80, 0, 0);
  const QColor light(0xef, 0xef, 0xef);
  const QColor dark(0x35, 0x35, 0x35);
  // Maroon on light grey and black on white already stand out, so they come back unchanged.
  EXPECT_EQ(platform::ReadableOn(maroon, light), maroon);
  EXPECT_EQ(platform::ReadableOn(Qt::black, Qt::white), QColor(Qt::black));
  for (const auto& [color, background] :
       std::vector<std::pair<QColor, QColor>>{{maroon, dark},
                                              {QColor(Qt::black), dark},
                                              {QColor(0x80, 0x80, 0x80), light},
                                              {QColor(0x80, 0x80, 0x80), dark},
                                              {QColor(Qt::white), light}}) {
    const QColor readable = platform::ReadableOn(color, background);
    // The sRGB relative luminance of a colour. The check below requires a contrast ratio of at
    // least 4.5 between the result and the background.
    const auto luminance = [](const QColor& c) {
      const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
             0.0722 * channel(c.blueF());
    };
    const double a = luminance(readable);
    const double b = luminance(background);
    EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5)
        << color.name().toStdString() << " on " << background.name().toStdString();
  }
  // Maroon on a dark window stays a red.
  EXPECT_EQ(platform::ReadableOn(maroon, dark).hue(), maroon.hue());
}

TEST_F(FormLibrary, ComboBoxItemsAreReplacedInPlaceKeepingTheText) {
  auto* box = Make<TComboBox>(form, {0, 0, 161, 21});
  box->SetItems({"Deutsch", "Englisch"});
  box->SetText("Deutsch");
  // SetItem renames items in place and leaves the edit text as it was.
  box->SetItem(0, "German");
  box->SetItem(1, "English");
  EXPECT_EQ(box->Items(), (std::vector<std::string>{"German", "English"}));
  EXPECT_EQ(box->Text(), "Deutsch");
  // The text need not be one of the items.
  box->SetText("Klingonisch");
  EXPECT_EQ(box->Text(), "Klingonisch");
}

TEST_F(FormLibrary, ProgressBarStoresTheNearerBound) {
  auto* bar = Make<TProgressBar>(form, {1, 3, 25, 310});
  bar->SetOrientation(pbVertical);
  bar->SetRange(0, 100);
  // Positions outside 0 to 100 are stored as the nearer bound: 150 becomes 100 and -4 becomes 0.
  bar->SetPosition(150);
  EXPECT_EQ(bar->Position(), 100);
  bar->SetPosition(-4);
  EXPECT_EQ(bar->Position(), 0);
}

TEST_F(FormLibrary, MenuItemsRunTheirHandlers) {
  auto* popup = form->Create<TPopupMenu>();
  auto* item = MakeItem(popup, "Exit");
  TObject* seen = nullptr;
  item->OnClick = [&](TObject* sender) { seen = sender; };
  // Click runs the handler with the item as sender without showing the menu. Only Popup makes it
  // showing.
  item->Click();
  EXPECT_EQ(seen, item);
  EXPECT_FALSE(popup->Showing());
  popup->Popup(10, 10);
  EXPECT_TRUE(popup->Showing());
}

TEST_F(FormLibrary, ClosingTheMainFormEndsTheProgramAndOthersOnlyHide) {
  TForm* other = nullptr;
  Application->CreateForm(other);
  other->Show();
  // Closing a form other than the main one only hides it, and the program keeps running.
  other->Widget()->close();
  EXPECT_FALSE(other->Visible());
  EXPECT_FALSE(Application->Terminated());
  form->Show();
  form->Widget()->close();
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(FormLibrary, ApplicationWindowIsVisibleWhileAFormIs) {
  // The application window is visible only while a form is, but ShowWindow can still hide it on
  // its own while the form stays shown.
  EXPECT_FALSE(IsWindowVisible(Application->Handle()));
  form->Show();
  EXPECT_TRUE(IsWindowVisible(Application->Handle()));
  ShowWindow(Application->Handle(), SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(Application->Handle()));
  ShowWindow(Application->Handle(), SW_RESTORE);
  form->Hide();
  EXPECT_FALSE(IsWindowVisible(Application->Handle()));
}

TEST_F(FormLibrary, PostedMessagesArriveThroughTheEventLoop) {
  std::vector<UINT> received;
  const HWND wnd = AllocateHWnd([&](TMessage& message) {
    received.push_back(message.Msg);
    message.Result = 7;
  });
  // SendMessageA runs the handler at once and returns the Result it set. A posted message waits
  // until the event loop runs.
  EXPECT_EQ(SendMessageA(wnd, 0x11, 0, 0), 7);
  PostMessageA(wnd, 0x401, 0, 0);
  EXPECT_EQ(received.size(), 1u);
  platform::testing::ProcessEvents();
  EXPECT_EQ(received, (std::vector<UINT>{0x11, 0x401}));
  DeallocateHWnd(wnd);
  // After DeallocateHWnd the window is gone, so posting to it fails.
  EXPECT_FALSE(PostMessageA(wnd, 0x401, 0, 0));
}

// The system calls run these handlers themselves, beneath the form library's events.
TEST_F(FormLibrary, ExceptionInAWindowOrDesktopHandlerBecomesTheErrorBox) {
  std::vector<std::string> steps;
  const HWND wnd = AllocateHWnd([&](TMessage& message) {
    steps.push_back("message " + IntToStr(message.Msg));
    message.Result = 7;
    StrToInt("window");
  });
  // The handler sets Result before it throws, and the send still returns 7.
  EXPECT_EQ(SendMessageA(wnd, 0x11, 0, 0), 7);
  PostMessageA(wnd, 0x401, 0, 0);
  platform::testing::ProcessEvents();
  WatchNotificationArea([&] {
    steps.push_back("tray");
    StrToInt("tray");
  });
  platform::testing::SetNotificationAreaAvailable(false);
  WatchNotificationArea(nullptr);
  DeallocateHWnd(wnd);

  // 0x11 and 0x401 are 17 and 1025 in decimal, so both the sent and the posted message reached the
  // handler once.
  EXPECT_EQ(steps, (std::vector<std::string>{"message 17", "message 1025", "tray"}));
  std::vector<std::string> shown;
  for (const auto& box : platform::testing::MessageBoxes()) {
    EXPECT_EQ(box.caption, "Title");
    EXPECT_EQ(box.flags, MB_OK | MB_ICONERROR);
    shown.push_back(box.text);
  }
  // Each handler's exception became its own error box, two from the window and one from the tray
  // handler.
  EXPECT_EQ(shown, (std::vector<std::string>{"'window' is not a valid integer value",
                                             "'window' is not a valid integer value",
                                             "'tray' is not a valid integer value"}));
}

TEST_F(FormLibrary, PlacesBeyondWhatTheWindowSystemHoldsAreCutForTheWidget) {
  auto* label = Make<TLabel>(form, {0, 0, 0, 0}, "Title");
  auto* button = Make<TButton>(form, {0, 0, 10, 10}, "OK");
  // The layout keeps the values given, while the widget gets them cut to the 16-bit range -32768
  // to 32767, and a negative width becomes 0.
  label->SetLeft(2147483647);
  button->SetBounds(-2147483647 - 1, 99999, -5, 2147483647);
  EXPECT_EQ(label->Left(), 2147483647);
  EXPECT_EQ(label->Widget()->x(), 32767);
  EXPECT_EQ(button->Width(), -5);
  EXPECT_EQ(button->Widget()->geometry(), QRect(-32768, 32767, 0, 32767));
}

// What a countdown shows every second: each text whole in its field, each value in its spin edit.
TEST_F(FormLibrary, CountdownFieldsShowTheirTextAndSpinEditsTheirValue) {
  auto* group = Make<TGroupBox>(form, {10, 10, 130, 80});
  auto* label = Make<TLabel>(group, {5, 8, 45, 36}, " 00");
  label->Font()->Set("Arial", 32);
  auto* spin = MakeSpin(group, {60, 50, 41, 21}, 0, 59, 0, 0);
  form->Show();
  auto* shown = static_cast<QLabel*>(label->Widget());
  std::vector<std::string> captions;
  for (int value = 0; value <= 59; ++value)
    captions.push_back(value < 10 ? " 0" + std::to_string(value) : " " + std::to_string(value));
  for (const char* caption : {"000 :", "365 :", " 23 :"})
    captions.push_back(caption);
  for (std::size_t i = 0; i < captions.size(); ++i) {
    SCOPED_TRACE(captions[i]);
    label->SetCaption(captions[i]);
    EXPECT_EQ(shown->text().toStdString(), captions[i]);
    // The label is at least as wide as its text's advance, so no caption is clipped.
    EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text()));
    // The spin values cycle 0 to 59, then 0, 1 and 2 for the three extra captions.
    const int value = static_cast<int>(i % 60);
    spin->SetValue(value);
    EXPECT_EQ(spin->Widget()->findChild<QLineEdit*>()->text().toInt(), value);
  }
}

// The countdown's fields repaint alone: an opaque label and a spin edit's editor fill their own
// background, and look just as they would with what lies behind them showing through, on the
// default palette and on a dark one.
TEST_F(FormLibrary, OpaqueFieldsLookAsTransparentOnes) {
  auto* group = Make<TGroupBox>(form, {10, 10, 130, 80});
  auto* label = Make<TLabel>(group, {5, 8, 72, 36}, "000 :");
  label->Font()->Set("Arial", 32);
  auto* spin = MakeSpin(group, {60, 48, 41, 26}, 0, 59, 0, 0);
  QLineEdit* editor = spin->Widget()->findChild<QLineEdit*>();
  form->Show();
  // Grabbing the group renders it together with the label and the spin edit.
  const auto shown = [group] { return group->Widget()->grab().toImage(); };
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  const QPalette palettes[] = {form->Widget()->palette(), dark};
  // First the reference images are taken, with the label transparent and the editor not filling
  // its background, once per palette.
  label->SetTransparent(true);
  editor->setAutoFillBackground(false);
  std::vector<QImage> transparent;
  for (const QPalette& palette : palettes) {
    form->Widget()->setPalette(palette);
    transparent.push_back(shown());
  }
  label->SetTransparent(false);
  editor->setAutoFillBackground(true);
  for (std::size_t i = 0; i < std::size(palettes); ++i) {
    form->Widget()->setPalette(palettes[i]);
    // With both fields filling their own background, each image must equal its reference pixel for
    // pixel.
    EXPECT_TRUE(shown() == transparent[i])
        << "Window " << palettes[i].color(QPalette::Window).name().toStdString();
  }
}

TEST_F(FormLibrary, ImageIsReadWhenFirstShown) {
  auto* image = Make<TImage>(form, {10, 10, 48, 48});
  // Loading only records the picture; it is read when the image is first shown, so the pixmap is
  // still empty here.
  image->LoadFromFile(":/zumbel/zumbel-48.png");
  auto* label = static_cast<QLabel*>(image->Widget());
  EXPECT_TRUE(label->pixmap().isNull());
  form->Show();
  EXPECT_EQ(label->pixmap().size(), QSize(48, 48));
  // Once shown, a new picture is read at once.
  image->LoadFromFile(":/zumbel/zumbel-16.png");
  EXPECT_EQ(label->pixmap().size(), QSize(16, 16));
}

}  // namespace
