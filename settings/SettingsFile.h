// "Einstellungen.ini" in the program folder: the settings that outlive a run. Between a load and
// a save they live in the settings window's controls.
#pragma once

#include <string>

// Einstellungen.ini in the user's settings folder: $XDG_CONFIG_HOME/zumbel, by default
// ~/.config/zumbel.
std::string UserSettingsFileName();
// Whether the program folder is closed to the user (a package under /usr): the settings then
// live in the user's folder and updates are the package manager's.
bool SystemInstall();
// The settings file: the user's (UserSettingsFileName) in a system install, else
// AppDir + "/Einstellungen.ini" beside the program (a portable install keeps its own).
std::string SettingsFileName();
// Reads the eleven keys into the settings window's controls, then the password digest "#22"
// (unless an alarm is locked); a missing file or key gives its default and nothing is created.
// A file larger than 1 MB counts as damaged: the defaults apply and a message names the file.
void LoadSettings();
// The number a repeat count's text stands for: a whole number of one or two digits, blanks
// around it allowed; 0 for any other text. From 1 to 99 it is a repeat count.
int ParseRepeatCount(const std::string& text);
// How often the alarm sound is started for that text: a repeat count from 1 to 99 as it stands,
// 1 for any other text (the alarm is switched off with the sound switch, never by the count).
int RepeatCount(const std::string& text);
// The defaults that depend on the language, applied each time a language is loaded: the wake
// message's first line becomes the language's default where the settings file held none at the
// last load, or where it still is the default of the language before (`previousWakeUp`).
void ApplyLanguageDefaults(const std::string& previousWakeUp);
// The language box's text for a language name stored under "#31": the box's item for that
// language, so that the box and the stored name agree in every language.
std::string LanguageBoxText(const std::string& stored);
// The language name stored under "#31": "Englisch" when the combo box shows the active language
// file's name for English, else "Deutsch".
std::string StoredLanguageName();
// Creates the file empty, with the user's settings folder if needed, when it does not exist;
// shows TextIniNotCreated when that fails. A symbolic link in its place that names no file yet
// counts as missing: the file it names is created, as the save writes through the link.
void CreateSettingsFile();
// Writes the eleven keys from the controls, in order, then the password digest under "#22"
// (wake/Password.h), all in one pass over the file. A failure throws and ends the save with nothing
// written: among others a file that is there but cannot be read whole (it is never replaced, so its
// content is not lost) and anything but a regular file in its place (whatever a link there names).
void WriteSettings(const std::string& languageName);
