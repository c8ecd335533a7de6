// The crypto plug-in base: source selection, download with a local cache, refusals.
#include "dfe/crypto_class.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dfe/dfe_exception.h"
#include "dfe/ssl.h"
#include "platform/database_files.h"

namespace {

// The format must take an int first and a string second, as the arguments are passed in that
// order. Text beyond 1023 bytes is cut off.
std::string Formatar(const char *fmt, int n, const std::string &s) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt, n, s.c_str());
  return buf;
}

std::string Formatar(const char *fmt, const std::string &s) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt, s.c_str());
  return buf;
}

// Whole local days since 30/12/1899.
long DiaLocal(std::time_t t) {
  std::tm lt{};
  localtime_r(&t, &lt);
  // The local calendar fields are read again as if they were UTC, so the day changes at local
  // midnight and not at UTC midnight.
  std::tm utc = lt;
  utc.tm_isdst = 0;
  // 25569 is the number of days from 30/12/1899 to 01/01/1970. Ten in the morning local time on
  // 01/01/1970 is 36000 seconds, which floors to day 0 and gives 25569.
  return static_cast<long>(std::floor(static_cast<double>(timegm(&utc)) / 86400.0)) + 25569;
}

}  // namespace

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL *ADFeSSL) : FpDFeSSL(ADFeSSL) {}

std::string TDFeSSLCryptClass::CertPFXData() { return FpDFeSSL->DadosPFX(); }

// ClassName is virtual, so the message names the concrete plug-in and not this base.
void TDFeSSLCryptClass::NaoSuportado(const std::string &operacao) const {
  throw EVUDiDFeException("\"" + operacao + "\" não suportado em: " + ClassName());
}

// Empties the data but leaves FpCertificadoLido alone; DescarregarCertificado is the one that
// resets both.
void TDFeSSLCryptClass::Clear() {
  FpDadosCertificado.Clear();
  FpListaCertificados.Clear();
}

// Exactly one source is used, in this order: address, bytes in memory, file, serial number. The
// old certificate is unloaded first, so it does not remain in use when the new load fails.
void TDFeSSLCryptClass::CarregarCertificado() {
  try {
    DescarregarCertificado();
    Clear();
    if (!FpDFeSSL->URLPFX().empty())
      BaixarCertificadoDeURL();
    else if (!FpDFeSSL->DadosPFX().empty())
      CarregarCertificadoDeDadosPFX();
    else if (!FpDFeSSL->ArquivoPFX().empty())
      CarregarCertificadoDeArquivo();
    else if (!FpDFeSSL->NumeroSerie().empty())
      CarregarCertificadoDeNumeroSerie();
    else
      throw EVUDiDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    LerDadosCertificado();
    // Set only after both the load and the reading of its data have succeeded, so a failure in
    // either leaves the next use to try again.
    FpCertificadoLido = true;
  } catch (const EDatabaseFileRefused &e) {
    // Signing and sending word their own failures over it; the caller reads it on the facade, as raised.
    FpDFeSSL->AnotarRecusa(e.what());
    throw;
  }
  // A successful load clears the refusal noted by an earlier attempt.
  FpDFeSSL->AnotarRecusa({});
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
  if (!FpCertificadoLido) CarregarCertificado();
}

void TDFeSSLCryptClass::CarregarCertificadoDeArquivo() {
  std::string path = FpDFeSSL->ArquivoPFX();
  // The check comes before the stream opens the path, so a refused file is not read.
  RefuseDatabaseFile(path, "certificado");
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !std::filesystem::is_regular_file(path) || !in)
    throw EVUDiDFeException("Arquivo: " + path + " não encontrado");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // The bytes reach the loader through the facade, because CarregarCertificadoDeDadosPFX takes no
  // argument.
  FpDFeSSL->SetDadosPFX(bytes.str());
  CarregarCertificadoDeDadosPFX();
}

