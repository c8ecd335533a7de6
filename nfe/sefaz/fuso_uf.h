// Date-times of the messages: local time with the UTC offset of a state by the time-zone setting.
#pragma once

#include <string>

#include "dfe/dfe_value.h"
#include "platform/time_zone.h"

// The offset ("-03:00") of the state of cUF at that local moment.
std::string FusoDaUF(const TTimeZoneConf &conf, int cUF, const DfeDateTime &local);
// "yyyy-mm-ddThh:nn:ss" followed by that offset.
std::string DataHoraComFusoUF(const TTimeZoneConf &conf, int cUF, const DfeDateTime &local);
// "DD/MM/YYYY hh:nn:ss"; empty for the zero date.
std::string DataHoraBR(const DfeDateTime &dt);
