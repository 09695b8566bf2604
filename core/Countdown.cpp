// Arming and disarming the alarm, the one-second tick and the ringing sequence. The remaining
// span lives in the four countdown fields se0 (days) to se3 (seconds) and nowhere else.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "settings/Unit3.h"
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

// Seconds since the epoch of a local wall-clock time; out-of-range days (day 0) roll over into
// the month before, and the daylight-saving offset of that moment is taken into account.
long long LocalSeconds(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm moment{};
  moment.tm_year = year - 1900;
  moment.tm_mon = month - 1;
  moment.tm_mday = day;
  moment.tm_hour = hour;
  moment.tm_min = minute;
  moment.tm_sec = second;
  moment.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&moment));
}

// The local wall clock in milliseconds since the epoch.
long long WallMilliseconds() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalSeconds(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond) * 1000 +
         now.wMilliseconds;
}

long long BootMilliseconds() {
  return static_cast<long long>(GetTickCount64());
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
  // Without a stored password there is nothing to check, so nothing is locked.
  if (Form3->CPw->Checked() && !PasswordDigest.empty()) SetInputsLocked(true);
  if (CntDwn->Checked() && se0->Value() + se1->Value() + se2->Value() + se3->Value() > 0) {
    countdown();
  }
  if (Datum->Checked()) StartAtMoment();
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
  const int hour = Stunde->Value() + (monthFirst && afternoon_ ? 12 : 0);
  const int minute = Minute->Value();

  SYSTEMTIME now{};
  GetLocalTime(&now);
  if (!IsValidDate(month, day, now.wYear)) {
    ShowInputError(TextBadDate);
    return;
  }
  LocalTimeSnapshot = now;
  if (month < now.wMonth) {
    ShowInputError(TextPastMoment);
    return;
  }
  // The clock's seconds are dropped: the alarm rings within the minute after the chosen one begins.
  const long long span = LocalSeconds(now.wYear, month, day, hour, minute) -
                         LocalSeconds(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
  if (span <= 0) {
    ShowInputError(TextPastMoment);
    return;
  }
  se0->SetValue(static_cast<int>(span / 86400));
  se1->SetValue(static_cast<int>(span % 86400 / 3600));
  se2->SetValue(static_cast<int>(span % 3600 / 60));
  se3->SetValue(static_cast<int>(span % 60));
  countdown();
  // The alarm rings when the chosen minute begins on the wall clock, whatever the ticks do.
  if (Timer1->Enabled()) {
    deadline_ = {Deadline::kWall, LocalSeconds(now.wYear, month, day, hour, minute) * 1000};
  }
}

void TForm1::countdown() {
  const int span = FieldsSpan();
  RemainingSeconds = span;
  ProgressStep = span / 200.0;
  ShowFields();
  countedSpan_ = span;
  if (Timer1->Enabled()) {
    Timer1->SetEnabled(false);
    Start->SetCaption(TextStart);
    deadline_ = {};
  } else {
    Timer1->SetEnabled(true);
    Start->SetCaption(TextPause);
    // The span counts on the clock that goes on while the machine sleeps. The ringing tick comes
    // one interval after the tick that shows the last second gone.
    deadline_ = {Deadline::kBoot, BootMilliseconds() + (span + 1) * 1000LL};
  }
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

void TForm1::ShowSpan(long long seconds) {
  se0->SetValue(static_cast<int>(seconds / 86400));
  se1->SetValue(static_cast<int>(seconds % 86400 / 3600));
  se2->SetValue(static_cast<int>(seconds % 3600 / 60));
  se3->SetValue(static_cast<int>(seconds % 60));
  ShowFields();
}

long long TForm1::MillisecondsToRing() const {
  switch (deadline_.clock) {
    case Deadline::kBoot:
      return deadline_.ringAt - BootMilliseconds();
    case Deadline::kWall:
      return deadline_.ringAt - WallMilliseconds();
    case Deadline::kNone:
      break;
  }
  return std::numeric_limits<long long>::max();
}

void TForm1::StopClick(TObject* /*Sender*/) {
  // A locked alarm stays behind the password even when the protection switch was reloaded off.
  if (Locked() || (Form3->CPw->Checked() && !PasswordDigest.empty())) {
    Form5->Show();
  } else {
    SCntDwn();
  }
  MediaPlayer1->Close();
}

void TForm1::SCntDwn() {
  Timer1->SetEnabled(false);
  for (TSpinEdit* field : {se0, se1, se2, se3})
    field->SetValue(0);
  Start->SetEnabled(true);
  Start->SetCaption(TextStart);
  Year->SetValue(LocalTimeSnapshot.wYear);
  TimeF();
  Minute->SetValue(LocalTimeSnapshot.wMinute);
  Tage->SetCaption("000 :");
  HOU->SetCaption(" 00 :");
  MIN->SetCaption(" 00 :");
  SEC->SetCaption(" 00");
  pbl->SetPosition(100);
  pbr->SetPosition(100);
}

bool TForm1::Locked() const {
  // Only arming with protection disables the timer settings, and only the password enables them.
  return !Teinst->Enabled();
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  // A span typed into the fields while counting counts from now.
  const int typed = FieldsSpan();
  if (typed != countedSpan_)
    deadline_ = {Deadline::kBoot, BootMilliseconds() + (typed + 1) * 1000LL};
  const int days = se0->Value();
  const int hours = se1->Value();
  const int minutes = se2->Value();
  const int seconds = se3->Value();
  if (days == 0 && hours == 0 && minutes == 0 && seconds == 0) {
    Ring();
    return;
  }
  // Due already: the machine slept past the moment, or the clock was set past it.
  if (MillisecondsToRing() <= 0) {
    ShowSpan(0);
    Ring();
    return;
  }
  if (!TakeOneSecond(days, hours, minutes, seconds)) return;
  KeepToTheDeadline();
  TrayIcon1->SetHint(IntToStr(se0->Value()) + " :" + HOU->Caption() + MIN->Caption() +
                     SEC->Caption());
  ShowProgress();
}

// Ticks that come late or not at all (a busy window, a suspend) must not make the alarm late. The
// clock only ever shortens the count: where the deadline leaves less time than the fields hold,
// they jump to the time really left, in whole seconds rounded up.
void TForm1::KeepToTheDeadline() {
  // The fields show nothing left one interval before the ringing tick.
  const long long showing = MillisecondsToRing() - 1000;
  const long long left = showing <= 0 ? 0 : (showing + 999) / 1000;
  countedSpan_ = FieldsSpan();
  if (left < countedSpan_) {
    ShowSpan(left);
    countedSpan_ = static_cast<int>(left);
  }
  // The next tick comes when the next second is really gone, so that late ticks do not bunch up
  // (each takes a second off) and the ringing tick comes at the deadline. Where the count stands
  // far from the clock (a clock standing still, or set back), the ticks keep their interval.
  const long long next = showing - (countedSpan_ - 1) * 1000LL;
  Timer1->SetNextTick(next < 0 ? 0 : next <= 1500 ? static_cast<unsigned>(next) : 1000);
}

bool TForm1::TakeOneSecond(int days, int hours, int minutes, int seconds) {
  if (seconds > 0) {
    se3->SetValue(seconds - 1);
    SEC->SetCaption(SecondsText(seconds - 1));
  } else if (minutes > 0) {
    se3->SetValue(59);
    se2->SetValue(minutes - 1);
    MIN->SetCaption(UnitText(minutes - 1));
    SEC->SetCaption(SecondsText(59));
  } else if (hours > 0) {
    se2->SetValue(59);
    se3->SetValue(59);
    se1->SetValue(hours - 1);
    HOU->SetCaption(UnitText(hours - 1));
    MIN->SetCaption(UnitText(59));
    SEC->SetCaption(SecondsText(59));
  } else if (days > 0) {
    // Hours restart at 23 on a day borrow, though the hours field allows 24.
    se0->SetValue(days - 1);
    se1->SetValue(23);
    se2->SetValue(59);
    se3->SetValue(59);
    Tage->SetCaption(DaysText(days - 1));
    HOU->SetCaption(UnitText(23));
    MIN->SetCaption(UnitText(59));
    SEC->SetCaption(SecondsText(59));
  } else {
    return false;
  }
  return true;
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

void TForm1::Ring() {
  Timer1->SetEnabled(false);
  Start->SetEnabled(false);
  const auto lines = Form3->msg->Lines();
  const auto line = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  if (Form3->CMsg->Checked()) {
    Form4->Show();
    Form4->msg1->SetCaption(line(0));
    Form4->msg2->SetCaption(line(1));
    Form4->msg3->SetCaption(line(2));
  }
  CallAttention(Form3->CMsg->Checked() ? JoinLines({line(0), line(1), line(2)}) : "");
  const std::string soundFailure = Form3->Sound->Checked() ? RingSound() : "";
  TrayIcon1->SetHint(Caption());
  Timer1->SetEnabled(false);
  Start->SetEnabled(true);
  Start->SetCaption(TextStart);
  pbl->SetPosition(100);
  pbr->SetPosition(100);
  // Reported only now: the modal box must not hold up the sound.
  if (!soundFailure.empty()) Application->ShowException(soundFailure);
}

// Plays the alarm as often as the count says. A sound that cannot be played gives way to the
// built-in alert.wav, and that to the desktop's bell, so an alarm is never silent. Returns the
// message of the chosen sound's failure, empty when it played.
std::string TForm1::RingSound() {
  const int repeats = StrToInt(Form3->SCnt->Text());
  enum { kChosen, kBuiltIn, kBell } sound = kChosen;
  std::string failure;
  for (int i = 0; i < repeats; ++i) {
    if (sound == kChosen) {
      try {
        Form3->TestClick(Form3->Test);
      } catch (const std::exception& error) {
        failure = error.what();
        sound = kBuiltIn;
      }
    }
    if (sound == kBuiltIn) {
      try {
        MediaPlayer1->SetFileName(AppDir + "/alert.wav");
        MediaPlayer1->Open();
        MediaPlayer1->Play();
      } catch (const std::exception&) {
        sound = kBell;
      }
    }
    if (sound == kBell) MessageBeep(MB_OK);
    Sleep(500);
    TrayIcon1->SetHint("ALARM!");
  }
  return failure;
}

// Besides the sound: a desktop notification with the wake message (or "ALARM!"), whose click
// brings the window back as the tray icon does, and the window marked as demanding attention.
void TForm1::CallAttention(const std::string& message) {
  ShowDesktopNotification(Application->Title(), message.empty() ? "ALARM!" : message, [] {
    platform::Dispatch([] {
      if (Form1) Form1->TrayIcon1Click(Form1->TrayIcon1);
    });
  });
  Alert();
}
