// The title and artist fields of the 128-byte tag block at the end of a sound file.
#pragma once

#include <string>

struct TrackTag {
  std::string title;   // bytes 3 to 32 of the block, raw
  std::string artist;  // bytes 33 to 62 of the block, raw
};

// Reads the last 128 bytes of the file as a tag block. A file shorter than 128 bytes, or whose
// last 128 bytes do not begin with the marker "TAG", gives empty fields. A file that cannot be
// opened, and anything but a regular file (a folder, FIFO or device, which is never opened for
// reading), throws EFOpenError "Datei FILE kann nicht geöffnet werden. REASON".
TrackTag ReadTrackTag(const std::string& fileName);

// A field as shown: up to its first zero byte, Windows-1252 text as UTF-8.
std::string TagFieldText(const std::string& field);
