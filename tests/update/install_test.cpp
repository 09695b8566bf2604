// The update download (ud3): the files go to the staging folder, the publisher's signed manifest
// vouches for each of them, and only then are they installed and the updater started.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>

#include <QCoreApplication>

#include <map>

#include "core/Unit1.h"
#include "platform/win/Services.h"
#include "tests/support/PrintCase.h"
#include "tests/update/UpdateFixture.h"
#include "update/Download.h"
#include "update/Signature.h"
#include "update/Staging.h"
#include "update/Update.h"

namespace {

using namespace std::string_literals;
using platform::testing::MessageBoxes;
using platform::testing::ProgramStarts;
using platform::testing::ShellExecutes;
using platform::testing::Terminated;

// The caption ud2 shows when the download is refused. ExpectRefused and the test with an earlier
// updater compare it exactly, so any change to the wording must be made here too.
constexpr const char* kRefused = "Update nicht vertrauenswürdig – nichts installiert";
// The updater as the server delivers it. ExpectInstalled checks this text twice: once in the copy
// left in the program folder, and once in the bytes the started handle pointed to.
const std::string kUpdater = "#!/bin/sh\necho updating\n";
const std::string kProgram = "new program";
const std::string kSound = "RIFF new sound";
const std::string kLanguage = "[Form1]\r\n";
// What the program folder holds before the update.
const std::string kOldSound = "RIFF old sound";
// Each old file differs from what the server delivers. A refused or unfinished update leaves these
// bytes in place, while a finished one replaces them.
const std::string kOldLanguage = "[Form1]\r\n#01 =old\r\n";

// Returns the permission bits plus the setuid, setgid and sticky bits. stat follows links, so for
// /proc/self/fd/N it reports the opened file. A path that cannot be read leaves the zeroed struct,
// and the result is 0.
unsigned Mode(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Returns the SHA-256 digest as 64 lower-case hex characters. Each of the 32 bytes gives two
// characters, high nibble first. For example, byte 0xA7 gives "a7". This matches the digest format
// ManifestText writes.
std::string Sha256(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string text;
  for (unsigned i = 0; i < size; ++i) {
    static constexpr char kHex[] = "0123456789abcdef";
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return text;
}

// The file a start was given, as it was at that moment.
struct StartedFile {
  std::string name;  // what the started handle's name led to
  // The folder the start was asked to run in. ExpectInstalled requires it to be the staging
  // folder.
  std::string directory;
  // Read through the descriptor's /proc entry when the start happens. A file put at the same path
  // later does not change it.
  std::string content;
  // The mode of the opened file itself. 0755 means the file actually started was executable,
  // whatever its path names afterwards.
  unsigned mode;
};

// True only when neither kind of start was recorded: neither a shell Execute nor a
// descriptor-based StartProgram.
bool NothingStarted() {
  return ShellExecutes().empty() && ProgramStarts().empty();
}

// Records each start like the test shell and looks at the program file it was given.
class InspectingShell : public platform::Shell {
 public:
  // Keeps a reference to the fixture's vector, so every start lands where the test reads it. The
  // fixture must outlive any use of this shell.
  explicit InspectingShell(std::vector<StartedFile>& started) : started_(started) {}
  // Records the call in the shared list and reports success without running anything.
  // ExpectInstalled requires this list to stay empty.
  bool Execute(const std::string& verb, const std::string& file, const std::string& parameters,
               const std::string& directory, int showCmd) override {
    ShellExecutes().push_back({verb, file, parameters, directory, showCmd});
    return true;
  }
  bool StartProgram(int file, const std::string& directory) override {
    // The descriptor is resolved through /proc/self/fd. Name, content and mode then all describe
    // the file the update opened, not whatever its path names now.
    const std::string opened = "/proc/self/fd/" + std::to_string(file);
    // A failed read_symlink is kept here and ignored, which leaves the recorded name empty.
    std::error_code missing;
    const std::string name = std::filesystem::read_symlink(opened, missing).string();
    ProgramStarts().push_back({name, directory});
    started_.push_back({name, directory, ReadFile(opened), Mode(opened)});
    // Reporting success lets the update go on to terminate the program, which ExpectInstalled
    // checks through Terminated().
    return true;
  }

 private:
  // Owned by the UpdateDownload fixture, which hands it to this shell in SetUp.
  std::vector<StartedFile>& started_;
};

// A manifest's lines: the program, the version and "digest  name" for each file.
std::string ManifestText(const std::string& program, const std::string& version,
                         const std::map<std::string, std::string>& files) {
  // For one sound file this gives "program Zumbel\nversion 1.09\n<64 hex>  alert.wav\n", with two
  // blanks between digest and name. std::map gives the file lines in name order.
  std::string text = "program " + program + "\nversion " + version + "\n";
  for (const auto& [name, content] : files)
    text += Sha256(content) + "  " + name + "\n";
  return text;
}

// Prepares a program folder holding the old sound and language files, a server offering four new
// files, and a shell that inspects whatever is started.
class UpdateDownload : public UpdateTest {
 protected:
  void SetUp() override {
    // The base setup runs first, so the shell installed next replaces the one it leaves.
    UpdateTest::SetUp();
    platform::Services().shell = std::make_unique<InspectingShell>(started);
    // Manifests signed with this test's key then verify. The no_key_configured refusal case clears
    // the key again.
    UpdatePublisherKey = key.PublicPem();
    WriteFile(appDir.File("alert.wav"), kOldSound);
    WriteFile(appDir.File("engl.lng"), kOldLanguage);
    // Every route serves the new content. Individual tests later call Route again for a path to
    // make that download fail or deliver other bytes.
    server.Route("/files/program", HttpResponse(200, kProgram));
    server.Route("/files/updater", HttpResponse(200, kUpdater));
    server.Route("/files/alert.wav", HttpResponse(200, kSound));
    server.Route("/files/engl.lng", HttpResponse(200, kLanguage));
  }

  // The local update.ini as the check leaves it, with the four URLs and the given keys.
  void WriteUpdateIni(const std::string& keys) {
    // #03, #06, #07 and #08 hold the download URLs of program, updater, sound and language file.
    // The given keys come last, so cases can add #04 (the new program's name) or #09 (the size).
    WriteFile(appDir.File("update.ini"), "[Update]\r\n#03=" + server.Url("/files/program") +
                                             "\r\n#06=" + server.Url("/files/updater") +
                                             "\r\n#07=" + server.Url("/files/alert.wav") +
                                             "\r\n#08=" + server.Url("/files/engl.lng") +
                                             "\r\n#05=" + appDir.Path() + "/zumbel\r\n" + keys);
  }

  // The four files as the publisher made them, the new program under the name given.
  static std::map<std::string, std::string> Files(
      const std::string& program = "Zumbel ver. 1.06 beta") {
    // The default program name is the one the update stages under when #04 is absent or not
    // accepted as a plain name.
    return {{program, kProgram},
            {"updater.exe", kUpdater},
            {"alert.wav", kSound},
            {"engl.lng", kLanguage}};
  }

  // Serves the manifest of the files, signed with the test's key.
  void ServeManifest(const std::map<std::string, std::string>& files,
                     const std::string& version = "1.09") {
    // The body is whatever Sign returns for the manifest text. Serve places it where the update
    // fetches it: "/orvazumbel/update.manifest", as the target lists show. 1.09 is newer than the
    // running version.
    Serve("update.manifest", HttpResponse(200, key.Sign(ManifestText("Zumbel", version, files))));
  }

  // Lies inside the program folder. The staged program and the manifest stay there after
  // installing.
  std::string Staging() const { return appDir.File("update-staging"); }

  // The staging folder must end up with exactly the staged program and the manifest. Every other
  // file has been moved into the program folder.
  void ExpectInstalled(const std::string& programName) {
    // The updater is started through the handle of the file checked, now in the program folder,
    // in the staging folder where the new program file lies; never through the desktop.
    EXPECT_TRUE(ShellExecutes().empty());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].name, appDir.File("updater.exe"));
    EXPECT_EQ(started[0].directory, Staging());
    EXPECT_EQ(started[0].content, kUpdater);
    // Checked through the handle. The file that was started was made executable, not just some
    // file at that path.
    EXPECT_EQ(started[0].mode, 0755u);
    EXPECT_TRUE(Terminated());
    EXPECT_EQ(ReadFile(appDir.File("updater.exe")), kUpdater);
    EXPECT_EQ(ReadFile(appDir.File("alert.wav")), kSound);
    EXPECT_EQ(ReadFile(appDir.File("engl.lng")), kLanguage);
    EXPECT_EQ(FileNames(Staging()),
              (std::vector<std::string>{programName + ".tmp", "update.manifest"}));
    EXPECT_EQ(ReadFile(Staging() + "/" + programName + ".tmp"), kProgram);
    // Nothing outside the program folder.
    EXPECT_TRUE(FileNames(working.Dir().Path()).empty());
  }

  // The state a refused download must leave: old files unchanged, no updater in the program
  // folder, nothing started, and an empty working folder.
  void ExpectNothingInstalled() {
    EXPECT_TRUE(NothingStarted());
    EXPECT_FALSE(Terminated());
    EXPECT_EQ(ReadFile(appDir.File("alert.wav")), kOldSound);
    EXPECT_EQ(ReadFile(appDir.File("engl.lng")), kOldLanguage);
    EXPECT_FALSE(std::filesystem::exists(appDir.File("updater.exe")));
    EXPECT_TRUE(FileNames(working.Dir().Path()).empty());
  }

  // A refusal is reported only in the caption, with no message box, and the staging folder is
  // removed. The cases where a file cannot take its place differ here and show a message box.
  void ExpectRefused() {
    ExpectNothingInstalled();
    EXPECT_EQ(Form1->ud2->Caption(), kRefused);
    EXPECT_FALSE(std::filesystem::exists(Staging()));
    EXPECT_TRUE(MessageBoxes().empty());
  }

  // A fresh key per test. Only manifests it signs verify, unless a case clears the configured
  // public key.
  SigningKey key;
  // Its folder must stay empty in every outcome, which shows that nothing is written outside the
  // program folder.
  WorkingFolder working;
  std::vector<StartedFile> started;
};

// keys is appended to update.ini. shownSize is both the expected UpdateSize and the end of the
// caption.
struct SizeCase {
  const char* name;
  const char* keys;
  const char* shownSize;
};

// Lets gtest print a case by its fields when it fails.
void PrintTo(const SizeCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.keys, c.shownSize);
}

