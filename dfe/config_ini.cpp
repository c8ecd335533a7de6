// The configuration nodes written to and read from INI form, secrets only in the protected form.
#include "dfe/config_ini.h"

#include "dfe/configuracoes.h"
#include "dfe/openssl_support.h"
#include "dfe/ssl.h"
#include "platform/ini_file.h"
#include "platform/protected_secrets.h"

namespace configini {

// Saves and restores each configuration node as INI keys. Settings shared by the whole tree go to
// the fixed sections "DFe" and "Proxy", the others to the section named by SessaoIni; when that
// name is empty, the session part is skipped. Reading generally passes the current value as the
// default, so a missing key changes nothing, while secrets and certificate bytes become empty
// instead. Values with rules or a copy in the security facade are read through the setters, so a
// loaded file is corrected and passed on like a value set by code.
int LerOrdinal(const IniFile &ini, const std::string &secao, const std::string &chave, int atual, int count) {
  int v = ini.ReadInteger(secao, chave, atual);
  // With a count of 4, a stored 3 is taken, while 4 or -1 keeps the current value; this guards the
  // casts to enumerations made by the callers.
  return v >= 0 && v < count ? v : atual;
}

void GravarSegredo(IniFile &ini, const std::string &secao, const std::string &chave, const std::string &claro) {
  ini.WriteString(secao, chave, claro.empty() ? std::string() : ProtectSecret(claro));
}

std::string LerSegredo(const IniFile &ini, const std::string &secao, const std::string &chave,
                       std::string (*anterior)(const std::string &, const std::string &),
                       const std::string &chaveAnterior) {
  std::string valor = ini.ReadString(secao, chave, "");
  // Missing and empty look the same here, so reading a file without the key clears the secret
  // rather than keeping the one in memory.
  if (valor.empty()) return "";
  if (IsProtectedSecret(valor)) {
    try {
      return UnprotectSecret(valor);
    } catch (const std::exception &) {
      return "";  // made under another user's key or altered: the secret has to be typed again
    }
  }
  // A value without the protected form's mark comes from an earlier format, and the caller's
  // function knows which one. It is written protected at the next save.
  return anterior(valor, chaveAnterior);
}

std::string SenhaBase64Mascarada(const std::string &valor, const std::string &chave) {
  std::string bytes;
  // Text that is not valid Base64 counts as no password.
  if (!DecodeBase64(valor, bytes)) return "";
  return TDFeSSL::Mascarar(bytes, chave);
}

// Ignores its second parameter, which is there to match the function pointer LerSegredo takes.
std::string TextoClaro(const std::string &valor, const std::string &) { return valor; }

}  // namespace configini

using namespace configini;

