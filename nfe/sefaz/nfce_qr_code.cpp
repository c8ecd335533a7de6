// ZIZUzIVe's NFC-e QR code (versions 1 to 3), consultation address and the 36-digit contingency key.
#include <openssl/sha.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "dfe/conversion.h"
#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "dfe/dfe_value.h"
#include "nfe/model/nfe_document.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/fuso_uf.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "platform/time_zone.h"

namespace {

// Used when no CSC is configured, so the hash still has a token; fixed for the program.
const char *const kConstanteToken = "VD";

// Each byte becomes two digits, high nibble first, so 0x4E gives "4E" or "4e". The loop variable
// is unsigned because a signed byte from 0x80 up would index the digit table with a negative
// number.
std::string Hex(const std::string &bytes, bool minusculas) {
  static const char *maiusc = "0123456789ABCDEF";
  static const char *minusc = "0123456789abcdef";
  const char *d = minusculas ? minusc : maiusc;
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string Sha1Hex(const std::string &texto) {
  unsigned char md[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char *>(texto.data()), texto.size(), md);
  // The explicit length keeps zero bytes inside the digest, so the result has 40 characters.
  return Hex(std::string(reinterpret_cast<char *>(md), sizeof md), false);
}

// These UF codes get lower-case hex in the emission date and digest fields. The SHA-1 hash itself
// stays upper case for every UF.
bool UFMinuscula(int cUF) { return cUF == 35 || cUF == 41 || cUF == 50; }

std::string Dinheiro(Currency v) { return FormatarDecimais(v, 2, '.'); }

std::string Dia(const DfeDateTime &dt) {
  int a, m, d, h, mi, s;
  dt.Decode(a, m, d, h, mi, s);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", d);
  return buf;
}

std::string MomentoComFuso(const TTimeZoneConf &conf, int cUF, const DfeDateTime &dt) {
  return DataHoraComFusoUF(conf, cUF, dt);
}

// Leading zeros vanish here: "000001" gives 1. Blank text, non-digits or more than 9 digits give
// 0; the length limit keeps std::stoi within int.
int IdToken(const std::string &IdCSC) {
  const std::string t = TrimDFe(IdCSC);
  if (t.empty() || t.size() > 9 || !ConferirSoDigitos(t)) return 0;
  return std::stoi(t);
}

std::string Ambiente(TpcnTipoAmbiente a) { return a == TpcnTipoAmbiente::taProducao ? "1" : "2"; }

// Pads to six digits, so 1 becomes "000001".
std::string IdentificadorV1(int id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d", id);
  return buf;
}

std::string SeparadorQuery(const std::string &B) { return B.find('?') != std::string::npos ? "&" : "?"; }
// An address that already holds "?p=" gets the payload appended directly; otherwise the parameter
// is opened here.
std::string SeparadorP(const std::string &B) { return B.find("?p=") != std::string::npos ? "" : "?p="; }

// Position 35 of the access key is the emission type, and 9 means offline NFC-e. A key too short
// to have that digit counts as online.
bool OffLine(const std::string &K) { return K.size() >= 35 && K[34] == '9'; }

}  // namespace

// Layouts before 4.00 give veqr000 whatever was configured; from 4.00 on the setting is raised to
// at least veqr100.
TpcnVersaoQrCode ZIZUzIVe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML) {
  if (AVersaoXML < TpcnVersaoDF::ve400) return TpcnVersaoQrCode::veqr000;
  return AVersaoQRCode < TpcnVersaoQrCode::veqr100 ? TpcnVersaoQrCode::veqr100 : AVersaoQRCode;
}

std::string ZIZUzIVe::LerURLNFCe(const std::string &Chave, int CUF, TpcnTipoAmbiente TipoAmbiente, int VersaoQR) {
  // A missing entry gives an empty address, not an error.
  try {
    return LerURLDeParams("NFCe", CodigoIBGEParaSiglaUF(CUF), TipoAmbiente, Chave, VersaoQR);
  } catch (const EVUDiDFeException &) {
    return "";
  }
}

// The fallback joins 8 characters of the key from offset 6, the constant, 2 from offset 2 and 4 of
// the identifier from offset 2. "000001" contributes "0001", while "1" contributes nothing: parte
// checks the start because substr throws beyond the end.
std::string ZIZUzIVe::TokenCSC(const std::string &Chave, const std::string &IdToken) {
  const std::string &csc = Configuracoes().Geral().CSC();
  if (!csc.empty()) return csc;
  auto parte = [](const std::string &s, size_t ini, size_t n) { return ini < s.size() ? s.substr(ini, n) : ""; };
  return parte(Chave, 6, 8) + kConstanteToken + parte(Chave, 2, 2) + parte(IdToken, 2, 4);
}

int ZIZUzIVe::VersaoQRCodeDaNota(const TNFe &FNFe) {
  bool ok = false;
  const TpcnVersaoQrCode q =
      AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), NumeroParaVersaoDF(ok, FNFe.infNFe.Versao));
  // Every value other than veqr200 and veqr300 ends as 1, including the veqr000 of layouts before
  // 4.00.
  return q == TpcnVersaoQrCode::veqr200 ? 2 : q == TpcnVersaoQrCode::veqr300 ? 3 : 1;
}