const SizeCase kSizes[] = {
    {"announced", "#09=1234KB\r\n", "1234KB"},
    {"missing", "", "???KB"},
};

class UpdateDownloadSize : public UpdateDownload, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(UpdateDownloadSize, FetchesEverythingChecksItInstallsItAndHandsOver) {
  // #04 names the new program, so the manifest must list it under that name for the staged file to
  // be accepted.
  WriteUpdateIni(std::string("#04=Zumbel ver. 1.09 beta\r\n") + GetParam().keys);
  ServeManifest(Files("Zumbel ver. 1.09 beta"));
  Form1->ud3->Click();
  ExpectInstalled("Zumbel ver. 1.09 beta");
  EXPECT_EQ(UpdateSize, GetParam().shownSize);
  EXPECT_EQ(Form1->ud2->Caption(), "Downloaded: 5KB | " + std::string(GetParam().shownSize));
  // The four files are fetched in this order, and the manifest is fetched last, after all the
  // files it vouches for.
  EXPECT_EQ(server.Targets(),
            (std::vector<std::string>{"/files/program", "/files/updater", "/files/alert.wav",
                                      "/files/engl.lng", "/orvazumbel/update.manifest"}));
  // The program folder holds exactly these entries. Nothing extra is left there.
  EXPECT_EQ(AppDirFiles(), (std::vector<std::string>{"alert.wav", "engl.lng", "update-staging",
                                                     "update.ini", "updater.exe"}));
  EXPECT_TRUE(MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateDownloadSize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateDownload, UpdateOfSomeFilesOnlyInstallsThoseAndKeepsTheOthers) {
  // Only the program and updater URLs are given, so only those two are fetched and only those two
  // need to be in the manifest.
  WriteFile(appDir.File("update.ini"), "[Update]\r\n#03=" + server.Url("/files/program") +
                                           "\r\n#06=" + server.Url("/files/updater") + "\r\n");
  ServeManifest({{"Zumbel ver. 1.06 beta", kProgram}, {"updater.exe", kUpdater}});
  Form1->ud3->Click();
  ASSERT_EQ(started.size(), 1u);
  // Files without a URL are neither fetched nor replaced.
  EXPECT_EQ(ReadFile(appDir.File("alert.wav")), kOldSound);
  EXPECT_EQ(ReadFile(appDir.File("engl.lng")), kOldLanguage);
  EXPECT_EQ(ReadFile(Staging() + "/Zumbel ver. 1.06 beta.tmp"), kProgram);
}

struct NameCase {
  const char* name;
  // Appended to update.ini. The zero-byte cases use std::string literals so the byte and what
  // follows it survive.
  std::string keys;
  const char* program;  // its name in the manifest; staged with ".tmp"
};

void PrintTo(const NameCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.keys, c.program);
}

