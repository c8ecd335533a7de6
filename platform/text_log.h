// The one text-log writer of the device, scale, printer and fiscal logs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Appends `text` and CR LF to `file`, creating the file when missing. A log
// must never stop the till: any failure to open or write is ignored.
void AppendLogLine(const std::filesystem::path &file, std::string_view text);

// The current local time as "dd/mm hh:nn:ss:zzz", the stamp of the log lines.
std::string LogStamp();

// Appends "<stamp> <text>" to the log `name` in the Logs folder beside the program, creating the folder when
// missing: where the library's own words of a failure told to the operator in Portuguese are kept.
void AppendProgramLog(const std::string &name, std::string_view text);
