// HTTP download into a local file, with the running count in the update panel.
#pragma once

#include <cstdint>
#include <string>

// Fetches the URL with a plain GET and stores the body in the file (a full path or a name
// relative to the working folder). The body goes to a temporary file beside it, which takes the
// file's place only when the transfer is complete: after a failure the file is as it was.
// Every block of at most 1024 bytes adds one to DownloadedBlocks, shows the count in the panel
// and lets the windows process their pending messages. False when the server cannot be
// reached, answers with an error status or breaks off, and when the transfer takes longer than
// 30 minutes (GetTickCount64, checked after every read) or its body exceeds DownloadByteLimit.
// Throws EFCreateError or EInOutError when the file cannot be created or written.
bool DownloadFile(const std::string& url, const std::string& file);

// Blocks read over all downloads of the run.
extern int DownloadedBlocks;
// Announced size of the update, shown behind the count; empty until an update download.
extern std::string UpdateSize;
// The most bytes a body may have: 1 GB (2^30 bytes) unless a test lowers it.
inline constexpr std::uint64_t kDownloadByteLimit = 1ull << 30;
extern std::uint64_t DownloadByteLimit;
// Base address of the update server, without a trailing "/"; from the build setting.
extern std::string UpdateServer;
