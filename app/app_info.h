// The program's name and version as shown in captions and logs.
#pragma once

inline constexpr const char *ProgramName = "PDV";
inline constexpr const char *ProgramVersion = "1.0.0";
