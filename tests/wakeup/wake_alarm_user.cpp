// A program that sets wake alarms through the real services, as Zumbel does, for the tests that
// run it as an unprivileged user from a folder of its own. Commands on standard input, each
// answered with one line: "available" ("yes" or "no"), "set SECONDS" ("OK" or "FAILED"),
// "cancel" ("done"). It ends when its input closes.
//
//   wake_alarm_user
#include <QCoreApplication>

#include <iostream>
#include <string>

#include "platform/win/Power.h"

int main(int argc, char** argv) {
  const QCoreApplication app(argc, argv);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "available") {
      std::cout << (WakeAlarmAvailable() ? "yes" : "no") << std::endl;
    } else if (line.starts_with("set ")) {
      std::cout << (SetWakeAlarm(std::stoll(line.substr(4))) ? "OK" : "FAILED") << std::endl;
    } else if (line == "cancel") {
      CancelWakeAlarm();
      std::cout << "done" << std::endl;
    } else {
      std::cout << "unknown" << std::endl;
    }
  }
  return 0;
}
