// The update download (ud3): the four files, the signature check and the hand-over to the
// updater.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>

#include "core/Unit1.h"
#include "platform/win/Services.h"
#include "tests/support/PrintCase.h"
#include "tests/update/UpdateFixture.h"
#include "update/Download.h"
#include "update/Signature.h"
#include "update/Update.h"

namespace {

using namespace std::string_literals;
using platform::testing::MessageBoxes;
using platform::testing::ProgramStarts;
using platform::testing::ShellExecutes;
using platform::testing::Terminated;

constexpr const char* kRefused = "Updater nicht vertrauenswürdig – Update abgebrochen";
const std::string kUpdater = "#!/bin/sh\necho updating\n";

unsigned Mode(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// The file a start was given, as it was at that moment.
struct StartedFile {
  std::string name;  // what the started name led to
  std::string content;
  unsigned mode;
};

bool NothingStarted() {
  return ShellExecutes().empty() && ProgramStarts().empty();
}

// Records each start like the test shell and looks at the program file it was given.
class InspectingShell : public platform::Shell {
 public:
  explicit InspectingShell(std::vector<StartedFile>& started) : started_(started) {}
  bool Execute(const std::string& verb, const std::string& file, const std::string& parameters,
               const std::string& directory, int showCmd) override {
    ShellExecutes().push_back({verb, file, parameters, directory, showCmd});
    return true;
  }
  bool StartProgram(int file) override {
    const std::string opened = "/proc/self/fd/" + std::to_string(file);
    std::error_code missing;
    ProgramStarts().push_back(std::filesystem::read_symlink(opened, missing).string());
    started_.push_back({ProgramStarts().back(), ReadFile(opened), Mode(opened)});
    return true;
  }

 private:
  std::vector<StartedFile>& started_;
};

class UpdateDownload : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    platform::Services().shell = std::make_unique<InspectingShell>(started);
    UpdatePublisherKey = key.PublicPem();
    server.Route("/files/program", HttpResponse(200, "new program"));
    server.Route("/files/updater", HttpResponse(200, key.Sign(kUpdater)));
    server.Route("/files/alert.wav", HttpResponse(200, "RIFF sound"));
    server.Route("/files/engl.lng", HttpResponse(200, "[Form1]\r\n"));
  }

  // The local update.ini as the check leaves it, with the four URLs and the given keys.
  void WriteUpdateIni(const std::string& keys) {
    WriteFile(appDir.File("update.ini"), "[Update]\r\n#03=" + server.Url("/files/program") +
                                             "\r\n#06=" + server.Url("/files/updater") +
                                             "\r\n#07=" + server.Url("/files/alert.wav") +
                                             "\r\n#08=" + server.Url("/files/engl.lng") +
                                             "\r\n#05=" + appDir.Path() + "/zumbel\r\n" + keys);
  }

  void ExpectUpdaterStarted() {
    // The updater is started through the handle of the file just checked, which is the one
    // left in the program folder, and never through the desktop's associations.
    EXPECT_TRUE(ShellExecutes().empty());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].name, appDir.File("updater.exe"));
    EXPECT_EQ(started[0].content, kUpdater);
    EXPECT_EQ(started[0].mode, 0755u);
    EXPECT_TRUE(Terminated());
    EXPECT_EQ(ReadFile(appDir.File("updater.exe")), kUpdater);
    EXPECT_EQ(Mode(appDir.File("updater.exe")), 0755u);
  }

  void ExpectUpdaterRefused() {
    EXPECT_TRUE(NothingStarted());
    EXPECT_FALSE(Terminated());
    EXPECT_EQ(Form1->ud2->Caption(), kRefused);
    EXPECT_FALSE(std::filesystem::exists(appDir.File("updater.exe")));
    EXPECT_TRUE(MessageBoxes().empty());
  }

  SigningKey key;
  WorkingFolder working;
  std::vector<StartedFile> started;
};

