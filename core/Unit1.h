// The main window: countdown display, Start and Stop, the timer settings, the progress bars,
// the update panel, the menus and the tray icon.
//
// TForm1's members are defined where their subject lives:
//   core/Unit1.cpp       the globals below, the layout (Create...), BindEvents, FormShow, TimeF,
//                        the calendar fields (DatumClick, amClick, Label4Click, StundeKeyPress)
//                        and the display's spoken name (NameDisplay)
//   core/Countdown.cpp   StartClick, countdown, StopClick, SCntDwn, Timer1Timer, the deadline
//                        (deadline_, an AlarmDeadline of core/Deadline.h), the lock
//                        (SetInputsLocked, Locked) and ringing (Ring, RingTimerTimer, SilenceAlarm)
//   core/Commands.cpp    the window, tray and menu commands (TrayClick ... About1Click), closing
//                        the window (FormCloseQuery) and whether Tray may hide the window
//                        (OfferTrayWhereItCanHide)
//   core/KeepAlarm.cpp   the armed alarm kept on disk and brought back (KeepAlarm, RestoreAlarm,
//                        ArmedAlarm), the autostart entry, the wake alarm and the sleep lock
//   lang/Language.cpp    Lang
//   sound/TrackInfo.cpp  DType
//   update/Update.cpp    updtClick, backClick, ud3Click, vinfoClick
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/AlarmState.h"
#include "core/Deadline.h"
#include "lang/TextTable.h"
#include "platform/forms/Forms.h"
#include "platform/forms/MPlayer.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/TrayIcon.h"
#include "platform/win/Windows.h"

