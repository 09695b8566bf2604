// The version notes: vinfo shows the server's page in the language of the interface.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBrowser>

#include <set>

#include "core/Unit1.h"
#include "platform/forms/WebBrowser.h"
#include "settings/Unit3.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TlsServer.h"
#include "tests/support/TlsTrust.h"
#include "tests/update/UpdateFixture.h"
#include "update/Download.h"
#include "update/Unit6.h"

namespace {

class VersionNotes : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    // The German page declares UTF-8. The English one has no charset, which is the case
    // WindowsOneEightPageIsDecoded relies on.
    Serve("update_de.html",
          HttpResponse(200, "<html><body><h1>Neu in Version 1.09</h1></body></html>")
              .With("Content-Type", "text/html; charset=utf-8"));
    Serve("update_en.html",
          HttpResponse(200, "<html><body><h1>New in version 1.09</h1></body></html>")
              .With("Content-Type", "text/html"));
  }
  // The browser in Form6 that vinfo navigates.
  TWebBrowser* Browser() const { return Form6->WebBrowser1; }
};

struct LanguageCase {
  const char* name;
  // What the settings combo box cb shows when vinfo is clicked.
  const char* choice;  // the edit text of cb
  const char* page;    // nullptr: no navigation
  const char* shown;
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.choice, c.page, c.shown);
}