struct SizeCase {
  const char* name;
  const char* keys;
  const char* shownSize;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.keys, c.shownSize);
}

const SizeCase kSizes[] = {
    {"announced", "#09=1234KB\r\n", "1234KB"},
    {"missing", "", "???KB"},
};

class UpdateDownloadSize : public UpdateDownload, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(UpdateDownloadSize, FetchesEverythingStartsTheSignedUpdaterAndEnds) {
  WriteUpdateIni(std::string("#04=Zumbel ver. 1.09 beta\r\n") + GetParam().keys);
  Form1->ud3->Click();
  ExpectUpdaterStarted();
  EXPECT_EQ(UpdateSize, GetParam().shownSize);
  EXPECT_EQ(Form1->ud2->Caption(), "Downloaded: 4KB | " + std::string(GetParam().shownSize));
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/files/program", "/files/updater",
                                                        "/files/alert.wav", "/files/engl.lng"}));
  // The new program file lies in the working folder, the rest in the program folder.
  EXPECT_EQ(FileNames(working.Dir().Path()), std::vector<std::string>{"Zumbel ver. 1.09 beta.tmp"});
  EXPECT_EQ(ReadFile(working.Dir().File("Zumbel ver. 1.09 beta.tmp")), "new program");
  EXPECT_EQ(AppDirFiles(),
            (std::vector<std::string>{"alert.wav", "engl.lng", "update.ini", "updater.exe"}));
  EXPECT_EQ(ReadFile(appDir.File("alert.wav")), "RIFF sound");
  EXPECT_EQ(ReadFile(appDir.File("engl.lng")), "[Form1]\r\n");
  EXPECT_TRUE(MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateDownloadSize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
  const char* name;
  std::string keys;
  const char* stored;  // in the working folder
};

void PrintTo(const NameCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.keys, c.stored);
}

const NameCase kNames[] = {
    {"missing", "", "Zumbel ver. 1.06 beta.tmp"},
    {"plain", "#04=Zumbel 1.09\r\n", "Zumbel 1.09.tmp"},
    {"empty", "#04=\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"parent_folder", "#04=../escaped\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"sub_folder", "#04=sub/x\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"absolute", "#04=/tmp/zumbel-absolute\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"backslash", "#04=..\\escaped\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"drive", "#04=C:escaped\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"lower_case_drive", "#04=c:escaped\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"dot", "#04=.\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"dot_dot", "#04=..\r\n", "Zumbel ver. 1.06 beta.tmp"},
    // A zero byte would cut ".tmp" off where the name reaches the file system.
    {"zero_byte", "#04=.xsessionrc\0\r\n"s, "Zumbel ver. 1.06 beta.tmp"},
    {"zero_byte_inside", "#04=Zumbel\0/../../x\r\n"s, "Zumbel ver. 1.06 beta.tmp"},
    {"carriage_return", "#04=Zumbel\r1.09\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"tab", "#04=Zumbel\t1.09\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"escape", "#04=Zumbel\x1B[2J\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"delete", "#04=Zumbel\x7F\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"c1_control_utf8", "#04=Zumbel\xC2\x85\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"c1_control_windows_1252", "#04=Zumbel\x81\r\n", "Zumbel ver. 1.06 beta.tmp"},
    {"umlaut_utf8", "#04=Zumbel f\xC3\xBCr alle\r\n", "Zumbel für alle.tmp"},
    {"umlaut_windows_1252", "#04=Zumbel f\xFCr alle\r\n", "Zumbel für alle.tmp"},
};

class UpdateDownloadName : public UpdateDownload, public ::testing::WithParamInterface<NameCase> {};

TEST_P(UpdateDownloadName, NewProgramGoesIntoTheWorkingFolderUnderAPlainName) {
  WriteUpdateIni(GetParam().keys);
  Form1->ud3->Click();
  EXPECT_EQ(FileNames(working.Dir().Path()), std::vector<std::string>{GetParam().stored});
  EXPECT_EQ(ReadFile(working.Dir().File(GetParam().stored)), "new program");
  EXPECT_FALSE(std::filesystem::exists("/tmp/zumbel-absolute.tmp"));
  EXPECT_FALSE(std::filesystem::exists(working.Dir().File("../escaped.tmp")));
  ExpectUpdaterStarted();
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateDownloadName, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  // What the server delivers as the updater, made with the test's key and another one.
  std::function<HttpResponse(const SigningKey& key, const SigningKey& other)> updater;
  bool keyConfigured;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.keyConfigured);
}

std::string Flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  return bytes;
}

