#include "lang/TextTable.h"

std::string TextStart;
std::string TextPause;
std::string TextUpdateDone;
std::string TextDownloadFailed;
std::string TextCheckConnection;
std::string TextNoUpdates;
std::string TextBadDate;
std::string TextInputError;
std::string TextPastMoment;
std::string TextIniNotCreated;
std::string TextError;
std::string TextWrongPassword;
std::string TextAttention;
std::string TextBadRepeatCount;
std::string TextNoNotificationArea;
int TimeFormat = 0;

void ResetTextTable() {
  for (std::string* text : {&TextStart, &TextPause, &TextUpdateDone, &TextDownloadFailed,
                            &TextCheckConnection, &TextNoUpdates, &TextBadDate, &TextInputError,
                            &TextPastMoment, &TextIniNotCreated, &TextError, &TextWrongPassword,
                            &TextAttention, &TextBadRepeatCount, &TextNoNotificationArea}) {
    text->clear();
  }
  TimeFormat = 0;
}
