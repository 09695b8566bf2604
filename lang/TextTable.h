// The named texts of the active language, and its clock and date format. The language loading
// is their only writer; empty (and 0) until the first load.
#pragma once

#include <string>

struct TTextTable {
  std::string Start;
  std::string Pause;
  std::string UpdateDone;
  std::string DownloadFailed;
  std::string CheckConnection;
  std::string NoUpdates;
  std::string BadDate;
  std::string InputError;
  std::string PastMoment;
  std::string IniNotCreated;
  std::string Error;
  std::string WrongPassword;
  std::string Attention;
  // Why a repeat count is refused; the caption of the count's field stands before it.
  std::string BadRepeatCount;
  // The Tray button's tooltip while the desktop has no notification area.
  std::string NoNotificationArea;
  // Why a password just saved holds only until the program ends.
  std::string PasswordNotStored;
  // The question before the program ends with an alarm armed, which it disarms.
  std::string ExitArmed;
  // Before the date and time at which an alarm that rang late was due.
  std::string DueSince;
  // Why the program holds off the machine's sleep, as the login manager lists it.
  std::string SleepLockReason;
  // The settings window's line on whether the alarm can wake the machine from sleep.
  std::string WakeAvailable;
  std::string WakeUnavailable;
  // The words for one day and for more (or none) in the countdown as a screen reader speaks it.
  std::string OneDay;
  std::string Days;
  // The wake message's first line while the settings file holds none.
  std::string WakeUp;
  // 1: month before day and a 12-hour clock; any other value: day first and a 24-hour clock.
  int TimeFormat = 0;
};

// The table of the active language. A text added to the struct is emptied with the rest by
// ResetTextTable.
extern TTextTable Texts;

// Each text by the name the program uses for it.
inline std::string& TextStart = Texts.Start;
inline std::string& TextPause = Texts.Pause;
inline std::string& TextUpdateDone = Texts.UpdateDone;
inline std::string& TextDownloadFailed = Texts.DownloadFailed;
inline std::string& TextCheckConnection = Texts.CheckConnection;
inline std::string& TextNoUpdates = Texts.NoUpdates;
inline std::string& TextBadDate = Texts.BadDate;
inline std::string& TextInputError = Texts.InputError;
inline std::string& TextPastMoment = Texts.PastMoment;
inline std::string& TextIniNotCreated = Texts.IniNotCreated;
inline std::string& TextError = Texts.Error;
inline std::string& TextWrongPassword = Texts.WrongPassword;
inline std::string& TextAttention = Texts.Attention;
inline std::string& TextBadRepeatCount = Texts.BadRepeatCount;
inline std::string& TextNoNotificationArea = Texts.NoNotificationArea;
inline std::string& TextPasswordNotStored = Texts.PasswordNotStored;
inline std::string& TextExitArmed = Texts.ExitArmed;
inline std::string& TextDueSince = Texts.DueSince;
inline std::string& TextSleepLockReason = Texts.SleepLockReason;
inline std::string& TextWakeAvailable = Texts.WakeAvailable;
inline std::string& TextWakeUnavailable = Texts.WakeUnavailable;
inline std::string& TextOneDay = Texts.OneDay;
inline std::string& TextDays = Texts.Days;
inline std::string& TextWakeUp = Texts.WakeUp;
inline int& TimeFormat = Texts.TimeFormat;

// Empties the table, as at program start.
inline void ResetTextTable() {
  Texts = TTextTable{};
}
