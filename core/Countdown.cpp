// Arming and disarming the alarm, the one-second tick and the ringing sequence. The remaining
// span lives in the four countdown fields se0 (days) to se3 (seconds) and nowhere else.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "settings/SettingsFile.h"
#include "settings/Unit3.h"
#include "wake/Password.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

std::string DaysText(int n) {
  const std::string padding = n < 10 ? "00" : n < 100 ? "0" : "";
  return padding + IntToStr(n) + " :";
}

// Hours and minutes.
std::string UnitText(int n) {
  const std::string padding = n < 10 ? " 0" : " ";
  return padding + IntToStr(n) + " :";
}

std::string SecondsText(int n) {
  const std::string padding = n < 10 ? " 0" : " ";
  return padding + IntToStr(n);
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The calendar date exists in the given year; day 0 stands for the last day of the month before.
bool IsValidDate(int month, int day, int year) {
  return month >= 1 && month <= 12 && day <= DaysInMonth(month, year);
}

// The non-empty lines, one below the other.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!joined.empty()) joined += '\n';
    joined += line;
  }
  return joined;
}

void ShowInputError(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), TextInputError.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void TForm1::StartClick(TObject* /*Sender*/) {
  // A Start command, from the button or the tray menu, does nothing while Start is locked.
  if (!Start->Enabled()) return;
  const bool wasCounting = Timer1->Enabled();
  if (CntDwn->Checked() && FieldsSpan() > 0) countdown();
  if (Datum->Checked()) StartAtMoment();
  // The lock holds the alarm this Start armed; a Start that arms nothing locks nothing.
  if (!wasCounting && Timer1->Enabled() && ProtectedByPassword()) SetInputsLocked(true);
  KeepAlarm();
}

bool TForm1::ProtectedByPassword() const {
  // Without a password there is nothing to check, so nothing is locked.
  return Form3->CPw->Checked() && PasswordSet();
}

std::vector<TControl*> TForm1::LockedInputs() const {
  return {Start, CntDwn, Datum,  Teinst, se0,        se1,        se2,        se3,
          Day,   Mont,   Stunde, Minute, Form3->TS1, Form3->TS2, Form3->TS3, Form3->TS4};
}

void TForm1::SetInputsLocked(bool locked) {
  for (TControl* input : LockedInputs())
    input->SetEnabled(!locked);
}

void TForm1::StartAtMoment() {
  const bool monthFirst = TimeFormat == 1;
  const int month = monthFirst ? Day->Value() : Mont->Value();
  const int day = monthFirst ? Mont->Value() : Day->Value();
  // The 12-hour layout shows noon and midnight as 12.
  const int hour = monthFirst ? Stunde->Value() % 12 + (afternoon_ ? 12 : 0) : Stunde->Value();
  const int minute = Minute->Value();

  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::int64_t realNow = GetRealTimeMilliseconds();
  // A month before the current one comes next year, as January does on 31 December.
  const int year = month >= 1 && month < now.wMonth ? now.wYear + 1 : now.wYear;
  if (!IsValidDate(month, day, year)) {
    ShowInputError(TextBadDate);
    return;
  }
  LocalTimeSnapshot = now;
  // One instant, computed once: changes of the wall clock, of daylight saving time or of the
  // time zone after this leave it where it is, and the alarm rings when the clock reaches it.
  const std::int64_t ringAt = LocalMinuteInstant(year, month, day, hour, minute, realNow);
  if (ringAt <= realNow) {
    ShowInputError(TextPastMoment);
    return;
  }
  // The fields count whole minutes from the start of the current one; the first tick shows the
  // seconds really left.
  const std::int64_t minuteBegan = realNow - now.wSecond * 1000 - now.wMilliseconds;
  const std::int64_t span = (ringAt - minuteBegan) / 1000;
  se0->SetValue(static_cast<int>(span / 86400));
  se1->SetValue(static_cast<int>(span % 86400 / 3600));
  se2->SetValue(static_cast<int>(span % 3600 / 60));
  se3->SetValue(static_cast<int>(span % 60));
  Year->SetValue(year);
  countdown();
  if (Timer1->Enabled()) deadline_ = AlarmDeadline::Moment(ringAt);
}