// Folder of the program file, without a trailing separator; every file of the program lies here.
extern std::string AppDir;
// Full path of the active language file.
extern std::string LanguageFile;
// The local time as last read from the clock.
extern SYSTEMTIME LocalTimeSnapshot;
// Seconds left of the countdown, and seconds per progress-bar unit.
extern double RemainingSeconds;
extern double ProgressStep;

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner);
  ~TForm1() override;

  // Header and countdown display.
  TLabel* Head;
  TGroupBox* Timer;
  TLabel* Tage;
  TLabel* HOU;
  TLabel* MIN;
  TLabel* SEC;
  // Buttons.
  TButton* Start;
  TButton* Stop;
  TButton* Tray;
  // Timer settings.
  TGroupBox* Teinst;
  TRadioButton* CntDwn;
  TSpinEdit* se0;
  TSpinEdit* se1;
  TSpinEdit* se2;
  TSpinEdit* se3;
  TLabel* Label3;
  TRadioButton* Datum;
  TSpinEdit* Day;
  TLabel* Label1;
  TSpinEdit* Mont;
  TLabel* Label2;
  TSpinEdit* Year;
  TLabel* Label5;
  TSpinEdit* Stunde;
  TLabel* Label6;
  TSpinEdit* Minute;
  TLabel* am;
  TLabel* Label4;
  // Progress bars.
  TProgressBar* pbl;
  TProgressBar* pbr;
  // Update panel.
  TPanel* update;
  TLabel* Update1;
  TLabel* ud1;
  TLabel* ud2;
  TButton* ud3;
  TButton* back;
  TButton* vinfo;
  // Components.
  TMediaPlayer* MediaPlayer1;
  TTimer* Timer1;
  // Spaces the repetitions of the alarm sound while the alarm rings.
  TTimer* RingTimer;
  TMainMenu* MainMenu1;
  TMenuItem* D1;
  TMenuItem* opt1;
  TMenuItem* Exit1;
  TMenuItem* Datei1;
  TMenuItem* updt;
  TMenuItem* About1;
  TPopupMenu* PopupMenu1;
  TMenuItem* StartW;
  TMenuItem* Start1;
  TMenuItem* Stop1;
  TMenuItem* Exit2;
  TTrayIcon* TrayIcon1;

  // Start-up; runs each time the window goes from hidden to shown.
  void FormShow(TObject* Sender);
  // Fills the calendar fields from LocalTimeSnapshot in the layout of TimeFormat.
  void TimeF();
  // Chooses the language file by the settings window's language box and loads it.
  void Lang(TObject* Sender = nullptr);
  // Shows the chosen sound file's name (and for MP3 its artist and title) on the sound page.
  void DType(TObject* Sender = nullptr);

  // Arms the alarm from the span or the calendar moment; while counting, pauses and resumes.
  void StartClick(TObject* Sender);
  // Shows the span on the display and switches the one-second timer on or off.
  void countdown();
  // Disarms the alarm, behind the password when protection is on, and silences the player.
  void StopClick(TObject* Sender);
  // Resets the countdown and the display to idle.
  void SCntDwn();
  // Shows the time left on the display; rings when the alarm is due.
  void Timer1Timer(TObject* Sender);
  // The next repetition of the alarm sound, or the end of the ringing.
  void RingTimerTimer(TObject* Sender);
  // Stops the alarm sound at once, ends the ringing and withdraws its desktop notification: Stop
  // and the wake message's OK, with or without the password.
  void SilenceAlarm();
  // In the 12-hour layout a click on "am" or "pm" switches the half of the day (not while the
  // alarm is locked).
  void amClick(TObject* Sender);
  void Label4Click(TObject* Sender);
  // In the 12-hour layout "a" or "p" typed into the hour or minute field chooses the half of the
  // day, as a click on "am" or "pm" does.
  void StundeKeyPress(TObject* Sender, char& Key);
  // Choosing the calendar mode fills its fields from the clock.
  void DatumClick(TObject* Sender);
  // Names the display for assistive technology with the time it shows, as one would say it:
  // "0 Tage, 0:09:57"; it follows every change of the display.
  void NameDisplay();
  // Whether an alarm armed with password protection holds the inputs locked.
  bool Locked() const;
  // Whether Start locks what it arms: protection is on and a password is set.
  bool ProtectedByPassword() const;
  // Locks or frees the inputs that an alarm armed with password protection holds: Start, the
  // mode buttons and the timer settings here, and the settings window's pages. One list serves
  // both ways, so the right password frees whatever Start locked.
  void SetInputsLocked(bool locked);
  // The armed alarm as it is kept on disk; none while idle or ringing.
  std::optional<TAlarmState> ArmedAlarm() const;
  // Keeps the alarm as it now stands: its state file, the autostart entry, the wake alarm and
  // the sleep lock. Every change of the alarm (arming, pausing, resuming, stopping, ringing) ends
  // with it.
  void KeepAlarm();
  // At the first show: brings back the alarm kept on disk, ringing at once one that fell due
  // while the program was not running.
  void RestoreAlarm();

  // The Exit commands and the close box end the program; an alarm locked behind the password
  // ends only with the password, which the password window asks for.
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // Window, tray and menu commands.
  void TrayClick(TObject* Sender);
  void TrayIcon1Click(TObject* Sender);
  void StartWClick(TObject* Sender);
  void Start1Click(TObject* Sender);
  void Stop1Click(TObject* Sender);
  void Exit2Click(TObject* Sender);
  void opt1Click(TObject* Sender);
  void Exit1Click(TObject* Sender);
  void About1Click(TObject* Sender);

  // Update check: fetches update.ini and reports whether another version is on offer.
  void updtClick(TObject* Sender);
  // Closes the update panel and deletes update.ini.
  void backClick(TObject* Sender);
  // Update download: fetches what update.ini names, starts the signed updater and ends.
  void ud3Click(TObject* Sender);
  // Shows the version notes in the language of the interface.
  void vinfoClick(TObject* Sender);

 private:
  void CreateDisplay();
  void CreateButtons();
  void CreateTimerSettings();
  void CreateProgressBars();
  void CreateUpdatePanel();
  void CreateComponents();
  void CreateMainMenu();
  void CreatePopupMenu();
  void BindEvents();
  std::vector<TControl*> LockedInputs() const;
  void StartAtMoment();
  int FieldsSpan() const;
  void ShowFields();
  void ShowTimeLeft(std::int64_t seconds);
  void ShowProgress();
  void SetStartCaption(const std::string& caption);
  void Ring();
  void RingSound();
  void EndRinging();
  void CallAttention(const std::string& message);
  void ShowHalfOfDay();
  void OfferHalfOfDayToTheKeyboard();
  void FillCalendarFromClock();
  void OfferTrayWhereItCanHide();
  void WakeBeforeDeadline();

  TIcon windowIcon_;
  // In the 12-hour layout: whether the hour field means an afternoon hour.
  bool afternoon_ = false;

  // When the running alarm rings; nothing while idle or paused.
  AlarmDeadline deadline_;
  // The span the countdown fields held when the program last wrote them; other values were typed.
  int countedSpan_ = 0;
  // Paused by Start: the fields hold the time left.
  bool paused_ = false;
  // Whether the alarm kept on disk has been looked at (at the first show only).
  bool alarmRestored_ = false;
  // For an alarm that rang late: "due since" and when, for its wake message.
  std::string dueSince_;

  // The ringing: the sound's repetitions still to start, which sound plays (the chosen one, the
  // built-in one in its place, the bell in theirs), why the chosen one could not, and the desktop
  // notification shown.
  int ringsLeft_ = 0;
  enum { kChosenSound, kBuiltInSound, kBell } ringingSound_ = kChosenSound;
  std::string ringFailure_;
  unsigned notification_ = 0;
};

extern TForm1* Form1;
