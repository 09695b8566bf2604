/*
 * Sets up the application object first, then creates its windows in a fixed order, starting with
 * the main window.
 */
#include "core/Program.h"

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "settings/Unit3.h"
#include "update/Unit6.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

void CreateProgram() {
  Application->Initialize();
  // The main window's alarm code passes this title to the autostart entry and the sleep lock.
  Application->SetTitle("Zumbel");
  Application->Icon()->LoadFromFiles(
      {":/zumbel/zumbel-16.png", ":/zumbel/zumbel-32.png", ":/zumbel/zumbel-48.png"});
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Application->CreateForm(Form3);
  Application->CreateForm(Form4);
  Application->CreateForm(Form5);
  Application->CreateForm(Form6);
}
