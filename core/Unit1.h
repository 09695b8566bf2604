// The main window: countdown display, Start and Stop, the timer settings, the progress bars,
// the update panel, the menus and the tray icon.
#pragma once

#include <string>

#include "lang/TextTable.h"
#include "platform/forms/Forms.h"
#include "platform/forms/MPlayer.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/win/Windows.h"
#include "tray/TrayIcon.h"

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

  TIcon windowIcon_;
};

extern TForm1* Form1;
