// The update check and the update download: state shared by their handlers.
#pragma once

#include <string>

// The caption that ud3 gets when the check finds another version on offer.
extern std::string TextUpdateTo;

// Whether an update command (check or download) is running; a second one, and "back", are
// ignored meanwhile.
bool UpdateCommandRunning();

// Whether the text names a file without any folder: not empty, not "." or "..", no "/" or "\",
// no drive and no control character (a zero byte included), judged on the bytes that reach the
// file system.
bool IsPlainFileName(const std::string& name);

// Forgets the update state of the run: the count, the announced size, the server address, the
// size limit and the publisher key as the build set them, and the running command.
void ResetUpdateState();
