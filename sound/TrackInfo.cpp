// The sound page's track information: file name, artist and title, and whether the repeat
// count can be changed (only for WAV files).
#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "settings/Unit3.h"
#include "sound/TrackTag.h"

void TForm1::DType(TObject* /*Sender*/) {
  TForm3& f3 = *Form3;
  const int kind = f3.OpenDialog1->FilterIndex();
  const std::string file = f3.OpenDialog1->FileName();
  if (kind == 2) {
    f3.SCnt->SetEnabled(true);
    f3.Label7->SetEnabled(true);
    f3.lb->Hide();
    f3.lc->Hide();
    f3.la->SetCaption(ExtractFileName(file));
    return;
  }
  f3.SCnt->SetEnabled(false);
  f3.SCnt->SetText("1");
  f3.Label7->SetEnabled(false);
  if (kind != 1) {
    f3.la->SetCaption(ExtractFileName(file));
    return;
  }
  const TrackTag tag = ReadTrackTag(file);
  const TIniFile language(LanguageFile);
  f3.la->SetCaption(ExtractFileName(file));
  f3.lb->SetCaption(language.ReadString("Form3", "#15 ", "Interpret:") + " " +
                    TagFieldText(tag.artist));
  f3.lb->Show();
  f3.lc->SetCaption(language.ReadString("Form3", "#16 ", "Titel:") + " " + TagFieldText(tag.title));
  f3.lc->Show();
}
