// The settings window; its controls hold the program's live settings.
// Layout and handlers are in Unit3.cpp, TestClick in sound/SoundTest.cpp; the settings file is
// read and written in SettingsFile.cpp.
#pragma once

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TForm3 : public TForm {
 public:
  explicit TForm3(TComponent* owner);

  TGroupBox* GB1;
  TButton* OK;
  TButton* Save;
  TButton* abort;
  TPageControl* PageControl1;
  TOpenDialog* OpenDialog1;
  // Page "Sound".
  TTabSheet* TS1;
  TLabel* Label8;
  TCheckBox* Sound;
  TCheckBox* extern_;
  TLabel* Label6;
  TButton* adr;
  TLabel* Label7;
  TEdit* SCnt;
  TButton* Test;
  TLabel* la;
  TLabel* lb;
  TLabel* lc;
  // Page "Wecknachricht".
  TTabSheet* TS2;
  TLabel* Label2;
  TCheckBox* CMsg;
  TMemo* msg;
  // Whether the alarm can wake the machine from sleep here.
  TLabel* WakeInfo;
  // Page "Passwort".
  TTabSheet* TS3;
  TLabel* Label1;
  TCheckBox* CPw;
  TMaskEdit* pw;
  TLabel* NoPw;
  // Page "Sprache".
  TTabSheet* TS4;
  TLabel* Label3;
  TComboBox* cb;

  // The sound page's controls follow the sound switch; the count then follows the kind of file.
  void SoundClick(TObject* Sender);
  // The message and the password fields are usable exactly while their switch is on.
  void CMsgClick(TObject* Sender);
  void CPwClick(TObject* Sender);
  // Chooses the sound file and its kind in the file dialog.
  void adrClick(TObject* Sender);
  // Plays the current sound once and returns at once.
  void TestClick(TObject* Sender);
  // Saves the settings and applies the language; OK then hides the window.
  void SaveClick(TObject* Sender);
  void OKClick(TObject* Sender);
  // "Abbrechen", the close box and Escape close the window, which throws unsaved changes away by
  // loading the settings again (FormCloseQuery).
  void abortClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // Tells on the message page whether the alarm can wake the machine.
  void FormShow(TObject* Sender);
  // Escape closes the window as "Abbrechen" does; Enter, where the focused control does not take
  // it (the message, a button), is OK.
  void FormKeyPress(TObject* Sender, char& Key);

 private:
  void BindEvents();
  void CheckRepeatCount();
  void ShowPasswordState();
  void CreateSoundPage();
  void CreateMessagePage();
  void CreatePasswordPage();
  void CreateLanguagePage();
};

extern TForm3* Form3;
