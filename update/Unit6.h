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
};

extern TForm6* Form6;
