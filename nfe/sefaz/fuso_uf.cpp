// Date-time texts of the messages and logs.
#include "nfe/sefaz/fuso_uf.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "dfe/conversion.h"

// Formats date-times for messages and logs. The offset comes from the configured text, the system
// or the state's table, by detection mode, and DataHoraComFusoUF appends it to the local time.
std::string FusoDaUF(const TTimeZoneConf &conf, int cUF, const DfeDateTime &local) {
  switch (conf.ModoDeteccao) {
    case TTimeZoneModoDeteccao::tzManual: return conf.TimeZoneStr;
    case TTimeZoneModoDeteccao::tzSistema: return FusoHorarioDoSistema();
    case TTimeZoneModoDeteccao::tzPCN: break;
  }
  const std::string uf = CodigoIBGEParaSiglaUF(cUF);
  // Serial counts days, and 25569 is 1970-01-01, so 25569.5 gives 43200 seconds. Rounding absorbs
  // the error of the fraction.
  const auto segundos = static_cast<long long>(std::llround((local.Serial - 25569.0) * 86400.0));
  const std::chrono::sys_seconds comoUtc{std::chrono::seconds(segundos)};
  int minutos = 0;
  // The local time is first read as if it were UTC, which gives an approximate offset. With
  // minutos at -180 the subtraction moves the instant three hours forward, and the second lookup
  // uses that true UTC moment, which matters near a daylight-saving change.
  LerFusoHorario(FusoHorarioUF(uf, comoUtc), minutos);
  return FusoHorarioUF(uf, comoUtc - std::chrono::minutes(minutos));
}

std::string DataHoraComFusoUF(const TTimeZoneConf &conf, int cUF, const DfeDateTime &dt) {
  int a, m, d, h, mi, s;
  dt.Decode(a, m, d, h, mi, s);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", a, m, d, h, mi, s);
  return buf + FusoDaUF(conf, cUF, dt);
}

std::string DataHoraBR(const DfeDateTime &dt) {
  if (dt.Serial == 0) return "";
  int a, m, d, h, mi, s;
  dt.Decode(a, m, d, h, mi, s);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d, m, a, h, mi, s);
  return buf;
}