void TForm1::countdown() {
  const int span = FieldsSpan();
  RemainingSeconds = span;
  ProgressStep = span / 200.0;
  ShowFields();
  countedSpan_ = span;
  if (Timer1->Enabled()) {
    Timer1->SetEnabled(false);
    SetStartCaption(TextStart);
    deadline_ = {};
    paused_ = true;
  } else {
    Timer1->SetEnabled(true);
    paused_ = false;
    SetStartCaption(TextPause);
    // The display shows nothing left for the last second: the alarm rings one second after it
    // has counted the span down.
    deadline_ = AlarmDeadline::Span((span + 1) * 1000LL);
  }
}

// The tray menu's Start reads as the button does.
void TForm1::SetStartCaption(const std::string& caption) {
  Start->SetCaption(caption);
  Start1->SetCaption(caption);
}

int TForm1::FieldsSpan() const {
  return se0->Value() * 86400 + se1->Value() * 3600 + se2->Value() * 60 + se3->Value();
}

void TForm1::ShowFields() {
  Tage->SetCaption(DaysText(se0->Value()));
  HOU->SetCaption(UnitText(se1->Value()));
  MIN->SetCaption(UnitText(se2->Value()));
  SEC->SetCaption(SecondsText(se3->Value()));
}

// Writes the time left into the fields, and the display labels of those that change: a second
// gone rewrites the seconds only, a minute gone the minutes and the seconds.
void TForm1::ShowTimeLeft(std::int64_t seconds) {
  const auto show = [](TSpinEdit* field, TLabel* label, std::int64_t value, auto text) {
    if (field->Value() == value) return;
    field->SetValue(static_cast<int>(value));
    label->SetCaption(text(field->Value()));
  };
  show(se0, Tage, seconds / 86400, DaysText);
  show(se1, HOU, seconds % 86400 / 3600, UnitText);
  show(se2, MIN, seconds % 3600 / 60, UnitText);
  show(se3, SEC, seconds % 60, SecondsText);
  countedSpan_ = FieldsSpan();
}

void TForm1::StopClick(TObject* /*Sender*/) {
  SilenceAlarm();
  // A locked alarm stays behind the password even when the protection switch was reloaded off.
  if (Locked() || ProtectedByPassword()) {
    Form5->Ask(TForm5::ppStop);
  } else {
    SCntDwn();
  }
}

void TForm1::SCntDwn() {
  Timer1->SetEnabled(false);
  deadline_ = {};
  paused_ = false;
  for (TSpinEdit* field : {se0, se1, se2, se3})
    field->SetValue(0);
  Start->SetEnabled(true);
  SetStartCaption(TextStart);
  Year->SetValue(LocalTimeSnapshot.wYear);
  TimeF();
  Minute->SetValue(LocalTimeSnapshot.wMinute);
  Tage->SetCaption("000 :");
  HOU->SetCaption(" 00 :");
  MIN->SetCaption(" 00 :");
  SEC->SetCaption(" 00");
  pbl->SetPosition(100);
  pbr->SetPosition(100);
  KeepAlarm();
}

bool TForm1::Locked() const {
  // Only arming with protection disables the timer settings, and only the password enables them.
  return !Teinst->Enabled();
}

// The ticks follow the deadline, not the other way round: each shows the time really left, so
// ticks that come late or not at all (a busy window, a suspend) neither make the alarm late nor
// make it early, and the alarm rings at the first tick at or after its moment.
void TForm1::Timer1Timer(TObject* /*Sender*/) {
  // A span typed into the fields while counting counts from this tick, which takes its first
  // second; all fields 0 ring now.
  const int typed = FieldsSpan();
  if (typed != countedSpan_) {
    deadline_ = AlarmDeadline::Span(typed * 1000LL);
    KeepAlarm();
  }
  const std::int64_t left = deadline_.MillisecondsLeft();
  if (left <= 0) {
    ShowTimeLeft(0);
    Ring();
    return;
  }
  // The time left in whole seconds rounded up, and nothing in the last second before the alarm.
  const std::int64_t shown = left <= 1000 ? 0 : (left - 1000 + 999) / 1000;
  ShowTimeLeft(shown);
  TrayIcon1->SetHint(IntToStr(se0->Value()) + " :" + HOU->Caption() + MIN->Caption() +
                     SEC->Caption());
  ShowProgress();
  // The next tick comes when the display next changes, the last one when the alarm is due.
  Timer1->SetNextTick(static_cast<unsigned>(left - shown * 1000));
}