namespace {

constexpr const char *DFe = "DFe";
constexpr const char *Proxy = "Proxy";

// Empty text counts as blank too, because the search then finds nothing.
bool Branco(const std::string &s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

void TGeralConf::GravarIni(IniFile &AIni) const {
  // Enumerations are stored by ordinal, so reordering their values would change the meaning of
  // existing files.
  AIni.WriteInteger(DFe, "SSLCryptLib", static_cast<int>(FSSLCryptLib));
  AIni.WriteInteger(DFe, "SSLHttpLib", static_cast<int>(FSSLHttpLib));
  AIni.WriteInteger(DFe, "SSLXmlSignLib", static_cast<int>(FSSLXmlSignLib));
  const std::string &s = fpConfiguracoes.SessaoIni();
  // The library choices above belong to the whole tree and are written even without a session
  // name.
  if (s.empty()) return;
  AIni.WriteInteger(s, "FormaEmissao", static_cast<int>(FFormaEmissao));
  AIni.WriteBool(s, "SalvarGer", FSalvar);
  AIni.WriteBool(s, "ExibirErroSchema", FExibirErroSchema);
  // Written through the getter, so an empty template or one without a known marker is saved as the
  // default text.
  AIni.WriteString(s, "FormatoAlerta", FormatoAlerta());
  AIni.WriteBool(s, "RetirarAcentos", FRetirarAcentos);
  AIni.WriteBool(s, "RetirarEspacos", FRetirarEspacos);
  AIni.WriteBool(s, "IdentarXML", FIdentarXML);
  AIni.WriteBool(s, "ValidarDigest", FValidarDigest);
}

void TGeralConf::LerIni(const IniFile &AIni) {
  // The limits 4, 5 and 5 must equal the number of values in each enumeration. Each setter may
  // swap a plug-in of the facade and also recomputes the combined library setting.
  SetSSLCryptLib(static_cast<TSSLCryptLib>(LerOrdinal(AIni, DFe, "SSLCryptLib", static_cast<int>(FSSLCryptLib), 4)));
  SetSSLHttpLib(static_cast<TSSLHttpLib>(LerOrdinal(AIni, DFe, "SSLHttpLib", static_cast<int>(FSSLHttpLib), 5)));
  SetSSLXmlSignLib(
      static_cast<TSSLXmlSignLib>(LerOrdinal(AIni, DFe, "SSLXmlSignLib", static_cast<int>(FSSLXmlSignLib), 5)));
  const std::string &s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  FFormaEmissao = static_cast<TpcnTipoEmissao>(LerOrdinal(AIni, s, "FormaEmissao", static_cast<int>(FFormaEmissao), 9));
  FSalvar = AIni.ReadBool(s, "SalvarGer", FSalvar);
  FExibirErroSchema = AIni.ReadBool(s, "ExibirErroSchema", FExibirErroSchema);
  // The raw field is the default here; the getter checks the markers when the template is used.
  FFormatoAlerta = AIni.ReadString(s, "FormatoAlerta", FFormatoAlerta);
  FRetirarAcentos = AIni.ReadBool(s, "RetirarAcentos", FRetirarAcentos);
  FRetirarEspacos = AIni.ReadBool(s, "RetirarEspacos", FRetirarEspacos);
  FIdentarXML = AIni.ReadBool(s, "IdentarXML", FIdentarXML);
  FValidarDigest = AIni.ReadBool(s, "ValidarDigest", FValidarDigest);
}

void TWebServicesConf::GravarIni(IniFile &AIni) const {
  AIni.WriteString(DFe, "UF", FUF);
  AIni.WriteInteger(DFe, "TimeZone.Modo", static_cast<int>(FTimeZoneConf.ModoDeteccao));
  AIni.WriteString(DFe, "TimeZone.Str", FTimeZoneConf.TimeZoneStr);
  AIni.WriteString(DFe, "CABundle", FCABundle);
  AIni.WriteString(Proxy, "Servidor", FProxyHost);
  AIni.WriteString(Proxy, "Porta", FProxyPort);
  AIni.WriteString(Proxy, "Usuario", FProxyUser);
  // The password goes through the protected form, unlike the proxy's host, port and user, which
  // are stored as plain text.
  GravarSegredo(AIni, Proxy, "Senha", FProxyPass);
  const std::string &s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  AIni.WriteInteger(s, "Ambiente", static_cast<int>(FAmbiente));
  AIni.WriteBool(s, "SalvarWS", FSalvar);
  AIni.WriteInteger(s, "Timeout", FTimeOut);
  AIni.WriteBool(s, "TimeoutPorThread", FTimeOutPorThread);
  AIni.WriteBool(s, "Visualizar", FVisualizar);
  AIni.WriteBool(s, "AjustaAguardaConsultaRet", FAjustaAguardaConsultaRet);
  AIni.WriteInteger(s, "AguardarConsultaRet", static_cast<int>(FAguardarConsultaRet));
  AIni.WriteInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas));
  AIni.WriteInteger(s, "Tentativas", FTentativas);
  AIni.WriteInteger(s, "SSLType", static_cast<int>(FSSLType));
  AIni.WriteString(s, "QuebradeLinha", FQuebradeLinha);
}

