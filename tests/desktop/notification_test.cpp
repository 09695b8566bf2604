// Ringing against a real desktop notification service: the tests' own service on a private
// session bus (the test program runs under dbus-run-session).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "core/Unit1.h"
#include "platform/win/Services.h"
#include "tests/core/AlarmFixture.h"

namespace {

class RealNotifications : public Alarm {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "no session bus: this test runs under dbus-run-session";
  }
  void TearDown() override {
    if (server_.state() != QProcess::NotRunning) {
      server_.closeWriteChannel();  // the service ends with its input
      if (!server_.waitForFinished(5000)) server_.kill();
    }
    Alarm::TearDown();
  }

  void StartService(const QStringList& options) {
    server_.start(QStringLiteral(NOTIFICATION_SERVER),
                  QStringList{QString::fromStdString(log_)} + options);
    ASSERT_TRUE(server_.waitForReadyRead(30000)) << "the notification service did not start";
    ASSERT_EQ(server_.readLine(64).trimmed(), "ready");
  }

  // Boots with the real notification service; the other services stay the tests' own.
  void BootWithDesktopNotifications() {
    Boot();
    platform::Services().notifications = std::move(platform::RealServices().notifications);
  }

  // Runs the event loop until the condition holds, for at most thirty seconds.
  static bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QTest::qWait(10);
    }
    return true;
  }

  std::string Log() const { return ReadFile(log_); }

  // Waits until the service has answered every notification sent so far and the program has
  // heard the answers: a question on the same connection is answered after them.
  static void AllAnswered() {
    const QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    ASSERT_EQ(QDBusConnection::sessionBus().call(question, QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    platform::testing::ProcessEvents();
  }

  void RingNow() {
    Span(0, 0, 0, 1);
    Form1->Start->Click();
    Tick();
    Tick();
  }

  QProcess server_;
  std::string log_ = appDir.File("notifications.log");
};

TEST_F(RealNotifications, ReachTheServiceAndTheirClickBringsTheWindowBack) {
  WriteFile(appDir.File("Einstellungen.ini"),
            "[Einstellungen]\n#11=1\n#12=Aufstehen!\n#13=Es ist Zeit\n");
  StartService({QStringLiteral("--click")});
  BootWithDesktopNotifications();
  Form1->Tray->Click();
  RingNow();
  ASSERT_TRUE(WaitFor([] { return Form1->Visible(); })) << "log: " << Log();
  EXPECT_EQ(Log(), "Zumbel\tAufstehen!\\nEs ist Zeit\t2\tstop\t1\n");
}

// Stopped, the alarm withdraws its notification from the desktop.
TEST_F(RealNotifications, StopWithdrawsTheNotification) {
  WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#03=5\n#11=1\n#12=Aufstehen!\n");
  StartService({});
  BootWithDesktopNotifications();
  RingNow();
  ASSERT_TRUE(WaitFor([this] { return !Log().empty(); })) << "no notification";
  Form1->Stop->Click();
  ASSERT_TRUE(WaitFor([this] { return Log().find("closed") != std::string::npos; }))
      << "log: " << Log();
  EXPECT_EQ(Log(), "Zumbel\tAufstehen!\t2\tstop\t1\nclosed\t1\n");
}

// Stopped before the service has named the notification, the alarm withdraws it all the same
// once the name comes.
TEST_F(RealNotifications, StopBeforeTheServiceAnswersWithdrawsTheNotification) {
  StartService({});
  BootWithDesktopNotifications();
  RingNow();
  Form1->Stop->Click();
  ASSERT_TRUE(WaitFor([this] { return Log().find("closed") != std::string::npos; }))
      << "log: " << Log();
  EXPECT_EQ(Log(), "Zumbel\tALARM!\t2\tstop\t1\nclosed\t1\n");
}

// The notification's Stop button, resident where the service shows buttons, stops the alarm as
// the Stop button does; a service without buttons gets the notification without it.
TEST_F(RealNotifications, StopButtonStopsTheAlarmWhereTheServiceShowsButtons) {
  WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#03=99\n");
  StartService({QStringLiteral("--invoke"), QStringLiteral("stop")});
  BootWithDesktopNotifications();
  RingNow();
  ASSERT_TRUE(WaitFor([] { return !Form1->RingTimer->Enabled(); })) << "log: " << Log();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_TRUE(Form1->Start->Enabled());
  ASSERT_TRUE(WaitFor([this] { return Log().find("closed") != std::string::npos; }))
      << "log: " << Log();
  EXPECT_EQ(Log(), "Zumbel\tALARM!\t2\tstop\t1\nclosed\t1\n");
}

TEST_F(RealNotifications, AServiceWithoutButtonsGetsNone) {
  StartService({QStringLiteral("--no-actions")});
  BootWithDesktopNotifications();
  RingNow();
  ASSERT_TRUE(WaitFor([this] { return !Log().empty(); })) << "no notification";
  EXPECT_EQ(Log(), "Zumbel\tALARM!\t2\n");
}

TEST_F(RealNotifications, ClicksOnNumbersNeverHandedOutAreDropped) {
  // The service clicks each next number before it hands out the current one.
  StartService({QStringLiteral("--click-ahead")});
  BootWithDesktopNotifications();
  Form1->Tray->Click();
  const std::string line = "Zumbel\tALARM!\t2\tstop\t1\n";
  RingNow();
  ASSERT_TRUE(WaitFor([this] { return !Log().empty(); })) << "no notification";
  AllAnswered();
  RingOut();
  // The next notification, which takes the place of the first, gets the number clicked before
  // anyone could see it.
  RingNow();
  ASSERT_TRUE(WaitFor([&] { return Log() == line + "closed\t1\n" + line; })) << "log: " << Log();
  AllAnswered();
  EXPECT_FALSE(Form1->Visible());
}

TEST_F(RealNotifications, WithoutAServiceTheAlarmRingsAllTheSame) {
  BootWithDesktopNotifications();
  RingNow();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(platform::testing::MediaCalls().back().command, "play");
  platform::testing::ProcessEvents();
}

}  // namespace
