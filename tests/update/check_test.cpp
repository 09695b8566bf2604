// The update check (updt) and closing the panel (back) against a local update server.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/Unit1.h"
#include "platform/forms/IniFiles.h"
#include "tests/support/PrintCase.h"
#include "tests/update/UpdateFixture.h"
#include "update/Download.h"
#include "update/Update.h"

namespace {

using platform::testing::MessageBoxes;

class UpdateCheck : public UpdateTest {
 protected:
  // This is the panel after update.ini could not be downloaded: the two error lines, ud3 and vinfo
  // hidden, and only back left to close the panel.
  void ExpectFailedState() {
    EXPECT_TRUE(Form1->update->Visible());
    EXPECT_EQ(Form1->ud1->Caption(), "Fehler beim Herunterladen der update.ini");
    EXPECT_EQ(Form1->ud2->Caption(), "Prüfen Sie Ihre Internetverbindung!");
    EXPECT_FALSE(Form1->ud3->Visible());
    EXPECT_FALSE(Form1->vinfo->Visible());
    EXPECT_TRUE(Form1->back->Visible());
  }
  // This is the panel after a completed check. ud2 is left to each test because its text depends
  // on whether a version is on offer.
  void ExpectCheckedState() {
    EXPECT_TRUE(Form1->update->Visible());
    EXPECT_EQ(Form1->ud1->Caption(), "Updateprüfung abgeschlossen!");
    EXPECT_TRUE(Form1->ud3->Visible());
    EXPECT_TRUE(Form1->vinfo->Visible());
    EXPECT_TRUE(Form1->back->Visible());
  }
};

struct VersionCase {
  const char* name;
  const char* keys;         // of the server's update.ini
  const char* languageKey;  // "Form1" "#20" of the language file; nullptr: none
  const char* ud2;
  const char* ud3;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.keys, c.languageKey, c.ud2, c.ud3);
}

// Only the quoted value " 1.08", leading blank included, counts as no update, while an unquoted
// 1.08 is still offered. The offer text is "auf Version" directly followed by the value, so any
// blank comes from the value. A language text for #20 replaces the offer text, but only when there
// is an offer.
const VersionCase kVersions[] = {
    {"unquoted_109", "#01=1.09\r\n", nullptr, "", "auf Version1.09 beta aktuallisieren"},
    {"quoted_blank_109", "#01=\" 1.09\"\r\n", nullptr, "", "auf Version 1.09 beta aktuallisieren"},
    {"unquoted_108_is_on_offer", "#01=1.08\r\n", nullptr, "",
     "auf Version1.08 beta aktuallisieren"},
    {"quoted_blank_108", "#01=\" 1.08\"\r\n", nullptr, "keine Updates vorhanden!",
     "erneut herunterladen"},
    {"missing", "#02=\r\n", nullptr, "keine Updates vorhanden!", "erneut herunterladen"},
    {"language_file_text", "#01=1.09\r\n", "Jetzt aktualisieren", "", "Jetzt aktualisieren"},
    {"language_file_ignored_without_offer", "#01=\" 1.08\"\r\n", "Jetzt aktualisieren",
     "keine Updates vorhanden!", "erneut herunterladen"},
};