// Only the plain and umlaut names are kept. The umlaut in Windows-1252 is turned into UTF-8. Any
// name with a folder part, drive prefix, dot name, control character, or that is empty falls back
// to the default name, so the staged file always stays inside the staging folder.
const NameCase kNames[] = {
    {"missing", "", "Zumbel ver. 1.06 beta"},
    {"plain", "#04=Zumbel 1.09\r\n", "Zumbel 1.09"},
    {"empty", "#04=\r\n", "Zumbel ver. 1.06 beta"},
    {"parent_folder", "#04=../escaped\r\n", "Zumbel ver. 1.06 beta"},
    {"sub_folder", "#04=sub/x\r\n", "Zumbel ver. 1.06 beta"},
    {"absolute", "#04=/tmp/zumbel-absolute\r\n", "Zumbel ver. 1.06 beta"},
    {"backslash", "#04=..\\escaped\r\n", "Zumbel ver. 1.06 beta"},
    {"drive", "#04=C:escaped\r\n", "Zumbel ver. 1.06 beta"},
    {"lower_case_drive", "#04=c:escaped\r\n", "Zumbel ver. 1.06 beta"},
    {"dot", "#04=.\r\n", "Zumbel ver. 1.06 beta"},
    {"dot_dot", "#04=..\r\n", "Zumbel ver. 1.06 beta"},
    // A zero byte would cut ".tmp" off where the name reaches the file system.
    {"zero_byte", "#04=.xsessionrc\0\r\n"s, "Zumbel ver. 1.06 beta"},
    {"zero_byte_inside", "#04=Zumbel\0/../../x\r\n"s, "Zumbel ver. 1.06 beta"},
    {"carriage_return", "#04=Zumbel\r1.09\r\n", "Zumbel ver. 1.06 beta"},
    {"tab", "#04=Zumbel\t1.09\r\n", "Zumbel ver. 1.06 beta"},
    {"escape", "#04=Zumbel\x1B[2J\r\n", "Zumbel ver. 1.06 beta"},
    {"delete", "#04=Zumbel\x7F\r\n", "Zumbel ver. 1.06 beta"},
    {"c1_control_utf8", "#04=Zumbel\xC2\x85\r\n", "Zumbel ver. 1.06 beta"},
    {"c1_control_windows_1252", "#04=Zumbel\x81\r\n", "Zumbel ver. 1.06 beta"},
    {"umlaut_utf8", "#04=Zumbel f\xC3\xBCr alle\r\n", "Zumbel für alle"},
    {"umlaut_windows_1252", "#04=Zumbel f\xFCr alle\r\n", "Zumbel für alle"},
};