void TWebServicesConf::LerIni(const IniFile &AIni) {
  // SetUF ignores a state it does not know, so a bad value in the file leaves the current state
  // and its code in place.
  SetUF(AIni.ReadString(DFe, "UF", FUF));
  FTimeZoneConf.ModoDeteccao = static_cast<TTimeZoneModoDeteccao>(
      LerOrdinal(AIni, DFe, "TimeZone.Modo", static_cast<int>(FTimeZoneConf.ModoDeteccao), 3));
  FTimeZoneConf.TimeZoneStr = AIni.ReadString(DFe, "TimeZone.Str", FTimeZoneConf.TimeZoneStr);
  SetCABundle(AIni.ReadString(DFe, "CABundle", FCABundle));
  // The host has to be read before the password below, since it can serve as the key of an old
  // masked password.
  SetProxyHost(AIni.ReadString(Proxy, "Servidor", FProxyHost));
  SetProxyPort(AIni.ReadString(Proxy, "Porta", FProxyPort));
  SetProxyUser(AIni.ReadString(Proxy, "Usuario", FProxyUser));
  // Files written before masked the proxy password with ChaveCryptINI, or with the proxy host when it was blank.
  const std::string &chave = fpConfiguracoes.ChaveCryptINI();
  SetProxyPass(LerSegredo(AIni, Proxy, "Senha", SenhaBase64Mascarada, Branco(chave) ? FProxyHost : chave));
  const std::string &s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  // This is the ordinal of the enumeration, 0 or 1, not the code AmbienteCodigo returns.
  FAmbiente = static_cast<TpcnTipoAmbiente>(LerOrdinal(AIni, s, "Ambiente", static_cast<int>(FAmbiente), 2));
  FSalvar = AIni.ReadBool(s, "SalvarWS", FSalvar);
  SetTimeOut(AIni.ReadInteger(s, "Timeout", FTimeOut));
  SetTimeOutPorThread(AIni.ReadBool(s, "TimeoutPorThread", FTimeOutPorThread));
  FVisualizar = AIni.ReadBool(s, "Visualizar", FVisualizar);
  FAjustaAguardaConsultaRet = AIni.ReadBool(s, "AjustaAguardaConsultaRet", FAjustaAguardaConsultaRet);
  FAguardarConsultaRet =
      static_cast<uint32_t>(AIni.ReadInteger(s, "AguardarConsultaRet", static_cast<int>(FAguardarConsultaRet)));
  int intervalo = AIni.ReadInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas));
  // A negative number cast to uint32_t would become a huge wait: -1 would turn into 4294967295. It
  // is made 0 first, and the setter then raises it to its minimum of 1000.
  SetIntervaloTentativas(intervalo < 0 ? 0 : static_cast<uint32_t>(intervalo));
  // The setter replaces zero or a negative count by 5.
  SetTentativas(AIni.ReadInteger(s, "Tentativas", FTentativas));
  SetSSLType(static_cast<TSSLType>(LerOrdinal(AIni, s, "SSLType", static_cast<int>(FSSLType), 8)));
  FQuebradeLinha = AIni.ReadString(s, "QuebradeLinha", FQuebradeLinha);
}

void TCertificadosConf::GravarIni(IniFile &AIni) const {
  AIni.WriteString(DFe, "URLPFX", FURLPFX);
  AIni.WriteString(DFe, "ArquivoPFX", FArquivoPFX);
  // The certificate is binary, so it is kept as Base64 to fit on one INI line.
  AIni.WriteString(DFe, "DadosPFX", FDadosPFX.empty() ? std::string() : EncodeBase64(FDadosPFX));
  // Senha() removes the in-memory mask first. That mask uses a key made at run time, so the masked
  // bytes would be useless after a restart.
  GravarSegredo(AIni, DFe, "Senha", Senha());
  AIni.WriteString(DFe, "NumeroSerie", FNumeroSerie);
  AIni.WriteBool(DFe, "VerificarValidade", FVerificarValidade);
}

void TCertificadosConf::LerIni(const IniFile &AIni) {
  // Applied in this order so that the facade, which keeps one source, ends with the serial number when given.
  SetURLPFX(AIni.ReadString(DFe, "URLPFX", FURLPFX));
  SetArquivoPFX(AIni.ReadString(DFe, "ArquivoPFX", FArquivoPFX));
  std::string dados;
  // The default is empty text, not the current data, and text that fails to decode is treated
  // alike: the certificate bytes in memory are dropped.
  if (!DecodeBase64(AIni.ReadString(DFe, "DadosPFX", ""), dados)) dados.clear();
  SetDadosPFX(dados);
  // Here an old masked password is opened with ChaveCryptINI alone; the fallback to another key
  // exists for the proxy password.
  SetSenha(LerSegredo(AIni, DFe, "Senha", SenhaBase64Mascarada, fpConfiguracoes.ChaveCryptINI()));
  SetNumeroSerie(AIni.ReadString(DFe, "NumeroSerie", FNumeroSerie));
  FVerificarValidade = AIni.ReadBool(DFe, "VerificarValidade", FVerificarValidade);
}