// Must agree with the branches of GetURLQRCode that read signature.DigestValue. When it is true,
// the note has to be signed before its address is built.
bool ZIZUzIVe::QRCodeUsaDigest(const TNFe &FNFe) {
  const int versao = VersaoQRCodeDaNota(FNFe);
  return versao == 1 || (versao == 2 && OffLine(SomenteDigitosDFe(FNFe.infNFe.ID)));
}

// N gathers the visible fields and is both hashed and sent, so a change to its order or separators
// changes the hash too. Versions 1 and 2 close with a CSC-based hash; version 3 uses no CSC and
// adds a certificate-based value only offline.
std::string ZIZUzIVe::GetURLQRCode(const TNFe &FNFe) {
  TConfiguracoesNFe &c = Configuracoes();
  const int versao = VersaoQRCodeDaNota(FNFe);
  const std::string K = SomenteDigitosDFe(FNFe.infNFe.ID);
  const std::string A = Ambiente(FNFe.Ide.tpAmb);
  const int cUF = FNFe.Ide.cUF;
  const bool minusc = UFMinuscula(cUF);
  const std::string B = LerURLNFCe("URL-QRCode", cUF, FNFe.Ide.tpAmb, versao);
  const int id = IdToken(c.Geral().IdCSC());
  const std::string idEstrangeiro = TrimDFe(FNFe.Dest.idEstrangeiro);
  const std::string docDest = TrimDFe(SomenteDigitosDFe(FNFe.Dest.CNPJCPF));
  const Currency vNF = FNFe.Total.ICMSTot.vNF;

  if (versao == 1) {
    const std::string I = IdentificadorV1(id);
    const std::string C = !idEstrangeiro.empty() ? idEstrangeiro : docDest;
    // The hex is taken over the characters of the date text, not over a binary time, so the
    // character "2" becomes "32".
    const std::string E = Hex(MomentoComFuso(c.WebServices().TimeZoneConf(), cUF, FNFe.Ide.dEmi), minusc);
    const std::string G = Hex(FNFe.signature.DigestValue, minusc);
    const std::string N = "chNFe=" + K + "&nVersao=100&tpAmb=" + A + (C.empty() ? "" : "&cDest=" + C) +
                          "&dhEmi=" + E + "&vNF=" + Dinheiro(vNF) + "&vICMS=" + Dinheiro(FNFe.Total.ICMSTot.vICMS) +
                          "&digVal=" + G + "&cIdToken=";
    const std::string H = Sha1Hex(N + I + TokenCSC(K, I));
    return B + SeparadorQuery(B) + N + I + "&cHashQRCode=" + H;
  }

  // From version 2 on the identifier goes without padding: 1 stays "1", not "000001".
  const std::string I = std::to_string(id);
  if (versao == 2) {
    // An online note in production with identifier 1 yields key|2|1|1|hash. Offline, the day,
    // total and digest come between the environment and the identifier.
    std::string N = K + "|2|" + A + "|";
    if (OffLine(K))
      N += Dia(FNFe.Ide.dEmi) + "|" + Dinheiro(vNF) + "|" + Hex(FNFe.signature.DigestValue, minusc) + "|";
    const std::string H = Sha1Hex(N + I + TokenCSC(K, I));
    return B + SeparadorP(B) + N + I + "|" + H;
  }

  std::string N = K + "|3|" + A;
  if (OffLine(K)) {
    // D tells what kind of document R holds: "1" for 14 digits, "2" for 11, "3" for a foreign
    // identifier. With no recipient both stay empty but their separators remain, keeping the field
    // positions fixed.
    std::string D;
    if (!idEstrangeiro.empty()) D = "3";
    if (docDest.size() == 11) D = "2";
    if (docDest.size() == 14) D = "1";
    const std::string R = !idEstrangeiro.empty() ? idEstrangeiro : docDest;
    N += "|" + Dia(FNFe.Ide.dEmi) + "|" + Dinheiro(vNF) + "|" + D + "|" + R;
    // Computed over N exactly as it stands, before its own field is appended.
    const std::string S = TrimDFe(SSL().CalcHash(N, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true));
    N += "|" + S;
  }
  return B + SeparadorP(B) + N;
}

