// Files beside the program: its folder, flag files and one-line value files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The folder of the program: the one set by SetProgramDir, else the
// environment variable PDV_PROGRAM_DIR, else the executable's folder.
std::filesystem::path ProgramDir();
// An empty path goes back to the environment variable or the executable's folder.
void SetProgramDir(const std::filesystem::path &dir);
// The executable's path, in ProgramDir() (settings files are named after it).
std::filesystem::path ProgramPath();
// ProgramPath() with its extension, dot included, replaced: ChangeProgramExt("NFCE.ini")
// gives "<dir>/<program>NFCE.ini", ChangeProgramExt(".ini") "<dir>/<program>.ini".
std::filesystem::path ChangeProgramExt(std::string_view extension);

// ProgramDir() / name. The till spells some names with different cases, so a
// file differing only in case is the one found; otherwise the exact name.
// A name that would leave the folder (absolute, or with "..") is refused with an Exception.
std::filesystem::path ProgramFile(std::string_view name);
// Read-only reference data the build installs beside the executable (municipalities, authorities, schemas):
// ProgramFile(name) when it exists, else the one beside the executable when that exists, else ProgramFile(name).
std::filesystem::path ReferenceFile(std::string_view name);

// A folder of the program's own files as a setting saves it: one inside ProgramDir() relative to it, so that
// a copy of the program's folder writes into its own; any other as given. ProgramDir() itself is ".".
std::string RelativeToProgramDir(const std::string &folder);
// A folder as a setting holds it: a relative one inside ProgramDir(), an absolute one as it stands.
std::string InProgramDir(const std::string &folder);

// Options switched on by a file's presence; its content is never read.
bool FlagExists(std::string_view name);
// Saves `text` as the file (an Exception when it cannot).
void CreateFlag(std::string_view name, std::string_view text = "1");
// Deletes the file when present (an Exception when it cannot).
void DeleteFlag(std::string_view name);

// The first line of the file, without its line break; empty when missing.
std::string ReadValueFile(std::string_view name);
// Saves `value` and CR LF as the file (an Exception when it cannot).
void WriteValueFile(std::string_view name, std::string_view value);
// The whole file as UTF-8 (CP1252 bytes converted); an Exception when it is
// missing or unreadable.
std::string ReadTextFile(std::string_view name);
