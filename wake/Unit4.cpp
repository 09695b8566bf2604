/*
 * Builds the wake-message window: three message lines, a hidden due line and an OK button wired to
 * the handlers in wake/Wake.cpp; ShowDueSince resizes it around the due line.
 */
#include "wake/Unit4.h"

#include "platform/forms/Layout.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(TComponent* owner) : TForm(owner) {
  SetClientSize(165, 84);
  SetBorderStyle(bsToolWindow);
  SetPosition(poScreenCenter);
  SetCaption("Message");

  msg1 = Make<TLabel>(this, {8, 8, 0, 0}, "msg1");
  msg2 = Make<TLabel>(this, {8, 24, 0, 0}, "msg2");
  msg3 = Make<TLabel>(this, {8, 40, 0, 0}, "msg3");
  due = Make<TLabel>(this, {8, 56, 0, 0});
  Button1 = Make<TButton>(this, {48, 56, 75, 25}, "OK");
  due->Hide();
  Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
  OnKeyPress = [this](TObject* sender, char& key) { FormKeyPress(sender, key); };
}

void TForm4::ShowDueSince(const std::string& text) {
  // The line takes the OK button's row, which moves down by as much.
  due->SetCaption(text);
  due->SetVisible(!text.empty());
  // With a due text the button top goes from 56 to 72 and the client height from 84 to 100, one
  // 16-pixel label step.
  Button1->SetTop(text.empty() ? 56 : 72);
  SetClientSize(165, text.empty() ? 84 : 100);
}
