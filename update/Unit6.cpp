/*
 * Builds the version-notes window in code: a tool window centred on screen, with a group box
 * holding a web browser and an OK button whose click only hides the window.
 */
#include "update/Unit6.h"

#include "platform/forms/Layout.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(TComponent* owner) : TForm(owner) {
  SetClientSize(441, 337);
  SetBorderStyle(bsToolWindow);
  SetPosition(poScreenCenter);
  SetCaption("Versionsinformation");

  GroupBox1 = Make<TGroupBox>(this, {8, 8, 425, 321});
  WebBrowser1 = Make<TWebBrowser>(GroupBox1, {9, 18, 404, 273});
  Button1 = Make<TButton>(GroupBox1, {176, 296, 75, 17}, "OK");
  Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
}

void TForm6::Button1Click(TObject* /*Sender*/) {
  Hide();
}
