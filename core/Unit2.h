// The About window.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TForm2 : public TForm {
 public:
  explicit TForm2(TComponent* owner);

  TPanel* Panel1;
  TLabel* Label6;
  TLabel* Label4;
  TImage* LogoLink;
  TImage* Image36;
  TStaticText* StaticText1;
  TStaticText* StaticText2;
  TStaticText* StaticText3;
  TStaticText* StaticText4;

  // Escape closes the window, as its close box does.
  void FormKeyPress(TObject* Sender, char& Key);
};

extern TForm2* Form2;