class UpdateDownloadName : public UpdateDownload, public ::testing::WithParamInterface<NameCase> {};

TEST_P(UpdateDownloadName, NewProgramGoesIntoTheStagingFolderUnderAPlainName) {
  // No URL keys are passed, only #04. WriteUpdateIni adds the four URLs itself.
  WriteUpdateIni(GetParam().keys);
  ServeManifest(Files(GetParam().program));
  Form1->ud3->Click();
  ExpectInstalled(GetParam().program);
  // The absolute and parent-folder names would have written at these two places, had they been
  // used as given.
  EXPECT_FALSE(std::filesystem::exists("/tmp/zumbel-absolute.tmp"));
  EXPECT_FALSE(std::filesystem::exists(appDir.File("escaped.tmp")));
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateDownloadName, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

// What the server offers in a case: its manifest (made with the test's key and another one) and
// a change to the files it serves.
struct RefusalCase {
  const char* name;
  // Builds the served manifest from the test's key and an unrelated key. Cases that need another
  // signer use the second one.
  std::function<HttpResponse(const SigningKey& key, const SigningKey& other)> manifest;
  // Changes routes after SetUp, so a file can fail or arrive with other bytes than the manifest
  // vouches for.
  std::function<void(HttpServer& server)> serve;
  // When false, the test clears UpdatePublisherKey, so no signature can verify at all.
  bool keyConfigured;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  // The two function members cannot be printed, so only the name and the key flag are shown.
  PrintCase(os, c.name, c.keyConfigured);
}

// Lists the same four files as Files() does with its default program name, for use outside the
// fixture.
std::map<std::string, std::string> AllFiles() {
  return {{"Zumbel ver. 1.06 beta", kProgram},
          {"updater.exe", kUpdater},
          {"alert.wav", kSound},
          {"engl.lng", kLanguage}};
}

HttpResponse Signed(const SigningKey& key, const std::string& text) {
  return HttpResponse(200, key.Sign(text));
}

// Flips the lowest bit of the byte at the index. For example, 'a' (0x61) becomes '`' (0x60). The
// index must lie inside the text.
std::string Flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  return bytes;
}

