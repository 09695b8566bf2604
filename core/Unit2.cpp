/*
 * Builds the About window, a fixed tool window centred on the main window, whose bevelled panel
 * holds the program name, version, logo, banner and four text lines. The captions set here are
 * German defaults; LoadLanguageFile later replaces the window caption, the version and all four
 * text lines with the active language's. Escape closes it through FormKeyPress.
 */
#include "core/Unit2.h"

#include "platform/forms/Layout.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* owner) : TForm(owner) {
  SetClientSize(330, 185);
  SetBorderStyle(bsToolWindow);
  SetPosition(poMainFormCenter);
  SetCaption("About");

  Panel1 = Make<TPanel>(this, {8, 8, 313, 169});
  Label6 = Make<TLabel>(Panel1, {77, 8, 54, 16}, "Zumbel");
  Label4 = Make<TLabel>(Panel1, {79, 26, 53, 13}, "Version 1.0");
  LogoLink = Make<TImage>(Panel1, {21, 10, 48, 48});
  Image36 = Make<TImage>(Panel1, {66, 81, 180, 50});
  StaticText1 = Make<TStaticText>(Panel1, {77, 44, 220, 13}, "Wecker und Countdown-Timer");
  StaticText2 = Make<TStaticText>(Panel1, {77, 60, 220, 13}, "für den Linux-Desktop");
  StaticText3 =
      Make<TStaticText>(Panel1, {8, 136, 297, 13}, "Programm, Symbole und Grafik: das Zumbel-Team");
  StaticText4 =
      Make<TStaticText>(Panel1, {8, 151, 297, 13}, "Gebaut mit Qt 6, SDL2_mixer und OpenSSL");

  Panel1->SetBevelInner(bvLowered);
  Label6->Font()->Set("MS Sans Serif", 13, fsBold);
  LogoLink->LoadFromFile(":/zumbel/zumbel-48.png");
  LogoLink->SetCursor(crHandPoint);
  Image36->LoadFromFile(":/zumbel/about-banner.png");
  OnKeyPress = [this](TObject* sender, char& key) { FormKeyPress(sender, key); };
}

void TForm2::FormKeyPress(TObject* /*Sender*/, char& Key) {
  // Code 27 is Escape; every other key reaches the window unchanged.
  if (Key != 27) return;
  Key = 0;
  Close();
}
