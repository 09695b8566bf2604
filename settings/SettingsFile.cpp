#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "settings/Unit3.h"
#include "wake/Unit5.h"

namespace {
constexpr const char* kSection = "Einstellungen";
// The file dialog's filter for "*.wav", the kind of the built-in sound.
constexpr int kWavFilter = 2;

// A stored password digest: 32 lowercase hexadecimal digits. Anything else stands for no
// password, so a damaged value cannot lock the owner out.
bool IsDigest(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// One key of the settings file: its name, the text a missing key stands for, and the place its
// value lives in between a load and a save, as the file's text both ways.
struct Setting {
  const char* key;
  std::string missing;
  std::function<void(const std::string&)> load;
  std::function<std::string()> save;
};

std::string Flag(bool on) {
  return on ? "1" : "0";
}

// A check box, stored as 1 or 0. As the file is read, any whole number but 0 is on, and a text
// that is no whole number stands for the default.
Setting Switch(const char* key, TCheckBox* box, bool on) {
  return {
      key, Flag(on),
      [box, on](const std::string& text) { box->SetChecked(StrToIntDef(text, on ? 1 : 0) != 0); },
      [box] { return Flag(box->Checked()); }};
}

// One of the three lines of the wake message.
Setting MessageLine(const char* key, TMemo* memo, std::size_t index, const char* missing) {
  return {key, missing, [memo, index](const std::string& text) { memo->SetLine(index, text); },
          [memo, index] {
            const std::vector<std::string> lines = memo->Lines();
            return index < lines.size() ? lines[index] : std::string();
          }};
}

// Every key in the order the file is read and written: the settings window's controls, then the
// password digest, which an alarm locked with it keeps. `languageName` is what a save stores
// under "#31" (see StoredLanguageName).
std::vector<Setting> SettingsTable(const std::string& languageName) {
  TForm3& f = *Form3;
  TOpenDialog* dialog = f.OpenDialog1;
  return {
      Switch("#01", f.Sound, true),
      {"#02", AppDir + "/alert.wav",
       [dialog](const std::string& text) { dialog->SetFileName(text); },
       [dialog] { return dialog->FileName(); }},
      {"#03", "1", [&f](const std::string& text) { f.SCnt->SetText(text); },
       [&f] { return f.SCnt->Text(); }},
      {"#04", IntToStr(kWavFilter),
       [dialog](const std::string& text) { dialog->SetFilterIndex(StrToIntDef(text, kWavFilter)); },
       [dialog] { return IntToStr(dialog->FilterIndex()); }},
      Switch("#05", f.extern_, false),
      Switch("#11", f.CMsg, false),
      MessageLine("#12", f.msg, 0, "Aufwachen!!"),
      MessageLine("#13", f.msg, 1, ""),
      MessageLine("#14", f.msg, 2, ""),
      Switch("#21", f.CPw, false),
      {"#31", "Deutsch", [&f](const std::string& text) { f.cb->SetText(LanguageBoxText(text)); },
       [languageName] { return languageName; }},
      {"#22", "",
       [](const std::string& text) {
         // While an alarm is locked its password stays the one it was locked with.
         if (!Form1->Locked()) PasswordDigest = IsDigest(text) ? text : "";
       },
       [] { return PasswordDigest; }},
  };
}

}  // namespace

std::string UserSettingsFileName() {
  std::string config = GetEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset, as desktops treat it.
  if (config.empty() || config[0] != '/') config = GetEnvironmentVariable("HOME") + "/.config";
  return config + "/zumbel/Einstellungen.ini";
}

bool SystemInstall() {
  return !DirectoryWritable(AppDir);
}

std::string SettingsFileName() {
  const std::string user = UserSettingsFileName();
  if (FileExists(user) || SystemInstall()) return user;
  return AppDir + "/Einstellungen.ini";
}

void LoadSettings() {
  const TIniFile ini(SettingsFileName());
  // Nothing is saved here, so the name a save would store under "#31" plays no part.
  for (const Setting& setting : SettingsTable(""))
    setting.load(ini.ReadString(kSection, setting.key, setting.missing));
}

// The language box lists the languages under the names the active language file gives them; a
// stored name ("Deutsch" or "Englisch", whatever the language) stands for the item in its place.
std::string LanguageBoxText(const std::string& stored) {
  const std::vector<std::string> items = Form3->cb->Items();
  if (stored == "Deutsch") return items.at(0);
  if (stored == "Englisch") return items.at(1);
  return stored;
}

std::string StoredLanguageName() {
  const TIniFile language(LanguageFile);
  const std::string english = language.ReadString("Form3", "#13 ", "Englisch");
  return Form3->cb->Text() == english ? "Englisch" : "Deutsch";
}

void CreateSettingsFile() {
  const std::string file = SettingsFileName();
  if (FileExists(file)) return;
  ForceDirectories(ExtractFileDir(file));
  // Without O_EXCL a dangling link is followed and the file it names is made, as the save that
  // follows writes through the link; an existing file is opened and left as it is.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  MessageBoxA(nullptr, TextIniNotCreated.c_str(), TextError.c_str(), MB_OK | MB_ICONERROR);
}

void WriteSettings(const std::string& languageName) {
  TIniFile ini(SettingsFileName());
  for (const Setting& setting : SettingsTable(languageName))
    ini.WriteString(kSection, setting.key, setting.save());
}