// Leaves the four routes from SetUp as they are, so every file arrives with the content the
// manifest vouches for.
void ServeAll(HttpServer&) {}

// Every case gets one thing wrong, and each must end in the same refusal: nothing installed,
// nothing started, staging folder gone.
const RefusalCase kRefusals[] = {
    {"no_key_configured",
     [](const SigningKey& key, auto&) {
       return Signed(key, ManifestText("Zumbel", "1.09", AllFiles()));
     },
     ServeAll, false},
    {"manifest_missing", [](auto&, auto&) { return HttpResponse(404, "missing"); }, ServeAll, true},
    {"manifest_unsigned",
     [](auto&, auto&) { return HttpResponse(200, ManifestText("Zumbel", "1.09", AllFiles())); },
     ServeAll, true},
    {"manifest_signed_by_another_key",
     [](auto&, const SigningKey& other) {
       return Signed(other, ManifestText("Zumbel", "1.09", AllFiles()));
     },
     ServeAll, true},
    {"manifest_changed_after_signing",
     [](const SigningKey& key, auto&) {
       // One bit at offset 20 of the signed output is changed, and this alone must make
       // verification fail.
       return HttpResponse(200, Flipped(key.Sign(ManifestText("Zumbel", "1.09", AllFiles())), 20));
     },
     ServeAll, true},
    {"manifest_no_manifest",
     [](const SigningKey& key, auto&) { return Signed(key, "<html>Wartung</html>\n"); }, ServeAll,
     true},
    {"older_version",
     [](const SigningKey& key, auto&) {
       return Signed(key, ManifestText("Zumbel", "1.00", AllFiles()));
     },
     ServeAll, true},
    {"running_version",
     [](const SigningKey& key, auto&) {
       // The version already running is refused like an older one, so only a strictly higher
       // version is installed.
       return Signed(key, ManifestText("Zumbel", "1.08", AllFiles()));
     },
     ServeAll, true},
    {"another_program",
     [](const SigningKey& key, auto&) {
       // A correctly signed manifest for another program name is refused even though its version
       // is higher.
       return Signed(key, ManifestText("Wecker Pro", "2.0", AllFiles()));
     },
     ServeAll, true},
    {"sound_swapped_on_the_way",
     [](const SigningKey& key, auto&) {
       return Signed(key, ManifestText("Zumbel", "1.09", AllFiles()));
     },
     [](HttpServer& server) {
       // The served sound no longer matches its digest in the manifest.
       server.Route("/files/alert.wav", HttpResponse(200, "RIFF silence"));
     },
     true},
    {"updater_swapped_on_the_way",
     [](const SigningKey& key, auto&) {
       return Signed(key, ManifestText("Zumbel", "1.09", AllFiles()));
     },
     [](HttpServer& server) {
       server.Route("/files/updater", HttpResponse(200, "#!/bin/sh\necho evil\n"));
     },
     true},
    {"file_not_in_the_manifest",
     [](const SigningKey& key, auto&) {
       auto files = AllFiles();
       // The language file is still fetched, but the manifest leaves it out. Every fetched file
       // must be listed.
       files.erase("engl.lng");
       return Signed(key, ManifestText("Zumbel", "1.09", files));
     },
     ServeAll, true},
    {"file_of_the_manifest_not_fetched",
     [](const SigningKey& key, auto&) {
       return Signed(key, ManifestText("Zumbel", "1.09", AllFiles()));
     },
     [](HttpServer& server) { server.Route("/files/engl.lng", HttpResponse(404, "missing")); },
     true},
    {"updater_not_fetched",
     [](const SigningKey& key, auto&) {
       return Signed(key, ManifestText("Zumbel", "1.09", AllFiles()));
     },
     [](HttpServer& server) { server.Route("/files/updater", HttpResponse(404, "missing")); },
     true},
    {"no_updater",
     [](const SigningKey& key, auto&) {
       auto files = AllFiles();
       // Neither listed nor fetched: an update without an updater is refused.
       files.erase("updater.exe");
       return Signed(key, ManifestText("Zumbel", "1.09", files));
     },
     [](HttpServer& server) { server.Route("/files/updater", HttpResponse(404, "missing")); },
     true},
};

