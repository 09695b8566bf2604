// What the fuzz targets share: a headless program booted once in a temporary program folder,
// and writing an input to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Starts a headless Qt application and boots the program in a fresh temporary folder, once;
// returns that folder.
const std::string& BootProgramOnce();

// A fresh temporary folder for targets that need no program; created once.
const std::string& WorkFolder();

// Replaces the file with the bytes.
void WriteInput(const std::string& path, const uint8_t* data, std::size_t size);

// Aborts with the message when the condition fails, so that the fuzzer records the input.
void Require(bool condition, const char* message);