// Uses the file at ArquivoPFX while it is good enough, and otherwise downloads and replaces it.
// The file is good enough when its certificate has more than 15 days left or when it was modified
// today.
void TDFeSSLCryptClass::BaixarCertificadoDeURL() {
  const std::string arquivo = FpDFeSSL->ArquivoPFX();
  const std::string url = FpDFeSSL->URLPFX();
  // The file is the download's cache, read, replaced and written.
  if (!arquivo.empty()) RefuseDatabaseFile(arquivo, "certificado");
  std::string cnpjAtual;
  bool usarLocal = false;
  std::error_code ec;
  if (!arquivo.empty() && std::filesystem::is_regular_file(arquivo, ec)) {
    CarregarCertificadoDeArquivo();
    LerDadosCertificado();
    // Loading the file moved it into DadosPFX; the cache and the address stay the sources.
    FpDFeSSL->RestaurarOrigemPFX(arquivo, url);
    cnpjAtual = FpDadosCertificado.CNPJ();
    long hoje = DiaLocal(std::time(nullptr));
    // Both sides are whole days on the same scale, so the time of day is dropped. An expiry of
    // 45000.6 seen on day 44980 leaves 20 days and keeps the local file; seen on day 44985 it
    // leaves 15, which is not enough by itself.
    long dias = static_cast<long>(std::floor(FpDadosCertificado.DataVenc())) - hoje;
    if (dias > 15) {
      usarLocal = true;
    } else {
      struct stat st {};
      // Close to expiry, a file written today is still accepted, so a renewal that is not yet
      // published does not cause a download on every load.
      if (::stat(arquivo.c_str(), &st) == 0) usarLocal = DiaLocal(st.st_mtime) >= hoje;
    }
  }
  // The local certificate was already loaded above, so nothing more is needed.
  if (usarLocal) return;

  std::string bytes;
  {
    // The download runs with the client certificate switched off, and the previous setting is put
    // back on both the normal and the failing path.
    bool usar = FpDFeSSL->UseCertificateHTTP();
    FpDFeSSL->SetUseCertificateHTTP(false);
    try {
      bytes = FpDFeSSL->HTTPGet(url);
    } catch (...) {
      FpDFeSSL->SetUseCertificateHTTP(usar);
      throw;
    }
    FpDFeSSL->SetUseCertificateHTTP(usar);
  }
  int status = FpDFeSSL->HTTPResultCode();
  if (status < 200 || status > 202) throw EVUDiDFeException(Formatar("Http erro %d, baixando Certificado de %s", status, url));
  if (bytes.empty()) throw EVUDiDFeException(Formatar("Certificado obtido de %s é inválido", url));
  try {
    FpDFeSSL->SetDadosPFX(bytes);
    // Drops the data read from the cached file, so that nothing of it mixes with the new
    // certificate. Its CNPJ was already copied to cnpjAtual.
    DescarregarCertificado();
    CarregarCertificadoDeDadosPFX();
  } catch (const std::exception &) {
    throw EVUDiDFeException(Formatar("Certificado obtido de %s é inválido", url));
  }
  // Done before the CNPJ comparison, so the configured file and address are in place even when
  // that comparison throws.
  FpDFeSSL->RestaurarOrigemPFX(arquivo, url);
  if (!cnpjAtual.empty() && FpDadosCertificado.CNPJ() != cnpjAtual)
    throw EVUDiDFeException(Formatar("CNPJ do Certificado obtido de %s é diferente do CNPJ atual", url));
  // The cache is replaced only after every check has passed; a rejected download leaves the old
  // file as it was.
  if (!arquivo.empty()) {
    std::filesystem::remove(arquivo, ec);
    auto parent = std::filesystem::path(arquivo).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() {
  throw EVUDiDFeException("\"CarregarCertificadoDeDadosPFX\" não implementado em: " + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() { NaoSuportado("CarregarCertificadoDeNumeroSerie"); }

std::string TDFeSSLCryptClass::CalcHash(std::istream &, TSSLDgst, bool) { NaoSuportado("CalcHash"); }

bool TDFeSSLCryptClass::ValidarHash(std::istream &, TSSLDgst, const std::string &, bool) { NaoSuportado("ValidarHash"); }

// Besides emptying the data it resets the flag, which is what makes the next
// CarregarCertificadoSeNecessario load again.
void TDFeSSLCryptClass::DescarregarCertificado() {
  Clear();
  FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() { NaoSuportado("SelecionarCertificado"); }

void TDFeSSLCryptClass::LerCertificadosStore() { NaoSuportado("LerCertificadosStore"); }

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string &) { NaoSuportado("CarregarCertificadoPublico"); }

// Loads only when there is neither a serial number nor a completed load. Data already filled in is
// therefore kept, and a certificate that yields no serial number is not loaded again on every
// query.
void TDFeSSLCryptClass::CarregarSeSemDados() {
  if (FpDadosCertificado.NumeroSerie().empty() && !FpCertificadoLido) CarregarCertificado();
}

// This getter and those below may trigger the first load, so any of them can throw the errors of
// CarregarCertificado.
std::string TDFeSSLCryptClass::CertNumeroSerie() { CarregarSeSemDados(); return FpDadosCertificado.NumeroSerie(); }
std::string TDFeSSLCryptClass::CertIssuerName() { CarregarSeSemDados(); return FpDadosCertificado.IssuerName(); }
std::string TDFeSSLCryptClass::CertCertificadora() { CarregarSeSemDados(); return FpDadosCertificado.Certificadora(); }
double TDFeSSLCryptClass::CertDataVenc() { CarregarSeSemDados(); return FpDadosCertificado.DataVenc(); }
std::string TDFeSSLCryptClass::CertSubjectName() { CarregarSeSemDados(); return FpDadosCertificado.SubjectName(); }
std::string TDFeSSLCryptClass::CertRazaoSocial() { CarregarSeSemDados(); return FpDadosCertificado.RazaoSocial(); }
std::string TDFeSSLCryptClass::CertCNPJ() { CarregarSeSemDados(); return FpDadosCertificado.CNPJ(); }
TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() { CarregarSeSemDados(); return FpDadosCertificado.Tipo(); }