// Builds the address from loose values for callers without a TNFe. Destinatario is only trimmed,
// so the caller passes bare digits or the foreign identifier.
std::string ZIZUzIVe::GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, const std::string &AChaveNFe,
                                   const std::string &Destinatario, const DfeDateTime &DataHoraEmissao,
                                   Currency ValorTotalNF, Currency ValorTotalICMS, const std::string &DigestValue,
                                   double Versao) {
  TConfiguracoesNFe &c = Configuracoes();
  bool ok = false;
  const TpcnVersaoQrCode q = AjustarVersaoQRCode(c.Geral().VersaoQRCode(), NumeroParaVersaoDF(ok, Versao));
  const int numeroQ = VersaoQrCodeParaNumero(q);
  const std::string B = LerURLNFCe("URL-QRCode", CUF, TipoAmbiente, numeroQ);
  const std::string K = SomenteDigitosDFe(AChaveNFe);
  const std::string A = Ambiente(TipoAmbiente);
  const std::string C = TrimDFe(Destinatario);
  const bool minusc = UFMinuscula(CUF);
  const std::string G = Hex(DigestValue, minusc);
  const int id = IdToken(c.Geral().IdCSC());

  if (q < TpcnVersaoQrCode::veqr200) {
    const std::string I = IdentificadorV1(id);
    const std::string E = Hex(MomentoComFuso(c.WebServices().TimeZoneConf(), CUF, DataHoraEmissao), minusc);
    const std::string N = "chNFe=" + K + "&nVersao=100&tpAmb=" + A + (C.empty() ? "" : "&cDest=" + C) +
                          "&dhEmi=" + E + "&vNF=" + Dinheiro(ValorTotalNF) + "&vICMS=" + Dinheiro(ValorTotalICMS) +
                          "&digVal=" + G + "&cIdToken=";
    return B + SeparadorQuery(B) + N + I + "&cHashQRCode=" + Sha1Hex(N + I + TokenCSC(K, I));
  }
  const std::string I = std::to_string(id);
  std::string N = K + "|" + std::to_string(numeroQ) + "|" + A + "|";
  if (OffLine(K)) N += Dia(DataHoraEmissao) + "|" + Dinheiro(ValorTotalNF) + "|" + G + "|";
  return B + SeparadorP(B) + N + I + "|" + Sha1Hex(N + I + TokenCSC(K, I));
}

// Applies the same version adjustment as the QR code, so both addresses are looked up under
// matching versions.
std::string ZIZUzIVe::GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao) {
  bool ok = false;
  const TpcnVersaoQrCode q =
      AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), NumeroParaVersaoDF(ok, Versao));
  return LerURLNFCe("URL-ConsultaNFCe", CUF, TipoAmbiente, VersaoQrCodeParaNumero(q));
}

// Modulo 11 with weights 2 to 9 repeating from the right. A sum of 38 leaves 5 and gives 11 - 5 =
// 6; remainders 0 and 1 give 0. Text that isn't exactly 35 digits also returns 0.
int ZIZUzIVe::CalcularDigitoContingencia(const std::string &Texto) {
  static const char *pesos = "43298765432987654329876543298765432";
  if (Texto.size() != 35 || !ConferirSoDigitos(Texto)) return 0;
  int soma = 0;
  for (int i = 0; i < 35; ++i) soma += (Texto[i] - '0') * (pesos[i] - '0');
  const int resto = soma % 11;
  return resto <= 1 ? 0 : 11 - resto;
}

// The 35 positions are UF (2), emission type (1), document (14), total (14), ICMS flag (1), ST
// flag (1) and day (2); the check digit makes 36.
std::string ZIZUzIVe::GerarChaveContingencia(const TNFe &FNFe) {
  const bool exterior = FNFe.Dest.EnderDest.UF == "EX";
  std::string chave;
  if (exterior) {
    chave = "99";
  } else {
    // The first two digits of an IBGE municipality code are its UF: 3550308 gives "35". Outgoing
    // notes use the recipient's municipality, incoming ones the issuer's.
    const int cMun = FNFe.Ide.tpNF == TpcnTipoNFe::tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
    chave = std::to_string(cMun).substr(0, 2);
  }
  switch (FNFe.Ide.tpEmis) {
    case TpcnTipoEmissao::teContingencia:
    case TpcnTipoEmissao::teFSDA:
    case TpcnTipoEmissao::teSVCAN:
    case TpcnTipoEmissao::teSVCRS: chave += TipoEmissaoParaTexto(FNFe.Ide.tpEmis); break;
    default: chave += "0"; break;
  }
  if (exterior) {
    chave += std::string(14, '0');
  } else {
    std::string doc = TrimDFe(FNFe.Dest.CNPJCPF);
    // An 11-digit CPF gets three zeros in front to fill the 14 positions.
    if (doc.size() < 14) doc.insert(0, 14 - doc.size(), '0');
    chave += doc.substr(0, 14);
  }
  // Cents, ties to even.
  const int64_t raw = FNFe.Total.ICMSTot.vNF.Raw();
  // Raw counts ten-thousandths. 12350 gives 123 with remainder 50, and odd 123 rises to 124; 12450
  // stays at 124. Division truncates toward zero, so a negative total has a negative remainder and
  // needs its own test.
  int64_t cents = raw / 100;
  const int64_t resto = raw % 100;
  if (resto > 50 || (resto == 50 && (cents % 2) != 0)) ++cents;
  if (resto < -50 || (resto == -50 && (cents % 2) != 0)) --cents;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%014lld", static_cast<long long>(cents));
  chave += buf;
  // "1" marks a value present and "2" a zero value, for ICMS and then for ST.
  chave += FNFe.Total.ICMSTot.vICMS.IsZero() ? "2" : "1";
  chave += FNFe.Total.ICMSTot.vST.IsZero() ? "2" : "1";
  chave += Dia(FNFe.Ide.dEmi);
  return chave + std::to_string(CalcularDigitoContingencia(chave));
}
