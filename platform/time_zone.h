// Time-zone settings of the fiscal documents: UTC offsets of the states with the summer time of the past.
#pragma once

#include <chrono>
#include <string>

enum class TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

// The time-zone setting: the computer's zone, the zone of a state, or an offset typed in.
struct TTimeZoneConf {
  TTimeZoneModoDeteccao ModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
  std::string TimeZoneStr;  // "-03:00" in the manual mode
};

// The program-wide setting, which the fiscal component makes its own before using it.
TTimeZoneConf &TimeZoneDoPrograma();

// Whether the state kept summer time at that UTC moment (the national rule of
// 2008 to 2019: third Sunday of October, the first of November in 2018, to the
// third Sunday of February, a week later when it falls on Carnival).
bool HorarioDeVeraoUF(const std::string &uf, std::chrono::sys_seconds utc);
// Offset text of the state at that moment, "-03:00" and the like; an empty UF and
// "90"/"91" count as DF, an unknown text as "-03:00".
std::string FusoHorarioUF(const std::string &uf, std::chrono::sys_seconds utc);
// The computer's own current offset as sign, hh, ":", mm.
std::string FusoHorarioDoSistema();
// Minutes east of UTC of an offset text ("-03:00" gives -180); false when malformed.
bool LerFusoHorario(const std::string &text, int &minutos);

// Wall-clock time now in the configured zone (the system's local time in the mode tzSistema).
std::chrono::local_seconds AgoraNoFuso(const TTimeZoneConf &conf, const std::string &uf);
