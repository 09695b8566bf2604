// Language files: "deu.lng" and "engl.lng" in the program folder give every caption and the text
// table; German defaults stand in for a missing file, section or key.
#pragma once

#include <string>

// Applies the language file LanguageFile to all six windows and fills the text table, then
// deletes a leftover "updater.exe" in the program folder.
void LoadLanguageFile();
// Forgets the button texts kept between loads, as at program start.
void ResetKeptButtonTexts();
// Tells the user, in both languages, that a settings or language file is larger than the 1 MB a
// file of the program may have: it counts as damaged, its defaults apply, and it is left as it
// is. (Both languages: the file may be the very one that would give the texts.)
void ReportOversizedFile(const std::string& file);
