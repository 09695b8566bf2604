// The version-notes window.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/WebBrowser.h"

class TForm6 : public TForm {
 public:
  explicit TForm6(TComponent* owner);

  TGroupBox* GroupBox1;
  TWebBrowser* WebBrowser1;
  TButton* Button1;

  // Hides the window; the page stays loaded for the next showing.
  void Button1Click(TObject* Sender);
};

extern TForm6* Form6;
