// File names, numbers and text conversions.
#pragma once

#include <string>

// The folder part of a path with its trailing separator ("/a/b/c.txt" gives "/a/b/").
std::string ExtractFilePath(const std::string& path);
// The folder part without the trailing separator; the root keeps its separator.
std::string ExtractFileDir(const std::string& path);
// The name after the last separator.
std::string ExtractFileName(const std::string& path);

bool FileExists(const std::string& path);
bool DeleteFile(const std::string& path);
// Whether the folder exists and the program may create files in it.
bool DirectoryWritable(const std::string& path);
// Creates the folder with every missing parent; new folders are the user's alone (mode 0700).
// True when the folder exists afterwards.
bool ForceDirectories(const std::string& path);
// The value of an environment variable; empty when it is not set.
std::string GetEnvironmentVariable(const std::string& name);

// The text without the blanks and control characters at its start and end.
std::string Trim(const std::string& text);

std::string IntToStr(long long value);
// A whole number, optionally signed, in decimal or in hexadecimal after "$", "x" or "0x" (the x
// in either case), in the range of a 32-bit integer (hexadecimal up to $FFFFFFFF, read as the
// two's complement). Blanks may lead; nothing may follow.
bool TryStrToInt(const std::string& text, int& value);
// As TryStrToInt; otherwise throws EConvertError "'text' is not a valid integer value".
int StrToInt(const std::string& text);
int StrToIntDef(const std::string& text, int defaultValue);

namespace platform {
// Text of a file: UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252, as UTF-8.
std::string DecodeText(const std::string& bytes);
std::string Cp1252ToUtf8(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);
// Cuts a UTF-8 text to at most `characters` characters.
std::string TruncateUtf8(const std::string& text, std::size_t characters);
}  // namespace platform