const RefusalCase kRefusals[] = {
    {"unsigned", [](auto&, auto&) { return HttpResponse(200, kUpdater); }, true},
    {"signed_by_another_key",
     [](auto&, const SigningKey& other) { return HttpResponse(200, other.Sign(kUpdater)); }, true},
    {"changed_after_signing",
     [](const SigningKey& key, auto&) { return HttpResponse(200, Flipped(key.Sign(kUpdater), 3)); },
     true},
    {"signature_changed",
     [](const SigningKey& key, auto&) {
       return HttpResponse(200, Flipped(key.Sign(kUpdater), kUpdater.size() + 10));
     },
     true},
    {"not_downloaded", [](auto&, auto&) { return HttpResponse(404, "missing"); }, true},
    {"no_key_configured",
     [](const SigningKey& key, auto&) { return HttpResponse(200, key.Sign(kUpdater)); }, false},
};

class UpdateDownloadRefusal : public UpdateDownload,
                              public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UpdateDownloadRefusal, UpdaterIsNeverStartedAndTheProgramRuns) {
  const SigningKey other;
  server.Route("/files/updater", GetParam().updater(key, other));
  if (!GetParam().keyConfigured) UpdatePublisherKey.clear();
  WriteUpdateIni("");
  Form1->ud3->Click();
  ExpectUpdaterRefused();
  // The other files were fetched all the same.
  EXPECT_EQ(ReadFile(appDir.File("alert.wav")), "RIFF sound");
  EXPECT_EQ(ReadFile(working.Dir().File("Zumbel ver. 1.06 beta.tmp")), "new program");
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateDownloadRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateDownload, AfterACheckWithoutOfferTheCurrentVersionIsFetchedAndHandedOver) {
  const std::string iniText = "[Update]\r\n#01=\" 1.08\"\r\n#03=" + server.Url("/files/program") +
                              "\r\n#06=" + server.Url("/files/updater") + "\r\n";
  Serve("update.ini", HttpResponse(200, iniText));
  Form1->updt->Click();
  ASSERT_EQ(Form1->ud2->Caption(), "keine Updates vorhanden!");
  const int afterCheck = DownloadedBlocks;
  EXPECT_EQ(afterCheck, 1);
  Form1->ud3->Click();
  ExpectUpdaterStarted();
  // The count goes on from the check: the program file and the updater, one block each.
  EXPECT_EQ(DownloadedBlocks, afterCheck + 2);
  EXPECT_EQ(Form1->ud2->Caption(), "Downloaded: 3KB | ???KB");
}

TEST_F(UpdateDownload, FileThatCannotBeStoredEndsTheCommand) {
  // A folder in the place of the new program file.
  std::filesystem::create_directories(working.Dir().File("Zumbel 1.09.tmp/in-the-way"));
  WriteUpdateIni("#04=Zumbel 1.09\r\n");
  Form1->ud3->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_NE(MessageBoxes()[0].text.find("Zumbel 1.09.tmp"), std::string::npos);
  // The file is created before the transfer starts, so nothing was fetched at all.
  EXPECT_TRUE(server.Targets().empty());
  EXPECT_FALSE(std::filesystem::exists(appDir.File("updater.exe")));
  EXPECT_TRUE(NothingStarted());
  EXPECT_FALSE(Terminated());
  EXPECT_FALSE(UpdateCommandRunning());
}