void TArquivosConf::GravarIni(IniFile &AIni) const {
  const std::string &s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  // The three path getters fill in defaults, so a path never set is written out in full and is
  // read back as an explicit setting.
  AIni.WriteString(s, "PathSalvar", PathSalvar());
  AIni.WriteString(s, "PathSchemas", PathSchemas());
  AIni.WriteString(s, "IniServicos", IniServicos());
  AIni.WriteBool(s, "SalvarArq", FSalvar);
  AIni.WriteBool(s, "AdicionarLiteral", FAdicionarLiteral);
  AIni.WriteBool(s, "SepararPorCNPJ", FSepararPorCNPJ);
  AIni.WriteBool(s, "SepararPorIE", FSepararPorIE);
  AIni.WriteBool(s, "SepararPorModelo", FSepararPorModelo);
  AIni.WriteBool(s, "SepararPorAno", FSepararPorAno);
  AIni.WriteBool(s, "SepararPorMes", FSepararPorMes);
  AIni.WriteBool(s, "SepararPorDia", FSepararPorDia);
  AIni.WriteString(s, "Download.PathDownload", FDownloadDFe.PathDownload);
  AIni.WriteBool(s, "Download.SepararPorNome", FDownloadDFe.SepararPorNome);
}

void TArquivosConf::LerIni(const IniFile &AIni) {
  const std::string &s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  FPathSalvar = AIni.ReadString(s, "PathSalvar", PathSalvar());
  FPathSchemas = AIni.ReadString(s, "PathSchemas", PathSchemas());
  FIniServicos = AIni.ReadString(s, "IniServicos", IniServicos());
  FSalvar = AIni.ReadBool(s, "SalvarArq", FSalvar);
  FAdicionarLiteral = AIni.ReadBool(s, "AdicionarLiteral", FAdicionarLiteral);
  FSepararPorCNPJ = AIni.ReadBool(s, "SepararPorCNPJ", FSepararPorCNPJ);
  FSepararPorIE = AIni.ReadBool(s, "SepararPorIE", FSepararPorIE);
  FSepararPorModelo = AIni.ReadBool(s, "SepararPorModelo", FSepararPorModelo);
  // Year, month and day go through setters in this order because month and day depend on each
  // other. With month 0 and day 1 in the file, the month setter clears the day, then the day
  // setter turns both on.
  SetSepararPorAno(AIni.ReadBool(s, "SepararPorAno", FSepararPorAno));
  SetSepararPorMes(AIni.ReadBool(s, "SepararPorMes", FSepararPorMes));
  SetSepararPorDia(AIni.ReadBool(s, "SepararPorDia", FSepararPorDia));
  // Left empty, the download folder is taken from PathSalvar at the first download.
  FDownloadDFe.PathDownload = AIni.ReadString(s, "Download.PathDownload", FDownloadDFe.PathDownload);
  FDownloadDFe.SepararPorNome = AIni.ReadBool(s, "Download.SepararPorNome", FDownloadDFe.SepararPorNome);
}

void TRespTecConf::GravarIni(IniFile &AIni) const {
  const std::string &s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  AIni.WriteInteger(s, "IdCSRT", FIdCSRT);
  GravarSegredo(AIni, s, "CSRT", FCSRT);
}

void TRespTecConf::LerIni(const IniFile &AIni) {
  const std::string &s = fpConfiguracoes.SessaoIni();
  if (s.empty()) return;
  SetIdCSRT(AIni.ReadInteger(s, "IdCSRT", FIdCSRT));
  // Earlier files held this value as clear text, so no key is needed to read it.
  SetCSRT(LerSegredo(AIni, s, "CSRT", TextoClaro, ""));
}
