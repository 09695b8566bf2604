// The update check (menu item updt, button back) and the update download with the version
// notes (buttons ud3 and vinfo).
#include "update/Update.h"

#include <optional>
#include <vector>

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "platform/win/Services.h"
#include "settings/Unit3.h"
#include "update/Download.h"
#include "update/Signature.h"
#include "update/Staging.h"
#include "update/Unit6.h"
#include "update/UpdateConfig.h"

std::string TextUpdateTo;

namespace {

constexpr const char* kSection = "Update";
constexpr const char* kRunningVersion = " 1.08";
constexpr const char* kDefaultProgramName = "Zumbel ver. 1.06 beta";
constexpr const char* kProgramName = "Zumbel";
constexpr const char* kUpdateRefused = "Update nicht vertrauenswürdig – nichts installiert";

bool commandRunning = false;

// Marks an update command as running for as long as it lives. The windows stay usable during
// its downloads, and a second command must not fetch into the same files meanwhile.
class RunningCommand {
 public:
  RunningCommand() { commandRunning = true; }
  ~RunningCommand() { commandRunning = false; }
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;
};

std::string UpdateIniFile() {
  return AppDir + "/update.ini";
}
std::string ServerFile(const std::string& name) {
  return UpdateServer + "/orvazumbel/" + name;
}

// Whether the UTF-8 text holds a control character: a zero byte would cut the name short where
// it reaches the file system, and the others have no place in a file name either. C0 and DEL
// are single bytes; the C1 controls U+0080 to U+009F are 0xC2 0x80 to 0xC2 0x9F.
bool HasControlCharacter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
  }
  return false;
}

// The name of the new program file: the announced one, unless it would lead elsewhere; then the
// default one. It is stored with ".tmp" appended.
std::string ProgramName(const std::string& announced) {
  return IsPlainFileName(announced) ? announced : std::string(kDefaultProgramName);
}

}  // namespace

bool UpdateCommandRunning() {
  return commandRunning;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string::npos) return false;
  if (HasControlCharacter(name)) return false;
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return !drive;
}

void ResetUpdateState() {
  DownloadedBlocks = 0;
  UpdateSize.clear();
  UpdateServer = kBuildUpdateServer;
  DownloadByteLimit = kDownloadByteLimit;
  UpdatePublisherKey = kBuildUpdateKey;
  TextUpdateTo.clear();
  commandRunning = false;
}

void TForm1::updtClick(TObject* /*Sender*/) {
  if (commandRunning) return;
  const RunningCommand running;
  update->Show();
  if (!DownloadFile(ServerFile("update.ini"), UpdateIniFile())) {
    ud1->SetCaption(TextDownloadFailed);
    ud2->SetCaption(TextCheckConnection);
    ud3->Hide();
    back->Show();
    vinfo->Hide();
    return;
  }
  ud1->SetCaption(TextUpdateDone);
  ud3->Show();
  vinfo->Show();
  TIniFile ini(UpdateIniFile());
  ini.WriteString(kSection, "#05", AppDir + "/" + ExtractFileName(platform::ProgramPath()));
  back->Show();
  DownloadFile(ini.ReadString(kSection, "#02", ""), AppDir + "/versionsinfo.txt");
  const std::string version = ini.ReadString(kSection, "#01", kRunningVersion);
  if (version == kRunningVersion) {
    ud2->SetCaption(TextNoUpdates);
    return;
  }
  const std::string offered = version + " beta";
  TextUpdateTo = TIniFile(LanguageFile)
                     .ReadString("Form1", "#20", "auf Version" + offered + " aktuallisieren");
  ud2->SetCaption("");
  ud3->SetCaption(TextUpdateTo);
}

void TForm1::backClick(TObject* /*Sender*/) {
  // The running command still needs the panel and update.ini.
  if (commandRunning) return;
  update->Hide();
  DeleteFile(UpdateIniFile());
}

void TForm1::ud3Click(TObject* /*Sender*/) {
  if (commandRunning) return;
  const RunningCommand running;
  // Everything of the update is fetched into the staging folder first; nothing of the program is
  // replaced before the publisher's manifest vouches for every file.
  PrepareStagingFolder();
  std::vector<StagedFile> fetched;
  const auto fetch = [&fetched](const std::string& url, StagedFile file) {
    if (DownloadFile(url, StagingFolder() + "/" + file.staged)) fetched.push_back(std::move(file));
  };
  {
    const TIniFile ini(UpdateIniFile());
    UpdateSize = ini.ReadString(kSection, "#09", "???KB");
    ud2->SetCaption("");
    const std::string program = ProgramName(ini.ReadString(kSection, "#04", kDefaultProgramName));
    fetch(ini.ReadString(kSection, "#03", ""), {program, program + ".tmp", false});
    fetch(ini.ReadString(kSection, "#06", ""), {"updater.exe", "updater.exe", true});
    fetch(ini.ReadString(kSection, "#07", ""), {"alert.wav", "alert.wav", true});
    fetch(ini.ReadString(kSection, "#08", ""), {"engl.lng", "engl.lng", true});
  }
  DownloadFile(ServerFile(kManifestName), StagingFolder() + "/" + kManifestName);
  const std::optional<VerifiedUpdate> update =
      VerifyStagedUpdate(fetched, kProgramName, kBuildProgramVersion);
  if (!update) {
    ClearStagingFolder();
    ud2->SetCaption(kUpdateRefused);
    return;
  }
  InstallUpdate(*update);
  // The updater starts in the staging folder, where the new program file lies, through the handle
  // of the very file checked.
  StartProgramFile(update->updater.Get(), StagingFolder().c_str());
  Application->Terminate();
}

void TForm1::vinfoClick(TObject* /*Sender*/) {
  const std::string language = Form3->cb->Text();
  const std::vector<std::string> items = Form3->cb->Items();
  if (!items.empty() && language == items[0]) {
    Form6->WebBrowser1->Navigate(ServerFile("update_de.html"));
  }
  if (items.size() > 1 && language == items[1]) {
    Form6->WebBrowser1->Navigate(ServerFile("update_en.html"));
  }
  Form6->Show();
}
