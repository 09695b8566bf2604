#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "core/Unit1.h"
#include "lang/Language.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "settings/Unit3.h"
#include "wake/Password.h"

namespace {
constexpr const char* kSection = "Einstellungen";
// The file dialog's filter for "*.wav", the kind of the built-in sound.
constexpr int kWavFilter = 2;

// One key of the settings file, read into the place its value lives in between a load and a
// save, and written from there.
struct Setting {
  std::function<void(const TCustomIniFile&)> load;
  std::function<void(TCustomIniFile&)> save;
};

template <class T>
using Getter = std::function<T()>;
template <class T>
using Setter = std::function<void(T)>;

Setting Text(const char* key, const std::string& missing, Getter<std::string> get,
             Setter<std::string> set) {
  return {[=](const TCustomIniFile& ini) { set(ini.ReadString(kSection, key, missing)); },
          [=](TCustomIniFile& ini) { ini.WriteString(kSection, key, get()); }};
}

Setting Number(const char* key, int missing, Getter<int> get, Setter<int> set) {
  return {[=](const TCustomIniFile& ini) { set(ini.ReadInteger(kSection, key, missing)); },
          [=](TCustomIniFile& ini) { ini.WriteInteger(kSection, key, get()); }};
}

Setting Switch(const char* key, TCheckBox* box, bool missing) {
  return {[=](const TCustomIniFile& ini) { box->SetChecked(ini.ReadBool(kSection, key, missing)); },
          [=](TCustomIniFile& ini) { ini.WriteBool(kSection, key, box->Checked()); }};
}

// Whether the last load found no first line of the wake message. The line is then the default
// of the active language, which follows the settings (ApplyLanguageDefaults).
bool wakeUpByLanguage = false;

// One of the three lines of the wake message; a missing line is empty.
Setting MessageLine(const char* key, TMemo* memo, std::size_t index) {
  return Text(
      key, "",
      [memo, index] {
        const std::vector<std::string> lines = memo->Lines();
        return index < lines.size() ? lines[index] : std::string();
      },
      [memo, index](const std::string& text) { memo->SetLine(index, text); });
}

// The first line, the language's default while the file holds none.
Setting FirstMessageLine(const char* key, TMemo* memo) {
  const Setting line = MessageLine(key, memo, 0);
  return {[line, key, memo](const TCustomIniFile& ini) {
            wakeUpByLanguage = !ini.ValueExists(kSection, key);
            if (wakeUpByLanguage) {
              memo->SetLine(0, TextWakeUp);
            } else {
              line.load(ini);
            }
          },
          line.save};
}

// Every key with its default and its place, in the order the file is read and written: the
// settings window's controls, then the password digest, which an alarm locked with it keeps.
// `languageName` is what a save stores under "#31" (see StoredLanguageName).
std::vector<Setting> SettingsTable(const std::string& languageName) {
  TForm3& f = *Form3;
  TOpenDialog* dialog = f.OpenDialog1;
  return {
      Switch("#01", f.Sound, true),
      Text(
          "#02", AppDir + "/alert.wav", [dialog] { return dialog->FileName(); },
          [dialog](const std::string& file) { dialog->SetFileName(file); }),
      Text(
          "#03", "1", [&f] { return f.SCnt->Text(); },
          [&f](const std::string& count) {
            // A count the settings window would refuse (a hand edit, a damaged file) is 1.
            f.SCnt->SetText(IntToStr(RepeatCount(count)));
          }),
      Number(
          "#04", kWavFilter, [dialog] { return dialog->FilterIndex(); },
          [dialog](int kind) { dialog->SetFilterIndex(kind); }),
      Switch("#05", f.extern_, false),
      Switch("#11", f.CMsg, false),
      FirstMessageLine("#12", f.msg),
      MessageLine("#13", f.msg, 1),
      MessageLine("#14", f.msg, 2),
      Switch("#21", f.CPw, false),
      Text(
          "#31", "Deutsch", [languageName] { return languageName; },
          [&f](const std::string& name) { f.cb->SetText(LanguageBoxText(name)); }),
      Text(
          "#22", "", [] { return PasswordRecord; },
          [](const std::string& record) {
            // While an alarm is locked its password stays the one it was locked with.
            if (!Form1->Locked()) LoadPasswordRecord(record);
          }),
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
  return SystemInstall() ? UserSettingsFileName() : AppDir + "/Einstellungen.ini";
}

int ParseRepeatCount(const std::string& text) {
  const std::string count = Trim(text);
  const bool digits = !count.empty() && count.size() <= 2 &&
                      count.find_first_not_of("0123456789") == std::string::npos;
  return digits ? StrToInt(count) : 0;
}

int RepeatCount(const std::string& text) {
  const int count = ParseRepeatCount(text);
  return count >= 1 ? count : 1;
}

void LoadSettings() {
  const TMemIniFile ini(SettingsFileName());
  // A file too large to be read gives the defaults, and the user hears of it.
  if (ini.ReadState() == platform::TFileRead::TooLarge) ReportOversizedFile(ini.FileName());
  // Nothing is saved here, so the name a save would store under "#31" plays no part.
  for (const Setting& setting : SettingsTable(""))
    setting.load(ini);
}

void ApplyLanguageDefaults(const std::string& previousWakeUp) {
  const std::vector<std::string> lines = Form3->msg->Lines();
  const std::string first = lines.empty() ? std::string() : lines[0];
  if (wakeUpByLanguage || (!previousWakeUp.empty() && first == previousWakeUp))
    Form3->msg->SetLine(0, TextWakeUp);
  wakeUpByLanguage = false;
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
  TMemIniFile ini(SettingsFileName());
  for (const Setting& setting : SettingsTable(languageName))
    setting.save(ini);
  // One pass over the file for all of them.
  ini.UpdateFile();
}