void TForm1::ShowProgress() {
  RemainingSeconds =
      se0->Value() * 86400.0 + se1->Value() * 3600.0 + se2->Value() * 60.0 + se3->Value();
  // 200 steps over the span; halves go to the even neighbour (the default rounding mode).
  const double steps = ProgressStep > 0 ? std::nearbyint(RemainingSeconds / ProgressStep) : 0;
  const int v = static_cast<int>(std::min(steps, 1e9));
  if (v > 99) {
    pbl->SetPosition(v - 100);
  } else {
    pbr->SetPosition(v);
    pbl->SetPosition(0);
  }
}

// The alarm: the wake message, the desktop notification and the sound, started as often as the
// count says, half a second apart. The repetitions come from RingTimer, so the windows answer
// all along and Stop or the wake message's OK end them.
void TForm1::Ring() {
  Timer1->SetEnabled(false);
  deadline_ = {};
  paused_ = false;
  // Rung, the alarm is gone: it does not come back with the next start.
  KeepAlarm();
  Start->SetEnabled(false);
  const auto lines = Form3->msg->Lines();
  const auto line = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  if (Form3->CMsg->Checked()) {
    Form4->Show();
    Form4->msg1->SetCaption(line(0));
    Form4->msg2->SetCaption(line(1));
    Form4->msg3->SetCaption(line(2));
  }
  Form4->ShowDueSince(dueSince_);
  const std::string message =
      Form3->CMsg->Checked() ? JoinLines({line(0), line(1), line(2)}) : std::string();
  CallAttention(JoinLines({message.empty() ? "ALARM!" : message, std::exchange(dueSince_, {})}));
  ringsLeft_ = Form3->Sound->Checked() ? RepeatCount(Form3->SCnt->Text()) : 0;
  ringingSound_ = kChosenSound;
  ringFailure_.clear();
  if (ringsLeft_ == 0) {
    EndRinging();
    return;
  }
  RingSound();
  RingTimer->SetEnabled(true);
}

void TForm1::RingTimerTimer(TObject* /*Sender*/) {
  TrayIcon1->SetHint("ALARM!");
  if (--ringsLeft_ > 0) {
    RingSound();
    return;
  }
  EndRinging();
}

// Starts the alarm sound once. A sound that cannot be played gives way to the built-in
// alert.wav, and that to the desktop's bell, for this and every later repetition, so an alarm is
// never silent.
void TForm1::RingSound() {
  if (ringingSound_ == kChosenSound) {
    try {
      Form3->TestClick(Form3->Test);
      return;
    } catch (const std::exception& error) {
      ringFailure_ = error.what();
      ringingSound_ = kBuiltInSound;
    }
  }
  if (ringingSound_ == kBuiltInSound) {
    try {
      MediaPlayer1->SetFileName(AppDir + "/alert.wav");
      MediaPlayer1->Open();
      MediaPlayer1->Play();
      return;
    } catch (const std::exception&) {
      ringingSound_ = kBell;
    }
  }
  MessageBeep(MB_OK);
}

void TForm1::EndRinging() {
  RingTimer->SetEnabled(false);
  ringsLeft_ = 0;
  TrayIcon1->SetHint(Caption());
  Start->SetEnabled(true);
  SetStartCaption(TextStart);
  pbl->SetPosition(100);
  pbr->SetPosition(100);
  // Why the chosen sound gave way is told only now, so the modal box holds up no sound.
  if (!ringFailure_.empty()) Application->ShowException(std::exchange(ringFailure_, {}));
}

void TForm1::SilenceAlarm() {
  MediaPlayer1->Close();
  if (RingTimer->Enabled()) EndRinging();
  CloseDesktopNotification(std::exchange(notification_, 0));
}

// Besides the sound: a desktop notification with the wake message (or "ALARM!"), whose click
// brings the window back as the tray icon does, and the window marked as demanding attention.
void TForm1::CallAttention(const std::string& message) {
  CloseDesktopNotification(notification_);
  // Its Stop button does what the Stop button does: behind the password, while locked, it brings
  // the window and the password window.
  const NotificationAction stop{"stop", Stop->Caption(), [] {
                                  platform::Dispatch([] {
                                    if (!Form1) return;
                                    if (Form1->Locked() || Form1->ProtectedByPassword())
                                      Form1->TrayIcon1Click(Form1->TrayIcon1);
                                    Form1->Stop->Click();
                                  });
                                }};
  notification_ =
      ShowDesktopNotification(Application->Title(), message.empty() ? "ALARM!" : message,
                              [] {
                                platform::Dispatch([] {
                                  if (Form1) Form1->TrayIcon1Click(Form1->TrayIcon1);
                                });
                              },
                              {stop});
  Alert();
}