class UpdateDownloadRefusal : public UpdateDownload,
                              public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UpdateDownloadRefusal, NothingIsInstalledOrStartedAndTheProgramRuns) {
  const SigningKey other;
  Serve("update.manifest", GetParam().manifest(key, other));
  GetParam().serve(server);
  // Cleared after the manifest is built, so the case is refused only because no key is configured.
  if (!GetParam().keyConfigured) UpdatePublisherKey.clear();
  WriteUpdateIni("");
  Form1->ud3->Click();
  ExpectRefused();
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateDownloadRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateDownload, UpdaterOfAnEarlierUpdateIsNeverStarted) {
  // Checked and left by an earlier update; this time its download fails.
  WriteFile(appDir.File("updater.exe"), kUpdater);
  ::chmod(appDir.File("updater.exe").c_str(), 0755);
  // The updater download fails, so the executable copy left by an earlier update must not be
  // started instead.
  server.Route("/files/updater", HttpResponse(503, "later"));
  ServeManifest(AllFiles());
  WriteUpdateIni("");
  Form1->ud3->Click();
  EXPECT_TRUE(NothingStarted());
  EXPECT_FALSE(Terminated());
  // The earlier updater does not make the update count as complete, and the old sound stays.
  EXPECT_EQ(Form1->ud2->Caption(), kRefused);
  EXPECT_EQ(ReadFile(appDir.File("alert.wav")), kOldSound);
}

TEST_F(UpdateDownload, AfterACheckWithoutOfferTheRunningVersionIsNotInstalledAgain) {
  // The server offers version " 1.08", the running version, so the check finds nothing to offer.
  const std::string iniText = "[Update]\r\n#01=\" 1.08\"\r\n#03=" + server.Url("/files/program") +
                              "\r\n#06=" + server.Url("/files/updater") + "\r\n";
  Serve("update.ini", HttpResponse(200, iniText));
  ServeManifest({{"Zumbel ver. 1.06 beta", kProgram}, {"updater.exe", kUpdater}}, "1.08");
  Form1->updt->Click();
  ASSERT_EQ(Form1->ud2->Caption(), "keine Updates vorhanden!");
  // The check itself fetched one block, the update.ini.
  const int afterCheck = DownloadedBlocks;
  EXPECT_EQ(afterCheck, 1);
  // ud3 still downloads after a check without an offer. The manifest at 1.08 then refuses the
  // running version.
  Form1->ud3->Click();
  EXPECT_TRUE(NothingStarted());
  EXPECT_EQ(Form1->ud2->Caption(), kRefused);
  // The count went on from the check: the program file, the updater and the manifest.
  EXPECT_EQ(DownloadedBlocks, afterCheck + 3);
}

