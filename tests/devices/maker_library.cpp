// A stand-in for the printer makers' libraries: the Elgin, Epson and MP2032 entry points, recording each call.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

namespace {

// Shared state behind the exported functions: each entry point appends a line here, then takes its
// return value from gResultados and any text it hands out from gTextos. The pdvtest_ functions
// fill those two maps and read this record, so a test sets them up before the calls it checks.
std::string gChamadas;
std::map<std::string, int> gResultados;
std::map<std::string, std::string> gTextos;
int gImpressora = 0;

// Uses find, so a scripted 0 is told apart from a name with no script, which returns padrao.
int Resultado(const std::string &nome, int padrao) {
  auto it = gResultados.find(nome);
  return it == gResultados.end() ? padrao : it->second;
}

std::string Hex(const void *dados, unsigned int n) {
  static const char *d = "0123456789ABCDEF";
  std::string s;
  const auto *p = static_cast<const unsigned char *>(dados);
  for (unsigned int i = 0; i < n; ++i) {
    if (!s.empty()) s.push_back(' ');
    s.push_back(d[p[i] >> 4]);
    s.push_back(d[p[i] & 15]);
  }
  return s;
}

// Keeps the low byte of each wide character, which is enough for ASCII names; a null pointer gives
// an empty string.
std::string Estreita(const wchar_t *w) {
  std::string s;
  for (; w != nullptr && *w != 0; ++w) s.push_back(static_cast<char>(*w));
  return s;
}

void Registrar(const std::string &linha) { gChamadas += linha + "\n"; }

// The name serves as both the log line and the result key. Callers pass it with brackets, so the
// key to script is "LeModelo()", while IniciaPorta is scripted without them.
int Preencher(const char *chave, char *buf, size_t tamanho, const char *nome) {
  Registrar(nome);
  const std::string &t = gTextos[chave];
  // Copies at most the buffer size and adds no terminator: with a size of 4, a text of 6 bytes
  // loses its last 2. With no text set the buffer stays as the caller left it.
  std::memcpy(buf, t.data(), std::min(t.size(), tamanho));
  return Resultado(nome, 1);
}

}  // namespace

extern "C" {

// ---- control of the tests ----
void pdvtest_reset() {
  gChamadas.clear();
  gResultados.clear();
  gTextos.clear();
}
// The pointer looks into gChamadas, so the next recorded call or a reset can invalidate it; copy
// the text first.
const char *pdvtest_chamadas() { return gChamadas.c_str(); }
void pdvtest_resultado(const char *nome, int valor) { gResultados[nome] = valor; }
// The explicit length lets a text contain zero bytes.
void pdvtest_texto(const char *chave, const char *valor, int tamanho) { gTextos[chave] = std::string(valor, tamanho); }

// ---- HprtPrinter ----
int PrtPrinterCreatorW(void **printer, const wchar_t *modelo) {
  Registrar("PrtPrinterCreatorW(" + Estreita(modelo) + ")");
  const int r = Resultado("PrtPrinterCreatorW", 0);
  // The address only serves as a non-null handle, and it is written only on success; the other Prt
  // functions ignore the handle they get.
  if (r == 0) *printer = &gImpressora;
  return r;
}
int PrtPortOpenW(void *, const wchar_t *porta) {
  Registrar("PrtPortOpenW(" + Estreita(porta) + ")");
  return Resultado("PrtPortOpenW", 0);
}
int PrtPortClose(void *) {
  Registrar("PrtPortClose()");
  return Resultado("PrtPortClose", 0);
}
int PrtDirectIO(void *, const unsigned char *escrita, unsigned int tamEscrita, unsigned char *leitura,
                unsigned int tamLeitura, unsigned int *lidos) {
  // One entry point both writes and reads; a null buffer skips that half, and a call with both
  // buffers records two lines.
  if (escrita != nullptr) Registrar("PrtDirectIO(" + Hex(escrita, tamEscrita) + ")");
  if (leitura != nullptr) {
    Registrar("PrtDirectIO(leitura " + std::to_string(tamLeitura) + ")");
    const std::string &t = gTextos["leitura"];
    const unsigned int n = static_cast<unsigned int>(std::min<size_t>(t.size(), tamLeitura));
    std::memcpy(leitura, t.data(), n);
    // The count is set even when the scripted result is an error code.
    if (lidos != nullptr) *lidos = n;
  }
  return Resultado("PrtDirectIO", 0);
}

// ---- InterfaceEpsonNF ----
int IniciaPorta(const char *porta) {
  Registrar(std::string("IniciaPorta(") + porta + ")");
  return Resultado("IniciaPorta", 1);
}
int FechaPorta() {
  Registrar("FechaPorta()");
  return Resultado("FechaPorta", 1);
}
int ComandoTX(const char *dados, int tamanho) {
  Registrar("ComandoTX(" + Hex(dados, static_cast<unsigned int>(tamanho)) + ")");
  return Resultado("ComandoTX", 1);
}
int Le_Status() {
  Registrar("Le_Status()");
  // Defaults to 0, unlike the port calls above, which default to 1.
  return Resultado("Le_Status", 0);
}
int Le_Status_Gaveta() {
  Registrar("Le_Status_Gaveta()");
  return Resultado("Le_Status_Gaveta", 0);
}
int Le_Status_Slip(char *buf) { return Preencher("slip", buf, 4, "Le_Status_Slip()"); }
int LeModelo(char *buf) { return Preencher("modelo", buf, 32, "LeModelo()"); }
int LeNumeroSerie(char *buf) { return Preencher("serie", buf, 32, "LeNumeroSerie()"); }
int LeMICR(char *buf) { return Preencher("micr", buf, 32, "LeMICR()"); }

// ---- MP2032 ----
int AcionaGuilhotina(int modo) {
  Registrar("AcionaGuilhotina(" + std::to_string(modo) + ")");
  // Fixed result: pdvtest_resultado has no effect on this one.
  return 1;
}
}
