// The main window's countdown in a booted program: ticks, the four countdown fields and what the
// display and the tray hint show.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Unit1.h"
#include "tests/support/TempDir.h"
#include "wake/Unit5.h"

// The ways a user ends the program: Exit in the main menu, Exit in the tray menu, the close box.
inline const std::pair<const char*, std::function<void()>> kExitCommands[] = {
    {"exit_menu", [] { Form1->Exit1->Click(); }},
    {"tray_menu_exit", [] { Form1->Exit2->Click(); }},
    {"close_box", [] { Form1->Widget()->close(); }},
};

class Alarm : public BootedTest {
 protected:
  // The countdown's timer fires when its tick is due: the clocks move on by what it was last set
  // to wait, then the tick runs.
  void Tick() {
    platform::testing::AdvanceMilliseconds(NextTickDue());
    TickNow();
  }
  // The timer fires with the clocks where they stand; a tick that comes late or early is made by
  // moving the clocks first.
  void TickNow() { Form1->Timer1->OnTimer(Form1->Timer1); }
  // What the countdown's timer was last set to wait for its next tick.
  unsigned NextTickDue() const {
    const auto& asked = platform::testing::NextTicks();
    return asked.empty() ? Form1->Timer1->Interval() : asked.back();
  }
  // One step of the ringing: the next repetition of the sound, half a second after the last.
  void RingStep() {
    platform::testing::AdvanceMilliseconds(Form1->RingTimer->Interval());
    Form1->RingTimer->OnTimer(Form1->RingTimer);
  }
  // The ringing to its end (at most 99 repetitions).
  void RingOut() {
    for (int step = 0; step < 99 && Form1->RingTimer->Enabled(); ++step)
      RingStep();
  }
  void Span(int days, int hours, int minutes, int seconds) {
    Form1->se0->SetValue(days);
    Form1->se1->SetValue(hours);
    Form1->se2->SetValue(minutes);
    Form1->se3->SetValue(seconds);
  }
  std::vector<int> Fields() const {
    return {Form1->se0->Value(), Form1->se1->Value(), Form1->se2->Value(), Form1->se3->Value()};
  }
  std::string Display() const {
    return Form1->Tage->Caption() + Form1->HOU->Caption() + Form1->MIN->Caption() +
           Form1->SEC->Caption();
  }
  std::string LastTip() const { return platform::testing::NotifyIcons().back().data.szTip; }
  // Stop on a locked alarm asks for the password: a wrong one leaves the alarm locked, the right
  // one ends the lock and the countdown.
  void StopWithWrongThenRightPassword(const std::string& wrong, const std::string& right) {
    Form1->Stop->Click();
    ASSERT_TRUE(Form5->Visible());
    TypeInto(Form5->pw, wrong);
    Form5->OK->Click();
    EXPECT_TRUE(Form1->Locked());
    TypeInto(Form5->pw, right);
    Form5->OK->Click();
    EXPECT_FALSE(Form1->Locked());
    EXPECT_FALSE(Form1->Timer1->Enabled());
  }
};

class Calendar : public Alarm {
 protected:
  void Target(int month, int day, int hour, int minute) {
    Form1->Datum->Click();
    Form1->Mont->SetValue(month);
    Form1->Day->SetValue(day);
    Form1->Stunde->SetValue(hour);
    Form1->Minute->SetValue(minute);
  }
};
