// The named texts of the active language, and its clock and date format. The language loading
// is their only writer; empty (and 0) until the first load.
#pragma once

#include <string>

extern std::string TextStart;
extern std::string TextPause;
extern std::string TextUpdateDone;
extern std::string TextDownloadFailed;
extern std::string TextCheckConnection;
extern std::string TextNoUpdates;
extern std::string TextBadDate;
extern std::string TextInputError;
extern std::string TextPastMoment;
extern std::string TextIniNotCreated;
extern std::string TextError;
extern std::string TextWrongPassword;
extern std::string TextAttention;
// Why a repeat count is refused; the caption of the count's field stands before it.
extern std::string TextBadRepeatCount;
// The Tray button's tooltip while the desktop has no notification area.
extern std::string TextNoNotificationArea;
// 1: month before day and a 12-hour clock; any other value: day first and a 24-hour clock.
extern int TimeFormat;

// Empties the table, as at program start.
void ResetTextTable();