// Only the exact spellings "Deutsch" and "Englisch" pick a page. Any other text, including a
// change in letter case, loads nothing and sends no request.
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
  // The notes window opens without hiding the main window.
  EXPECT_TRUE(Form6->Visible());
  EXPECT_TRUE(Form1->Visible());
  WaitForPage(*Browser());
  if (!GetParam().page) {
    EXPECT_EQ(Browser()->LocationURL(), "");
    // Without a page no request reaches the server at all.
    EXPECT_TRUE(server.Requests().empty());
    return;
  }
  // The page is looked for in "/orvazumbel/" on the server, under its language suffix.
  EXPECT_EQ(Browser()->LocationURL(), server.Url("/orvazumbel/") + GetParam().page);
  EXPECT_EQ(Browser()->PlainText(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionNotesLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionNotes, PageThatCannotBeLoadedShowsAnErrorPage) {
  // The page is replaced so that the German page answers 404.
  Serve("update_de.html", HttpResponse(404, "<html>Not here</html>"));
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  const std::string shown = Browser()->PlainText();
  // The error page names both the address and the HTTP status.
  EXPECT_NE(shown.find(server.Url("/orvazumbel/update_de.html")), std::string::npos) << shown;
  EXPECT_NE(shown.find("404"), std::string::npos) << shown;
}

TEST_F(VersionNotes, UnreachableServerShowsAnErrorPage) {
  // Points the update server to an address that cannot be reached, so the page load fails.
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
  // A language without a page leaves the browser where it is, so the second click shows the German
  // page again.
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

// A PNG picture of the size.
std::string Png(int width, int height) {
  // A full-colour picture of the given size, returned as PNG file bytes.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A black and white PNG picture of the size: small on the wire and in memory however large it is,
// and large once decoded for the screen.
std::string BlackAndWhitePng(int width, int height) {
  // One bit per pixel keeps the file small. The decoded size still grows with width times height.
  QImage image(width, height, QImage::Format_Mono);
  image.fill(0);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

class VersionNotesResources : public VersionNotes {
 protected:
  // The size of the picture the page has for the address; empty when it has none.
  QSize PictureSize(const std::string& address) const {
    // The document's image resources hold only the pictures that were loaded. Anything refused
    // gives an empty QSize.
    auto* view = Form6->GroupBox1->ClientWidget()->findChild<QTextBrowser*>();
    const QVariant picture = view->document()->resource(QTextDocument::ImageResource,
                                                        QUrl(QString::fromStdString(address)));
    if (picture.userType() == QMetaType::QPixmap) return picture.value<QPixmap>().size();
    if (picture.userType() == QMetaType::QImage) return picture.value<QImage>().size();
    return QSize();
  }
  void ShowPage(const std::string& html) {
    // Replaces the German page, the one shown by default, and waits until it is loaded.
    Serve("update_de.html", HttpResponse(200, html).With("Content-Type", "text/html"));
    Form1->vinfo->Click();
    WaitForPage(*Browser());
  }
  // Holds a local file the page must not be able to reach.
  TempDir local;
};

TEST_F(VersionNotesResources, OnlyPicturesOfTheServersHostAreLoaded) {
  const std::string secret = local.File("secret.png");
  WriteFile(secret, Png(9, 9));
  server.Route("/orvazumbel/new.png", HttpResponse(200, Png(7, 5)));
  server.Route("/pictures/logo.png", HttpResponse(200, Png(3, 2)));
  server.Route("/elsewhere.png", HttpResponse(200, Png(4, 4)));
  // The same server under another host name. A different name counts as another host even at the
  // same port.
  const std::string otherHost = "http://localhost:" + std::to_string(server.Port());
  ShowPage(
      "<html><body><p>Neu</p>"
      "<img src=\"new.png\">"             // beside the page
      "<img src=\"/pictures/logo.png\">"  // elsewhere on the host
      "<img src=\"file://" +
      secret +
      "\">"  // a local file
      "<img src=\"" +
      otherHost +
      "/elsewhere.png\">"                                 // another host
      "<img src=\"ftp://127.0.0.1/x.png\">"               // another scheme
      "<img src=\"data:image/png;base64,iVBORw0KGgo=\">"  // inline data
      "</body></html>");
  EXPECT_EQ(PictureSize(server.Url("/orvazumbel/new.png")), QSize(7, 5));
  EXPECT_EQ(PictureSize(server.Url("/pictures/logo.png")), QSize(3, 2));
  EXPECT_EQ(PictureSize("file://" + secret), QSize());
  EXPECT_EQ(PictureSize(otherHost + "/elsewhere.png"), QSize());
  // Only the two pictures on the server's host were loaded. Local files, other hosts, other
  // schemes and inline data were not.
  const std::vector<std::string> pictures = Browser()->LoadedResources();
  EXPECT_EQ(
      std::set<std::string>(pictures.begin(), pictures.end()),
      (std::set<std::string>{server.Url("/orvazumbel/new.png"), server.Url("/pictures/logo.png")}));
  // The server saw only the page and its two own pictures.
  const std::vector<std::string> targets = server.Targets();
  EXPECT_EQ(std::set<std::string>(targets.begin(), targets.end()),
            (std::set<std::string>{"/orvazumbel/update_de.html", "/orvazumbel/new.png",
                                   "/pictures/logo.png"}));
  EXPECT_EQ(Browser()->PlainText().substr(0, 3), "Neu");
}

TEST_F(VersionNotesResources, LocalPathOnThePageNamesAnAddressOfTheServer) {
  // "/dev/zero" is a path on the server, not the local device.
  server.Route("/dev/zero", HttpResponse(404, "not here"));
  ShowPage("<html><body><p>Neu</p><img src=\"/dev/zero\"></body></html>");
  EXPECT_EQ(Browser()->PlainText().substr(0, 3), "Neu");
  EXPECT_EQ(server.Targets(),
            (std::vector<std::string>{"/orvazumbel/update_de.html", "/dev/zero"}));
}

struct SizeCase {
  const char* name;
  // The size of the page. Up to 1000 the page is padded to exactly 1000 bytes; above that the rest
  // is generated.
  std::uint64_t pageBytes;
  std::uint64_t pictureBytes;
  bool shown;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.pageBytes, c.pictureBytes, c.shown);
}

// The limit is 1 MB, 1<<20 = 1048576 bytes. A page of exactly that size is shown, and one byte
// more gives the error page. The same holds for pictures.
const SizeCase kSizes[] = {
    {"page_of_1_mb", 1 << 20, 100, true},
    {"page_a_byte_over_1_mb", (1 << 20) + 1, 100, false},
    {"endless_page", 64ull << 20, 100, false},
    {"picture_a_byte_over_1_mb", 1000, (1 << 20) + 1, false},
    {"endless_picture", 1000, 64ull << 20, false},
};

class VersionNotesSize : public VersionNotesResources,
                         public ::testing::WithParamInterface<SizeCase> {};

TEST_P(VersionNotesSize, PageOrPictureOver1MbGivesTheErrorPage) {
  const SizeCase& c = GetParam();
  const std::string start = "<html><body><p>Neu</p><img src=\"big.png\"><!--";
  const std::string end = "--></body></html>";
  // The page: its markup around a comment that fills it to its size; the rest made up.
  HttpResponse page(200, start + std::string(1000 - start.size() - end.size(), 'x') + end);
  if (c.pageBytes > 1000) {
    page = HttpResponse::Generated(c.pageBytes);
    page.body = start;
    // Markup plus generated bytes add up to exactly pageBytes. For example, 1048577 bytes means
    // start.size() bytes of markup followed by the generated rest.
    page.generated = c.pageBytes - start.size();
  }
  Serve("update_de.html", page.With("Content-Type", "text/html"));
  server.Route("/orvazumbel/big.png", HttpResponse::Generated(c.pictureBytes));
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  const std::string shown = Browser()->PlainText();
  if (c.shown) {
    EXPECT_EQ(shown.substr(0, 3), "Neu") << shown.substr(0, 200);
    return;
  }
  EXPECT_NE(shown.find("cannot be shown"), std::string::npos) << shown.substr(0, 200);
  // The error page gives the size limit as its reason.
  EXPECT_NE(shown.find("larger than 1 MB"), std::string::npos) << shown.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionNotesSize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionNotes, RedirectToAnotherHostGivesTheErrorPage) {
  const std::string otherHost = "http://localhost:" + std::to_string(server.Port());
  Serve("update_de.html",
        HttpResponse(302, "").With("Location", otherHost + "/orvazumbel/update_en.html"));
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  EXPECT_NE(Browser()->PlainText().find("cannot be shown"), std::string::npos);
  // The English page was never requested, so the redirect was not followed.
  EXPECT_EQ(server.Targets(), std::vector<std::string>{"/orvazumbel/update_de.html"});
}

TEST_F(VersionNotes, RedirectOnTheHostIsFollowed) {
  // A relative address stays on the host, so the English page is loaded and shown.
  Serve("update_de.html", HttpResponse(302, "").With("Location", "/orvazumbel/update_en.html"));
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  EXPECT_EQ(Browser()->PlainText(), "New in version 1.09");
}

struct PictureCase {
  const char* name;
  int width;
  int height;
  bool shown;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.width, c.height, c.shown);
}

// Each side may be at most 4096 pixels once decoded. One pixel more on either side drops the
// picture, while the page text still shows.
const PictureCase kPictures[] = {
    {"small", 30, 20, true},
    {"largest_square", 4096, 4096, true},
    {"wider_than_4096", 4097, 16, false},
    {"taller_than_4096", 16, 4097, false},
    {"huge", 5600, 5600, false},
};

class VersionNotesPicture : public VersionNotesResources,
                            public ::testing::WithParamInterface<PictureCase> {};

TEST_P(VersionNotesPicture, IsShownOnlyWithinTheDecodedSizeLimit) {
  const PictureCase& c = GetParam();
  server.Route("/orvazumbel/p.png", HttpResponse(200, BlackAndWhitePng(c.width, c.height)));
  ShowPage("<html><body><p>Neu</p><img src=\"p.png\"></body></html>");
  EXPECT_EQ(PictureSize(server.Url("/orvazumbel/p.png")),
            c.shown ? QSize(c.width, c.height) : QSize());
  EXPECT_EQ(Browser()->PlainText().substr(0, 3), "Neu");
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionNotesPicture, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionNotesResources, PicturesOfAPageAreDecodedUpTo64MbInAll) {
  // Each 4096 x 2048 picture takes 32 MB decoded: two fit.
  std::string html = "<html><body><p>Neu</p>";
  // Three pictures of 32 MB each would come to 96 MB, over the 64 MB allowed for the page. Only
  // the count of loaded pictures is checked, not which one is dropped.
  for (int i = 0; i < 3; ++i) {
    const std::string name = "/orvazumbel/p" + std::to_string(i) + ".png";
    server.Route(name, HttpResponse(200, BlackAndWhitePng(4096, 2048)));
    html += "<img src=\"" + name + "\">";
  }
  ShowPage(html + "</body></html>");
  int shown = 0;
  for (int i = 0; i < 3; ++i) {
    // isValid is true only for a loaded picture, so summing it counts them.
    shown += PictureSize(server.Url("/orvazumbel/p" + std::to_string(i) + ".png")).isValid();
  }
  EXPECT_EQ(shown, 2);
}

TEST_F(VersionNotesResources, PageIsLaidOutOnceMoreWhenAllItsPicturesHaveArrived) {
  std::string html = "<html><body><p>Neu</p>";
  for (int i = 0; i < 6; ++i) {
    const std::string name = "/orvazumbel/p" + std::to_string(i) + ".png";
    server.Route(name, HttpResponse(200, Png(10 + i, 10)));
    html += "<img src=\"" + name + "\">";
  }
  Serve("update_de.html",
        HttpResponse(200, html + "</body></html>").With("Content-Type", "text/html"));
  auto* view = Form6->GroupBox1->ClientWidget()->findChild<QTextBrowser*>();
  int layouts = 0;
  // Counts every change of the document's content while the page and its pictures load.
  const QMetaObject::Connection counting = QObject::connect(
      view->document(), &QTextDocument::contentsChanged, [&layouts] { ++layouts; });
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  QObject::disconnect(counting);
  EXPECT_EQ(Browser()->LoadedResources().size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(PictureSize(server.Url("/orvazumbel/p" + std::to_string(i) + ".png")),
              QSize(10 + i, 10));
  }
  // The page is laid out once for its text and once more after all six pictures, not once per
  // picture.
  EXPECT_EQ(layouts, 2);
}

TEST_F(VersionNotes, RedirectFromHttpsToHttpGivesTheErrorPage) {
  const TlsCertificate certificate;
  TrustInQt(certificate);
  HttpServer secure(TlsTransport(certificate));
  // The notes are fetched from a server that is reached over TLS.
  UpdateServer = secure.Url();
  secure.Route("/orvazumbel/update_de.html",
               HttpResponse(302, "").With("Location", server.Url("/orvazumbel/update_de.html")));
  secure.Route(
      "/orvazumbel/update_en.html",
      HttpResponse(200, "<html><body>Sicher</body></html>").With("Content-Type", "text/html"));
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  EXPECT_NE(Browser()->PlainText().find("cannot be shown"), std::string::npos);
  // The plain server never got a request, so the switch from HTTPS to HTTP was refused before
  // following it.
  EXPECT_TRUE(server.Requests().empty());
  // The same server without the redirect shows its page.
  Form3->cb->SetText("Englisch");
  Form1->vinfo->Click();
  WaitForPage(*Browser());
  // The English page is served directly by the secure server, so it is shown.
  EXPECT_EQ(Browser()->PlainText(), "Sicher");
}

}  // namespace
