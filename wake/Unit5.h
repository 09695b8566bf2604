// The password window, shown by Stop while password protection is on.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TForm5 : public TForm {
 public:
  explicit TForm5(TComponent* owner);

  TMaskEdit* pw;
  TButton* OK;
};

extern TForm5* Form5;
