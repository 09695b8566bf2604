// The web browser control.
#pragma once

#include <string>

#include "platform/forms/Controls.h"

// Shows a web page; nothing is loaded at first.
class TWebBrowser : public TWinControl {
 public:
  explicit TWebBrowser(TComponent* owner);
};
