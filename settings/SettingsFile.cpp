#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "settings/Unit3.h"
#include "wake/Unit5.h"

namespace {
constexpr const char* kSection = "Einstellungen";

std::string Line(const std::vector<std::string>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : std::string();
}

// A stored password digest: 32 lowercase hexadecimal digits. Anything else stands for no
// password, so a damaged value cannot lock the owner out.
bool IsDigest(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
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
  TForm3& f = *Form3;
  f.Sound->SetChecked(ini.ReadBool(kSection, "#01", true));
  f.OpenDialog1->SetFileName(ini.ReadString(kSection, "#02", AppDir + "/alert.wav"));
  f.SCnt->SetText(ini.ReadString(kSection, "#03", "1"));
  f.OpenDialog1->SetFilterIndex(ini.ReadInteger(kSection, "#04", 2));
  f.extern_->SetChecked(ini.ReadBool(kSection, "#05", false));
  f.CMsg->SetChecked(ini.ReadBool(kSection, "#11", false));
  f.msg->SetLine(0, ini.ReadString(kSection, "#12", "Aufwachen!!"));
  f.msg->SetLine(1, ini.ReadString(kSection, "#13", ""));
  f.msg->SetLine(2, ini.ReadString(kSection, "#14", ""));
  f.CPw->SetChecked(ini.ReadBool(kSection, "#21", false));
  f.cb->SetText(LanguageBoxText(ini.ReadString(kSection, "#31", "Deutsch")));
  // While an alarm is locked its password stays the one it was locked with.
  if (!Form1->Locked()) {
    const std::string digest = ini.ReadString(kSection, "#22", "");
    PasswordDigest = IsDigest(digest) ? digest : "";
  }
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
  const TForm3& f = *Form3;
  const auto lines = f.msg->Lines();
  ini.WriteBool(kSection, "#01", f.Sound->Checked());
  ini.WriteString(kSection, "#02", f.OpenDialog1->FileName());
  ini.WriteString(kSection, "#03", f.SCnt->Text());
  ini.WriteInteger(kSection, "#04", f.OpenDialog1->FilterIndex());
  ini.WriteBool(kSection, "#05", f.extern_->Checked());
  ini.WriteBool(kSection, "#11", f.CMsg->Checked());
  ini.WriteString(kSection, "#12", Line(lines, 0));
  ini.WriteString(kSection, "#13", Line(lines, 1));
  ini.WriteString(kSection, "#14", Line(lines, 2));
  ini.WriteBool(kSection, "#21", f.CPw->Checked());
  ini.WriteString(kSection, "#31", languageName);
  ini.WriteString(kSection, "#22", PasswordDigest);
}