TEST_F(UpdateDownload, CommandsDuringTheDownloadAreIgnored) {
  WriteUpdateIni("");
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        Form1->ud3->Click();
        Form1->updt->Click();
      },
      Qt::QueuedConnection);
  Form1->ud3->Click();
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/files/program", "/files/updater",
                                                        "/files/alert.wav", "/files/engl.lng"}));
  ExpectUpdaterStarted();
}

struct LinkCase {
  const char* name;
  const char* file;
  bool inWorkingFolder;  // else in the program folder
  bool dangling;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.file, c.inWorkingFolder, c.dangling);
}

const LinkCase kLinks[] = {
    {"program_file", "Zumbel ver. 1.06 beta.tmp", true, false},
    {"program_file_dangling", "Zumbel ver. 1.06 beta.tmp", true, true},
    {"updater", "updater.exe", false, false},
    {"updater_dangling", "updater.exe", false, true},
    {"sound", "alert.wav", false, false},
    {"language_file", "engl.lng", false, false},
};

class UpdateDownloadLink : public UpdateDownload, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(UpdateDownloadLink, IsRefusedLikeAnUnwritableFileAndNothingRuns) {
  const LinkCase& c = GetParam();
  const std::string at = (c.inWorkingFolder ? working.Dir() : appDir).File(c.file);
  const PlantedLink link(at, c.dangling ? nullptr : "someone else's");
  WriteUpdateIni("");
  Form1->ud3->Click();
  EXPECT_TRUE(link.Untouched());
  ASSERT_EQ(MessageBoxes().size(), 1u);
  // The new program file is named relative to the working folder.
  const std::string named = c.inWorkingFolder ? std::string(c.file) : at;
  EXPECT_EQ(MessageBoxes()[0].text.rfind("Cannot create file \"" + named + "\"", 0), 0u)
      << MessageBoxes()[0].text;
  EXPECT_TRUE(NothingStarted());
  EXPECT_FALSE(Terminated());
  EXPECT_FALSE(UpdateCommandRunning());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateDownloadLink, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateDownload, SignedUpdaterSwappedForALinkAfterItsDownloadIsNeitherChangedNorStarted) {
  // Someone else's signed program: the update must neither make it executable nor start it.
  const std::string updater = appDir.File("updater.exe");
  const PlantedLink link(updater, nullptr);
  std::filesystem::remove(updater);
  WriteFile(link.Target(), key.Sign(kUpdater));
  ::chmod(link.Target().c_str(), 0644);
  WriteUpdateIni("");
  {
    // As soon as the download has left the updater, a link takes its place.
    bool swapped = false;
    const EveryTurn swap([&] {
      if (swapped || !std::filesystem::is_regular_file(updater)) return;
      link.Plant();
      swapped = true;
    });
    Form1->ud3->Click();
    EXPECT_TRUE(swapped);
  }
  EXPECT_TRUE(NothingStarted());
  EXPECT_FALSE(Terminated());
  EXPECT_EQ(Form1->ud2->Caption(), kRefused);
  EXPECT_TRUE(std::filesystem::is_symlink(updater));
  EXPECT_EQ(ReadFile(link.Target()), key.Sign(kUpdater));
  EXPECT_EQ(Mode(link.Target()), 0644u);
}

TEST_F(UpdateDownload, BackDuringTheDownloadsIsIgnored) {
  WriteUpdateIni("");
  Form1->update->Show();
  Form1->back->Show();
  {
    const EveryTurn back([] { Form1->back->Click(); });
    Form1->ud3->Click();
    EXPECT_GE(back.Turns(), 4);
  }
  EXPECT_TRUE(Form1->update->Visible());
  // The hand-over file is there for the updater.
  EXPECT_TRUE(std::filesystem::exists(appDir.File("update.ini")));
  ExpectUpdaterStarted();
}

}  // namespace