TEST_F(UpdateDownload, EarlierStagedFilesAreNotTakenForThisUpdate) {
  // An earlier run left a checked program file in the staging folder; this run cannot fetch it.
  std::filesystem::create_directory(Staging());
  WriteFile(Staging() + "/Zumbel ver. 1.06 beta.tmp", kProgram);
  // Only the earlier staged copy exists. Taking it would install a file this run never downloaded.
  server.Route("/files/program", HttpResponse(404, "missing"));
  ServeManifest(AllFiles());
  WriteUpdateIni("");
  Form1->ud3->Click();
  ExpectRefused();
}

TEST_F(UpdateDownload, FileThatCannotTakeItsPlaceEndsTheCommandBeforeAnythingIsInstalled) {
  // A folder in the place of the language file.
  std::filesystem::remove(appDir.File("engl.lng"));
  // A folder with content in the place of a file cannot be replaced by it.
  std::filesystem::create_directories(appDir.File("engl.lng/in-the-way"));
  ServeManifest(AllFiles());
  WriteUpdateIni("");
  Form1->ud3->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  // The message names the path that could not be created.
  EXPECT_NE(MessageBoxes()[0].text.find(appDir.File("engl.lng")), std::string::npos)
      << MessageBoxes()[0].text;
  EXPECT_TRUE(NothingStarted());
  EXPECT_FALSE(Terminated());
  EXPECT_EQ(ReadFile(appDir.File("alert.wav")), kOldSound);
  EXPECT_FALSE(std::filesystem::exists(appDir.File("updater.exe")));
  // The command ends even though it stopped after its downloads.
  EXPECT_FALSE(UpdateCommandRunning());
}

TEST_F(UpdateDownload, CommandsDuringTheDownloadAreIgnored) {
  WriteUpdateIni("");
  ServeManifest(AllFiles());
  // Queued calls run only when the event loop next turns. That happens inside the first Click
  // while it is downloading, so these clicks arrive during the download.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        Form1->ud3->Click();
        Form1->updt->Click();
      },
      Qt::QueuedConnection);
  Form1->ud3->Click();
  // Each file and the manifest are fetched exactly once. The queued ud3 and updt clicks started
  // nothing.
  EXPECT_EQ(server.Targets(),
            (std::vector<std::string>{"/files/program", "/files/updater", "/files/alert.wav",
                                      "/files/engl.lng", "/orvazumbel/update.manifest"}));
  ExpectInstalled("Zumbel ver. 1.06 beta");
}

struct LinkCase {
  const char* name;
  // The file in the program folder that a link replaces before the update.
  const char* file;
  bool dangling;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.file, c.dangling);
}

const LinkCase kLinks[] = {
    {"updater", "updater.exe", false},
    {"updater_dangling", "updater.exe", true},
    {"sound", "alert.wav", false},
    {"language_file", "engl.lng", false},
};

