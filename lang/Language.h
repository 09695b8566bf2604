// Language files: "deu.lng" and "engl.lng" in the program folder give every caption and the text
// table; German defaults stand in for a missing file, section or key.
#pragma once

// Applies the language file LanguageFile to all six windows and fills the text table, then
// deletes a leftover "updater.exe" in the program folder.
void LoadLanguageFile();
// Forgets the button texts kept between loads, as at program start.
void ResetKeptButtonTexts();