class UpdateCheckVersion : public UpdateCheck, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UpdateCheckVersion, ReportsWhetherAnotherVersionIsOnOffer) {
  const VersionCase& c = GetParam();
  if (c.languageKey) {
    // The language file lies in the program folder and holds only key #20 of section Form1.
    LanguageFile = appDir.File("deu.lng");
    WriteFile(LanguageFile, std::string("[Form1]\r\n#20=") + c.languageKey + "\r\n");
  }
  // The preset caption shows whether the check rewrote ud3. In the no-offer cases it stays as set
  // here.
  Form1->ud3->SetCaption("erneut herunterladen");
  ServeUpdateIni(c.keys);
  // The handler is called directly here, where the other tests go through Click.
  Form1->updtClick(nullptr);
  ExpectCheckedState();
  EXPECT_EQ(Form1->ud2->Caption(), c.ud2);
  EXPECT_EQ(Form1->ud3->Caption(), c.ud3);
  EXPECT_TRUE(MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckVersion, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// #05 is not served by the server. The program writes it into the stored update.ini as its own
// path. The notes named by #02 are fetched second and stored as versionsinfo.txt.
TEST_F(UpdateCheck, StoresUpdateIniWithTheProgramPathAndTheVersionNotes) {
  server.Route("/notes/v109.txt", HttpResponse(200, "Neu in 1.09"));
  ServeUpdateIni("#01=1.09\r\n#02=" + server.Url("/notes/v109.txt") + "\r\n#04=Zumbel 1.09\r\n");
  Form1->updt->Click();
  const TIniFile ini(appDir.File("update.ini"));
  EXPECT_EQ(ini.ReadString("Update", "#05", ""), appDir.Path() + "/zumbel");
  EXPECT_EQ(ini.ReadString("Update", "#04", ""), "Zumbel 1.09");
  EXPECT_EQ(ReadFile(appDir.File("versionsinfo.txt")), "Neu in 1.09");
  EXPECT_EQ(server.Targets(),
            (std::vector<std::string>{"/orvazumbel/update.ini", "/notes/v109.txt"}));
  // Two downloads of one block each, counted on from the start of the run.
  EXPECT_EQ(DownloadedBlocks, 2);
  // TextUpdateTo keeps the offer text shown on ud3.
  EXPECT_EQ(TextUpdateTo, "auf Version1.09 beta aktuallisieren");
}

TEST_F(UpdateCheck, MissingVersionNotesAreNotReported) {
  // The notes URL has no route, so the server answers 404. The check still completes and offers
  // the version, with neither a file nor a message box.
  ServeUpdateIni("#01=1.09\r\n#02=" + server.Url("/notes/none.txt") + "\r\n");
  Form1->updt->Click();
  ExpectCheckedState();
  EXPECT_FALSE(std::filesystem::exists(appDir.File("versionsinfo.txt")));
  EXPECT_EQ(Form1->ud3->Caption(), "auf Version1.09 beta aktuallisieren");
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(UpdateCheck, PageThatIsNoIniFileOffersNothing) {
  // A page with status 200 but no [Update] section is treated as offering nothing, not as a failed
  // download.
  Serve("update.ini", HttpResponse(200, "<html><body>Wartungsarbeiten</body></html>"));
  Form1->updt->Click();
  ExpectCheckedState();
  EXPECT_EQ(Form1->ud2->Caption(), "keine Updates vorhanden!");
}

struct FailureCase {
  const char* name;
  int status;  // 0: the server cannot be reached
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.status);
}

const FailureCase kFailures[] = {{"unreachable", 0}, {"not_found", 404}, {"server_error", 500}};

class UpdateCheckFailure : public UpdateCheck, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateCheckFailure, ShowsTheFailureAndStoresNoErrorPage) {
  if (GetParam().status == 0) {
    // With status 0 the whole update server address points nowhere.
    UpdateServer = UnreachableUrl("");
  } else {
    // The error page looks like an ini file that offers 6.66. The test proves that it is neither
    // stored nor acted upon.
    Serve("update.ini", HttpResponse(GetParam().status, "<html>[Update]\n#01=6.66</html>"));
  }
  Form1->updt->Click();
  ExpectFailedState();
  EXPECT_FALSE(std::filesystem::exists(appDir.File("update.ini")));
  EXPECT_TRUE(MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheck, SuccessAfterAFailureShowsTheButtonsAgain) {
  // The first click finds no route, so the failure state appears. The second click must bring back
  // ud3 and vinfo.
  Form1->updt->Click();  // nothing served yet: 404
  ExpectFailedState();
  ServeUpdateIni("#01=\" 1.08\"\r\n");
  Form1->updt->Click();
  ExpectCheckedState();
  EXPECT_EQ(Form1->ud2->Caption(), "keine Updates vorhanden!");
}

TEST_F(UpdateCheck, BackRemovesUpdateIniButKeepsTheVersionNotes) {
  server.Route("/notes.txt", HttpResponse(200, "Neu"));
  ServeUpdateIni("#01=1.09\r\n#02=" + server.Url("/notes.txt") + "\r\n");
  Form1->updt->Click();
  ASSERT_EQ(AppDirFiles(), (std::vector<std::string>{"update.ini", "versionsinfo.txt"}));
  // back deletes the stored update.ini but leaves the downloaded notes in place.
  Form1->back->Click();
  EXPECT_FALSE(Form1->update->Visible());
  EXPECT_EQ(AppDirFiles(), std::vector<std::string>{"versionsinfo.txt"});
  // The status lines keep their texts while the panel is hidden.
  EXPECT_EQ(Form1->ud1->Caption(), "Updateprüfung abgeschlossen!");
}

TEST_F(UpdateCheck, MenuItemStaysDisabledButItsHandlerIsBound) {
  // The menu item is disabled, yet Click still reaches updtClick.
  EXPECT_FALSE(Form1->updt->Enabled());
  ServeUpdateIni("#01=\" 1.08\"\r\n");
  Form1->updt->Click();
  ExpectCheckedState();
}

TEST_F(UpdateCheck, CommandsDuringTheCheckAreIgnored) {
  server.Route("/notes.txt", HttpResponse(200, "Neu"));
  ServeUpdateIni("#01=1.09\r\n#02=" + server.Url("/notes.txt") +
                 "\r\n#06=" + server.Url("/updater") + "\r\n");
  // Runs inside the first download's message processing, while the check is under way.
  bool ranDuringCheck = false;
  // The queued call runs during the message processing of the first download. The second updt
  // click and the ud3 click inside it must do nothing. That is why the targets show no second
  // update.ini and no fetch of the #06 updater address.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        ranDuringCheck = UpdateCommandRunning();
        Form1->updt->Click();
        Form1->ud3->Click();
      },
      Qt::QueuedConnection);
  Form1->updt->Click();
  EXPECT_TRUE(ranDuringCheck);
  EXPECT_FALSE(UpdateCommandRunning());
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/orvazumbel/update.ini", "/notes.txt"}));
  EXPECT_EQ(Form1->ud3->Caption(), "auf Version1.09 beta aktuallisieren");
}