class UpdateDownloadLink : public UpdateDownload, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(UpdateDownloadLink, InThePlaceOfAFileIsRefusedBeforeAnythingIsInstalled) {
  const LinkCase& c = GetParam();
  const std::string at = appDir.File(c.file);
  // With no target text the link is dangling. Otherwise it points to a file holding "someone
  // else's".
  const PlantedLink link(at, c.dangling ? nullptr : "someone else's");
  WriteUpdateIni("");
  ServeManifest(AllFiles());
  Form1->ud3->Click();
  EXPECT_TRUE(link.Untouched());
  ASSERT_EQ(MessageBoxes().size(), 1u);
  // The exact message shown for the link. Nothing is written through it and nothing is installed.
  EXPECT_EQ(MessageBoxes()[0].text, "Cannot create file \"" + at + "\". It is a symbolic link");
  EXPECT_TRUE(NothingStarted());
  EXPECT_FALSE(Terminated());
  EXPECT_FALSE(UpdateCommandRunning());
  // In the sound case the sound itself is the link, so its old content cannot be checked.
  if (c.file != std::string("alert.wav")) {
    EXPECT_EQ(ReadFile(appDir.File("alert.wav")), kOldSound);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateDownloadLink, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateDownload, LinkInTheWorkingFolderIsNeitherFollowedNorTouched) {
  // The link has the name the staged program would get if it were written to the working folder
  // instead of the staging folder.
  const PlantedLink link(working.Dir().File("Zumbel ver. 1.06 beta.tmp"));
  WriteUpdateIni("");
  ServeManifest(AllFiles());
  Form1->ud3->Click();
  EXPECT_TRUE(link.Untouched());
  // The link is still the only entry in the working folder, and the update still finished with one
  // start.
  EXPECT_EQ(FileNames(working.Dir().Path()), std::vector<std::string>{"Zumbel ver. 1.06 beta.tmp"});
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(UpdateDownload, LinkAsTheStagingFolderGoesWithoutWhatItNames) {
  const TempDir elsewhere;
  WriteFile(elsewhere.File("keep"), "someone else's");
  // The staging folder name is taken by a link to a folder holding someone else's file.
  std::filesystem::create_directory_symlink(elsewhere.Path(), Staging());
  WriteUpdateIni("");
  ServeManifest(AllFiles());
  Form1->ud3->Click();
  ExpectInstalled("Zumbel ver. 1.06 beta");
  // The link is replaced by a real folder. The folder it named keeps only its own file.
  EXPECT_FALSE(std::filesystem::is_symlink(Staging()));
  EXPECT_EQ(FileNames(elsewhere.Path()), std::vector<std::string>{"keep"});
  // A newly made staging folder can be used only by its owner.
  EXPECT_EQ(Mode(Staging()), 0700u);
}

TEST_F(UpdateDownload, UpdaterSwappedForALinkAfterItsDownloadIsNeitherChangedNorStarted) {
  // Someone else's program that matches the manifest: the update must neither make it executable
  // nor start it.
  const std::string updater = Staging() + "/updater.exe";
  const TempDir elsewhere;
  const std::string victim = elsewhere.File("victim");
  // The victim has the updater's exact content, so it matches the digest in the manifest.
  WriteFile(victim, kUpdater);
  ::chmod(victim.c_str(), 0644);
  WriteUpdateIni("");
  ServeManifest(AllFiles());
  {
    // As soon as the download has left the updater, a link takes its place.
    bool swapped = false;
    // Runs on every turn of the event loop during the download. The flag allows one swap, and only
    // once the updater exists as a regular file in the staging folder.
    const EveryTurn swap([&] {
      if (swapped || !std::filesystem::is_regular_file(updater)) return;
      std::filesystem::remove(updater);
      std::filesystem::create_symlink(victim, updater);
      swapped = true;
    });
    Form1->ud3->Click();
    // Without the swap this test would check nothing.
    EXPECT_TRUE(swapped);
  }
  ExpectRefused();
  EXPECT_EQ(ReadFile(victim), kUpdater);
  // Unchanged mode shows the update did not make the file executable through the link.
  EXPECT_EQ(Mode(victim), 0644u);
}

TEST_F(UpdateDownload, BackDuringTheDownloadsIsIgnored) {
  WriteUpdateIni("");
  ServeManifest(AllFiles());
  // Both controls must be visible for the back click to have any effect.
  Form1->update->Show();
  Form1->back->Show();
  {
    // Clicks back on every turn of the event loop while ud3 runs.
    const EveryTurn back([] { Form1->back->Click(); });
    Form1->ud3->Click();
    // At least four turns means back was clicked during the downloads, not just once before or
    // after.
    EXPECT_GE(back.Turns(), 4);
  }
  // The update view stays shown because every back click was ignored.
  EXPECT_TRUE(Form1->update->Visible());
  // The hand-over file is there for the updater.
  EXPECT_TRUE(std::filesystem::exists(appDir.File("update.ini")));
  ExpectInstalled("Zumbel ver. 1.06 beta");
}

}  // namespace
