// The PIX units' exceptions, key kinds, API enumerations and identifier routines, and the date-time form of the records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/currency.h"
#include "platform/exception.h"

class EVUDiPixException : public Exception {
 public:
  explicit EVUDiPixException(const std::string &message) : Exception(message) {}
  virtual std::string ClassName() const { return "EVUDiPixException"; }
};

// A number of an answer beyond the field it goes to ("Valor fora do limite: expiracao").
class EVUDiPixForaDoLimite : public EVUDiPixException {
 public:
  using EVUDiPixException::EVUDiPixException;
  std::string ClassName() const override { return "EVUDiPixForaDoLimite"; }
};

class EVUDiPixHttpException : public EVUDiPixException {
 public:
  using EVUDiPixException::EVUDiPixException;
  std::string ClassName() const override { return "EVUDiPixHttpException"; }
};

class EVUDiPSPException : public EVUDiPixException {
 public:
  using EVUDiPixException::EVUDiPixException;
  std::string ClassName() const override { return "EVUDiPSPException"; }
};

enum class TVUDiPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };

enum class TVUDiPIXStatusCobranca { stcNENHUM, stcATIVA, stcCONCLUIDA, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stcREMOVIDA_PELO_PSP };
enum class TVUDiPIXStatusDevolucao { stdNENHUM, stdEM_PROCESSAMENTO, stdDEVOLVIDO, stdNAO_REALIZADO };
enum class TVUDiPIXNaturezaDevolucao { ndNENHUMA, ndORIGINAL, ndRETIRADA };
enum class TVUDiPIXModalidadeAgente { maNENHUM, maAGTEC, maAGTOT, maAGPSS };
enum class TVUDiPIXTipoCobranca { tcoNenhuma, tcoCob, tcoCobV };
enum class TVUDiPIXAPIVersion { verNenhuma, verPropria, ver200, ver210, ver211, ver212, ver220, ver221, ver222, ver230, ver250, ver260, ver261, ver262 };

std::string StatusCobrancaParaTexto(TVUDiPIXStatusCobranca v);
TVUDiPIXStatusCobranca TextoParaStatusCobranca(const std::string &t);
std::string StatusDevolucaoParaTexto(TVUDiPIXStatusDevolucao v);
TVUDiPIXStatusDevolucao TextoParaStatusDevolucao(const std::string &t);
std::string NaturezaDevolucaoParaTexto(TVUDiPIXNaturezaDevolucao v);
TVUDiPIXNaturezaDevolucao TextoParaNaturezaDevolucao(const std::string &t);
std::string ModalidadeAgenteParaTexto(TVUDiPIXModalidadeAgente v);
TVUDiPIXModalidadeAgente TextoParaModalidadeAgente(const std::string &t);
std::string TipoCobrancaParaTexto(TVUDiPIXTipoCobranca v);
TVUDiPIXTipoCobranca TextoParaTipoCobranca(const std::string &t);

// PIX identifiers. The Conferir* routines give an empty text or the failed rule's message.
TVUDiPIXTipoChave IdentificarTipoChave(const std::string &chave);
std::string ConferirChave(const std::string &chave);
bool EhChaveAleatoria(const std::string &chave);
std::string GerarTxIdAleatorio();
std::string ChaveAleatoriaComHifens(const std::string &chave);
std::string ConferirTxId(const std::string &txId, int tamanhoMaximo, int tamanhoMinimo);
std::string ConferirISPB(int64_t ispb);
std::string ConferirEndToEndId(const std::string &e2eid);
std::string ValorPIXParaTexto(double valor);
std::string ValorPIXParaTexto(Currency valor);
std::string CRC16CCITTHex(std::string_view texto);
// The same over the text's bytes as they are, as producers that keep the text in UTF-8 compute it.
std::string CRC16CCITTHexDosBytes(std::string_view texto);
// A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GerarGUID();

// The document validator: empty text when valid, else its message.
std::string ValidarCPF(const std::string &digitos);
std::string ValidarCNPJ(const std::string &digitos);
std::string ValidarEmail(const std::string &email);  // one address or several joined by ";", "," or "|"
std::string ValidarUF(const std::string &uf);
std::string SoNumeros(const std::string &texto);
std::string TrimPix(const std::string &s);
std::string UpperPix(std::string s);
std::string LowerPix(std::string s);
// The first n characters of UTF-8 text (characters, not bytes).
std::string CopyUtf8(const std::string &s, std::size_t n);
std::size_t LengthUtf8(const std::string &s);

// Date-times as days since 1899-12-30 with the time as the fraction (0: unset).
using TDateTime = double;
TDateTime EncodeDateTime(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0, int zzz = 0);
void DecodeDateTime(TDateTime dt, int &y, int &m, int &d, int &hh, int &nn, int &ss, int &zzz);
TDateTime DateOf(TDateTime dt);
TDateTime NowLocal();
int LocalBiasMinutes();  // the machine's offset, minutes west of UTC
// "yyyy-mm-ddThh:nn:ss.zzz" and the zone of the bias ("Z", "-03:00"); bias -1 writes no zone.
std::string DateTimeToIso8601(TDateTime dt, int bias);
// Reads by position; bias from the end ("Z" 0, "±hh:nn", else -1). Impossible dates raise.
TDateTime Iso8601ToDateTime(const std::string &text, int &bias);
TDateTime Iso8601ToDateTime(const std::string &text);
std::string DateToIso8601(TDateTime dt);  // "yyyy-mm-dd"
TDateTime Iso8601ToDate(const std::string &text);
// "yyyy-mm-ddThh:nn:ss.zzzZ" with no zone conversion; empty for 0.
std::string DateTimeToPeriodo(TDateTime dt);
std::string FormatarDataHora(TDateTime dt);  // "DD/MM/YYYY hh:nn:ss" of the log lines
std::string FormatarDataHoraLog(TDateTime dt);  // "dd/mm/yy hh:nn:ss:zzz"
