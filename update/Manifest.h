// The update's manifest: the text the publisher signs, naming the program, the version and the
// SHA-256 of every file of the update.
//
//   program Zumbel
//   version 1.09
//   <64 hexadecimal digits>  Zumbel ver. 1.09 beta
//   <64 hexadecimal digits>  updater.exe
//
// One entry a line, ending in "\n" (a "\r" before it is dropped). A file's line is what sha256sum
// prints: the digest, two blanks (or a blank and "*"), the file's name as "update.ini" gives it.
#pragma once

#include <map>
#include <optional>
#include <string>

struct UpdateManifest {
  std::string program;
  std::string version;
  // File name -> SHA-256 in lowercase hexadecimal digits.
  std::map<std::string, std::string> files;
};

// The manifest the text holds; nothing when it holds anything else: an unknown, empty or repeated
// line, a program or version missing, a digest that is not 64 hexadecimal digits, a name that is
// no plain file name, a name listed twice.
std::optional<UpdateManifest> ParseManifest(const std::string& text);

// Whether `offered` is a newer version than `running`: both whole numbers separated by dots
// ("1.09"), compared number by number, a missing number counting as 0. False when either is no
// such version.
bool IsNewerVersion(const std::string& offered, const std::string& running);
