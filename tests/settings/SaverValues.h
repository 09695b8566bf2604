// The two sets of settings that settings_saver switches between, and the file each gives.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "wake/md5.h"

struct SaverValues {
  bool sound;
  std::string soundFile;
  std::string count;
  bool external;
  bool message;
  std::array<std::string, 3> lines;
  bool password;

  // The keys in file order with their values as saved; the password stays the empty one.
  std::vector<std::pair<std::string, std::string>> Keys() const {
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    return {{"#01", flag(sound)},    {"#02", soundFile},
            {"#03", count},          {"#04", "2"},
            {"#05", flag(external)}, {"#11", flag(message)},
            {"#12", lines[0]},       {"#13", lines[1]},
            {"#14", lines[2]},       {"#21", flag(password)},
            {"#31", "Deutsch"},      {"#22", DigestText(DigestText(""))}};
  }
};

inline const SaverValues kOldValues{true,  "/home/user/alert.wav",  "1",  false,
                                    false, {"Aufwachen!!", "", ""}, false};
inline const SaverValues kNewValues{
    false, "/home/user/Musik/ein längerer Name.wav",         "5", true,
    true,  {"Zeit zum Aufstehen", "zweite Zeile", "dritte"}, true};
