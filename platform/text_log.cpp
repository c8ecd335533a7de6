// The one text-log writer of the device, scale, printer and fiscal logs.
#include "platform/text_log.h"

#include <cstdio>

#include "platform/database_files.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

void AppendLogLine(const std::filesystem::path &file, std::string_view text) {
  // A log named as one of the database's files is not written: the line would go into the database.
  if (file.empty() || IsOpenDatabaseFile(file)) return;
  // One fwrite of the whole line keeps lines of concurrent writers whole.
  std::string line(text);
  line += "\r\n";
  if (std::FILE *f = std::fopen(file.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

std::string LogStamp() { return FormatDateTime("dd/mm hh:nn:ss:zzz", DateTime::Now()); }

void AppendProgramLog(const std::string &name, std::string_view text) {
  std::error_code ec;
  const auto folder = ProgramDir() / "Logs";
  std::filesystem::create_directories(folder, ec);
  AppendLogLine(folder / name, LogStamp() + " " + std::string(text));
}
