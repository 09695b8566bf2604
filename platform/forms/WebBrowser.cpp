#include "platform/forms/WebBrowser.h"

#include <QTextBrowser>

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner) {
  auto* parent = dynamic_cast<TWinControl*>(owner);
  auto* browser = new QTextBrowser(parent ? parent->ClientWidget() : nullptr);
  browser->setOpenLinks(false);
  AttachWidget(browser);
}