struct LinkCase {
  const char* name;
  const char* file;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.file);
}

const LinkCase kLinks[] = {{"update_ini", "update.ini"}, {"version_notes", "versionsinfo.txt"}};

class UpdateCheckLink : public UpdateCheck, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(UpdateCheckLink, IsRefusedLikeAnUnwritableFile) {
  const std::string at = appDir.File(GetParam().file);
  // With the default content, the link points at an existing file of mode 0644 in another folder.
  const PlantedLink link(at);
  server.Route("/notes.txt", HttpResponse(200, "Neu"));
  ServeUpdateIni("#01=1.09\r\n#02=" + server.Url("/notes.txt") + "\r\n");
  Form1->updt->Click();
  EXPECT_TRUE(link.Untouched());
  ASSERT_EQ(MessageBoxes().size(), 1u);
  // rfind with position 0 only matches at the start, so this requires the message to begin with
  // the quoted path.
  EXPECT_EQ(MessageBoxes()[0].text.rfind("Cannot create file \"" + at + "\"", 0), 0u)
      << MessageBoxes()[0].text;
  EXPECT_FALSE(UpdateCommandRunning());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckLink, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheck, BackDuringTheCheckIsIgnoredAndWorksAfterIt) {
  server.Route("/notes.txt", HttpResponse(200, "Neu"));
  ServeUpdateIni("#01=1.09\r\n#02=" + server.Url("/notes.txt") + "\r\n");
  {
    // back is clicked on every loop turn of the check. At least two turns prove the clicks
    // happened while the check was running.
    const EveryTurn back([] { Form1->back->Click(); });
    Form1->updt->Click();
    EXPECT_GE(back.Turns(), 2);
  }
  ExpectCheckedState();
  // Because the clicks during the check were ignored, both files remain and the panel is in its
  // checked state.
  EXPECT_EQ(AppDirFiles(), (std::vector<std::string>{"update.ini", "versionsinfo.txt"}));
  EXPECT_EQ(Form1->ud3->Caption(), "auf Version1.09 beta aktuallisieren");
  Form1->back->Click();
  EXPECT_FALSE(Form1->update->Visible());
  EXPECT_EQ(AppDirFiles(), std::vector<std::string>{"versionsinfo.txt"});
}

TEST_F(UpdateCheck, UnwritableUpdateIniEndsTheCheckWithAnErrorAndAllowsAnotherOne) {
  // A folder in the place of update.ini: the download cannot store it.
  std::filesystem::create_directories(appDir.File("update.ini/in-the-way"));
  ServeUpdateIni("#01=1.09\r\n");
  Form1->updt->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_NE(MessageBoxes()[0].text.find(appDir.File("update.ini")), std::string::npos);
  EXPECT_EQ(MessageBoxes()[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(Form1->update->Visible());
  // The failed check must release the running state, or the second click below would be ignored.
  EXPECT_FALSE(UpdateCommandRunning());

  // Removing the folder lets the second check store update.ini and finish normally.
  std::filesystem::remove_all(appDir.File("update.ini"));
  Form1->updt->Click();
  ExpectCheckedState();
  EXPECT_EQ(Form1->ud3->Caption(), "auf Version1.09 beta aktuallisieren");
}

}  // namespace
