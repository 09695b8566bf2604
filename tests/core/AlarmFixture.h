// The main window's countdown in a booted program: ticks, the four countdown fields and what the
// display and the tray hint show.
#pragma once

#include <string>
#include <vector>

#include "core/Unit1.h"
#include "tests/support/TempDir.h"

class Alarm : public BootedTest {
 protected:
  void Tick() { Form1->Timer1->OnTimer(Form1->Timer1); }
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
