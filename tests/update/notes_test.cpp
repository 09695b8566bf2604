// The version notes: vinfo shows the server's page in the language of the interface.
#include <gtest/gtest.h>

#include "core/Unit1.h"
#include "platform/forms/WebBrowser.h"
#include "settings/Unit3.h"
#include "tests/support/PrintCase.h"
#include "tests/update/UpdateFixture.h"
#include "update/Download.h"
#include "update/Unit6.h"

namespace {

class VersionNotes : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    Serve("update_de.html",
          HttpResponse(200, "<html><body><h1>Neu in Version 1.09</h1></body></html>")
              .With("Content-Type", "text/html; charset=utf-8"));
    Serve("update_en.html",
          HttpResponse(200, "<html><body><h1>New in version 1.09</h1></body></html>")
              .With("Content-Type", "text/html"));
  }
  TWebBrowser* Browser() const { return Form6->WebBrowser1; }
};

struct LanguageCase {
  const char* name;
  const char* choice;  // the edit text of cb
  const char* page;    // nullptr: no navigation
  const char* shown;
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.choice, c.page, c.shown);
}

const LanguageCase kLanguages[] = {
    {"german", "Deutsch", "update_de.html", "Neu in Version 1.09"},
    {"english", "Englisch", "update_en.html", "New in version 1.09"},
    {"neither", "Französisch", nullptr, ""},
    {"other_letter_case", "deutsch", nullptr, ""},
};

class VersionNotesLanguage : public VersionNotes,
                             public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(VersionNotesLanguage, ShowsThePageOfTheInterfaceLanguage) {
  Form3->cb->SetText(GetParam().choice);
  Form1->vinfo->Click();
  EXPECT_TRUE(Form6->Visible());
  EXPECT_TRUE(Form1->Visible());
  WaitForPage(*Browser());
  if (!GetParam().page) {
    EXPECT_EQ(Browser()->LocationURL(), "");
    EXPECT_TRUE(server.Requests().empty());
    return;
  }
  EXPECT_EQ(Browser()->LocationURL(), server.Url("/orvazumbel/") + GetParam().page);
  EXPECT_EQ(Browser()->PlainText(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionNotesLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionNotes, PageThatCannotBeLoadedShowsAnErrorPage) {
  Serve("update_de.html", HttpResponse(404, "<html>Not here</html>"));
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  const std::string shown = Browser()->PlainText();
  EXPECT_NE(shown.find(server.Url("/orvazumbel/update_de.html")), std::string::npos) << shown;
  EXPECT_NE(shown.find("404"), std::string::npos) << shown;
}

TEST_F(VersionNotes, UnreachableServerShowsAnErrorPage) {
  UpdateServer = UnreachableUrl("");
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  const std::string shown = Browser()->PlainText();
  EXPECT_NE(shown.find(UpdateServer + "/orvazumbel/update_de.html"), std::string::npos) << shown;
  EXPECT_NE(shown.find("cannot be shown"), std::string::npos) << shown;
}

TEST_F(VersionNotes, OkHidesTheWindowAndThePageStays) {
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  Form6->Button1->Click();
  EXPECT_FALSE(Form6->Visible());
  Form3->cb->SetText("Französisch");
  Form1->vinfo->Click();
  EXPECT_TRUE(Form6->Visible());
  EXPECT_EQ(Browser()->PlainText(), "Neu in Version 1.09");
}

TEST_F(VersionNotes, WindowsOneEightPageIsDecoded) {
  Serve("update_de.html",
        HttpResponse(200, "<html><body>Fehler behoben: \xFC\x62\x65rall</body></html>")
            .With("Content-Type", "text/html"));
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  EXPECT_EQ(Browser()->PlainText(), "Fehler behoben: überall");
}

}  // namespace
