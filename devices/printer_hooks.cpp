// The hook base and its state machine, the hook registry, and the Elgin and Epson library hooks.
#include "devices/printer_hooks.h"

#include <algorithm>
#include <cstring>

namespace {

// Converts only the ASCII letters, independent of the locale; other bytes pass through unchanged.
std::string Upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Strips control characters as well as blanks. The cast to unsigned char keeps bytes from 0x80 up
// from comparing as negative and being trimmed too.
std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Widens each byte on its own, with no decoding, so the text comes through unchanged for ASCII
// names.
std::wstring Larga(const std::string &s) { return std::wstring(s.begin(), s.end()); }

// A buffer the library fills: blanks before the call, trimmed after it.
std::string LerBufferFixo(int (*f)(char *), size_t tamanho, int &resultado) {
  // One byte more than tamanho is allocated and set to zero, so strlen stops inside the buffer
  // even when the library fills all of tamanho without a terminator. If the library writes
  // nothing, only blanks remain and the result is empty.
  std::string buf(tamanho + 1, ' ');
  buf[tamanho] = '\0';
  resultado = f(buf.data());
  buf.resize(std::strlen(buf.c_str()));
  return Trim(buf);
}

// A function-local static is built on first use, so a registration made during static
// initialization still finds the two built-in classes in place.
std::vector<TVUDiPosPrinterHookClass> &Registro() {
  static std::vector<TVUDiPosPrinterHookClass> classes{TElginUSBPrinter::Classe(), TEpsonUSBPrinter::Classe()};
  return classes;
}

// Takes the pointer type from the field itself, so the declaration in the header is the only place
// that states a library function's signature. Nothing checks it against the library.
template <typename F>
void Resolver(F &campo, void *endereco) {
  campo = reinterpret_cast<F>(endereco);
}

}  // namespace

// ---- base ----

TVUDiPosPrinterHook::~TVUDiPosPrinterHook() = default;

// The flags change only after CarregarFuncoes returns; if it throws, the hook stays uninitialized
// and Init can be called again.
void TVUDiPosPrinterHook::Init() {
  if (Initialized()) return;
  CarregarFuncoes();
  fInitialized = true;
  fConnected = false;
  fPort.clear();
}

// The order matters: Close may still call into the library, and the base DescarregarBiblioteca
// unloads only while Initialized() is true, so the flag is cleared last.
void TVUDiPosPrinterHook::Shutdown() {
  if (!Initialized()) return;
  Close();
  DescarregarBiblioteca();
  fInitialized = false;
}

void TVUDiPosPrinterHook::Open(const std::string &aPort) {
  if (Connected()) return;
  const std::string prefixo = Upper(aPort.substr(0, 3));
  // A name starting with USB or DLL in any letter case is reduced to "USB": "usb001" becomes
  // "USB", while "COM1" or a name shorter than three characters is kept as given.
  fPort = prefixo.size() == 3 && (prefixo == "USB" || prefixo == "DLL") ? "USB" : aPort;
  VerificarInicializada();
  fConnected = true;
}

void TVUDiPosPrinterHook::Close() {
  if (!Connected()) return;
  fPort.clear();
  fConnected = false;
}

void TVUDiPosPrinterHook::WriteData(const std::string &) { VerificarConectada(); }

std::string TVUDiPosPrinterHook::ReadData(int, int) {
  VerificarConectada();
  return {};
}

// Asks the virtual Initialized(), so a hook that redefines that state, as the Elgin one does, is
// checked by its own rule.
void TVUDiPosPrinterHook::VerificarInicializada() {
  if (!Initialized()) throw EVUDiPosPrinterHook(ClassName() + " não foi inicializada");
}

void TVUDiPosPrinterHook::VerificarConectada() {
  if (!Connected()) throw EVUDiPosPrinterHook("Não conectado a impressora " + fPrinterName);
}

void TVUDiPosPrinterHook::DescarregarBiblioteca() {
  if (Initialized()) fBiblioteca.Descarregar();
}

// A library that does not load and a name that does not resolve end in the same exception, so
// callers never receive a null address.
void *TVUDiPosPrinterHook::CarregarFuncao(const char *nome) {
  void *endereco = fBiblioteca.Carregar(fLibName) ? fBiblioteca.Funcao(nome) : nullptr;
  if (endereco == nullptr)
    throw EVUDiPosPrinterHook(std::string("Erro ao carregar a função: ") + nome + " na Biblioteca: " + fLibName);
  return endereco;
}

// ---- registry ----

const std::vector<TVUDiPosPrinterHookClass> &ClassesHookImpressora() { return Registro(); }

// Two entries count as the same class when their Create pointers match; a repeated registration
// changes nothing.
void RegistrarClasseHookImpressora(const TVUDiPosPrinterHookClass &hookClass) {
  auto &r = Registro();
  if (std::find(r.begin(), r.end(), hookClass) == r.end()) r.push_back(hookClass);
}

// ---- Elgin ----

TElginUSBPrinter::TElginUSBPrinter() {
  fPrinterName = "ELGIN";
  fLibName = "HprtPrinter.dll";
}

// Shutdown runs here because virtual calls made from the base destructor would no longer reach
// this class's Close and DescarregarBiblioteca. Close can throw, and an exception leaving a
// destructor would end the program.
TElginUSBPrinter::~TElginUSBPrinter() {
  try {
    Shutdown();
  } catch (...) {
  }
}

bool TElginUSBPrinter::CanInitilize() { return BibliotecaDisponivel("HprtPrinter.dll"); }

const TVUDiPosPrinterHookClass &TElginUSBPrinter::Classe() {
  static const TVUDiPosPrinterHookClass classe{
      &TElginUSBPrinter::Brand, &TElginUSBPrinter::CanInitilize,
      []() -> std::unique_ptr<TVUDiPosPrinterHook> { return std::make_unique<TElginUSBPrinter>(); }};
  return classe;
}

void TElginUSBPrinter::CarregarFuncoes() {
  if (fPrinter != nullptr) return;
  Resolver(xPrtPrinterCreatorW, CarregarFuncao("PrtPrinterCreatorW"));
  Resolver(xPrtPortOpenW, CarregarFuncao("PrtPortOpenW"));
  Resolver(xPrtPortClose, CarregarFuncao("PrtPortClose"));
  Resolver(xPrtDirectIO, CarregarFuncao("PrtDirectIO"));
}

// The base call comes first and depends on fPrinter still being set. The pointers are then cleared
// because their addresses are no longer valid once the library is unloaded.
void TElginUSBPrinter::DescarregarBiblioteca() {
  TVUDiPosPrinterHook::DescarregarBiblioteca();
  xPrtPrinterCreatorW = nullptr;
  xPrtPortOpenW = nullptr;
  xPrtPortClose = nullptr;
  xPrtDirectIO = nullptr;
}

// For this hook, being initialized means fPrinter is set, so the base Init alone is not enough:
// the state becomes true only when the library's creator call fills the pointer.
void TElginUSBPrinter::Init() {
  if (Initialized()) return;
  try {
    TVUDiPosPrinterHook::Init();
    fPrinter = nullptr;
    const std::wstring modelo = L"i7";
    const int r = xPrtPrinterCreatorW(&fPrinter, modelo.c_str());
    if (r != 0) {
      fPrinter = nullptr;
      throw EVUDiPosPrinterHook("Erro ao criar instância do Objeto da impressora ELGIN: " + std::to_string(r));
    }
  } catch (...) {
    fPrinter = nullptr;
    fInitialized = false;
    // Unloads directly, because with fPrinter already null the base DescarregarBiblioteca would do
    // nothing.
    fBiblioteca.Descarregar();
    throw;
  }
}

void TElginUSBPrinter::Shutdown() {
  TVUDiPosPrinterHook::Shutdown();
  // The printer object is not destroyed through the library: it goes with the library.
  fPrinter = nullptr;
}

// The base Open normalizes the port and marks the hook connected before the library has opened
// anything, so a failure in either step must undo both fields. The error text is built before
// fPort is cleared.
void TElginUSBPrinter::Open(const std::string &aPort) {
  if (Connected()) return;
  try {
    TVUDiPosPrinterHook::Open(aPort);
    const int r = xPrtPortOpenW(fPrinter, Larga(fPort).c_str());
    if (r != 0) throw EVUDiPosPrinterHook("Erro ao Abrir porta " + fPort + " da impressora " + fPrinterName);
  } catch (...) {
    fConnected = false;
    fPort.clear();
    throw;
  }
}

// When the library refuses, the exception leaves before the base Close, so the hook stays
// connected with its port and the call can be repeated.
void TElginUSBPrinter::Close() {
  if (!Connected()) return;
  if (xPrtPortClose(fPrinter) != 0)
    throw EVUDiPosPrinterHook("Erro ao Fechar a porta " + fPort + " da impressora " + fPrinterName);
  TVUDiPosPrinterHook::Close();
}

void TElginUSBPrinter::WriteData(const std::string &aData) {
  VerificarConectada();
  const int r = xPrtDirectIO(fPrinter, reinterpret_cast<const unsigned char *>(aData.data()),
                             static_cast<unsigned int>(aData.size()), nullptr, 0, nullptr);
  // A refused write must not pass for a printed receipt.
  if (r != 0)
    throw EVUDiPosPrinterHook("Erro ao Enviar Dados para porta " + fPort + " da impressora " + fPrinterName);
}

// Both parameters are ignored: one call reads up to 1024 bytes. The count is capped to the buffer
// size before the string is built, and a count left at 0 gives an empty string.
std::string TElginUSBPrinter::ReadData(int, int) {
  VerificarConectada();
  unsigned char buf[1024];
  unsigned int lidos = 0;
  xPrtDirectIO(fPrinter, nullptr, 0, buf, sizeof buf, &lidos);
  lidos = std::min<unsigned int>(lidos, sizeof buf);
  return std::string(reinterpret_cast<const char *>(buf), lidos);
}

// ---- Epson ----

TEpsonUSBPrinter::TEpsonUSBPrinter() {
  fPrinterName = "EPSON";
  fLibName = "InterfaceEpsonNF.dll";
}

TEpsonUSBPrinter::~TEpsonUSBPrinter() {
  try {
    Shutdown();
  } catch (...) {
  }
}

bool TEpsonUSBPrinter::CanInitilize() { return BibliotecaDisponivel("InterfaceEpsonNF.dll"); }

const TVUDiPosPrinterHookClass &TEpsonUSBPrinter::Classe() {
  static const TVUDiPosPrinterHookClass classe{
      &TEpsonUSBPrinter::Brand, &TEpsonUSBPrinter::CanInitilize,
      []() -> std::unique_ptr<TVUDiPosPrinterHook> { return std::make_unique<TEpsonUSBPrinter>(); }};
  return classe;
}

// It is all or nothing: one missing name unloads the library and rethrows, which leaves the base
// Init unfinished.
void TEpsonUSBPrinter::CarregarFuncoes() {
  if (Initialized()) return;
  try {
    Resolver(xEpsonIniciaPorta, CarregarFuncao("IniciaPorta"));
    Resolver(xEpsonFechaPorta, CarregarFuncao("FechaPorta"));
    Resolver(xEpsonComandoTX, CarregarFuncao("ComandoTX"));
    Resolver(xEpsonLeStatus, CarregarFuncao("Le_Status"));
    Resolver(xEpsonLeStatusGaveta, CarregarFuncao("Le_Status_Gaveta"));
    Resolver(xEpsonLeStatusSlip, CarregarFuncao("Le_Status_Slip"));
    Resolver(xEpsonLeModelo, CarregarFuncao("LeModelo"));
    Resolver(xEpsonLeNumeroSerie, CarregarFuncao("LeNumeroSerie"));
    Resolver(xEpsonLeMICR, CarregarFuncao("LeMICR"));
  } catch (...) {
    fBiblioteca.Descarregar();
    throw;
  }
}

void TEpsonUSBPrinter::DescarregarBiblioteca() {
  TVUDiPosPrinterHook::DescarregarBiblioteca();
  xEpsonIniciaPorta = nullptr;
  xEpsonFechaPorta = nullptr;
  xEpsonComandoTX = nullptr;
  xEpsonLeStatus = nullptr;
  xEpsonLeStatusGaveta = nullptr;
  xEpsonLeStatusSlip = nullptr;
  xEpsonLeModelo = nullptr;
  xEpsonLeNumeroSerie = nullptr;
  xEpsonLeMICR = nullptr;
}

// Pending queries and the cached model are reset so that nothing from an earlier session answers
// for the printer used next.
void TEpsonUSBPrinter::Init() {
  if (Initialized()) return;
  TVUDiPosPrinterHook::Init();
  FStatusToRead = 0;
  FInfoToRead = ' ';
  FModelo.clear();
}

// Success is 1 here, not 0 as in the Elgin library. The rollback is needed because the base Open
// has already set the port and the connected flag.
void TEpsonUSBPrinter::Open(const std::string &aPort) {
  if (Connected()) return;
  try {
    TVUDiPosPrinterHook::Open(aPort);
    if (xEpsonIniciaPorta(fPort.c_str()) != 1)
      throw EVUDiPosPrinterHook("Erro ao Abrir porta " + fPort + " da impressora " + fPrinterName);
  } catch (...) {
    fConnected = false;
    fPort.clear();
    throw;
  }
}

void TEpsonUSBPrinter::Close() {
  if (!Connected()) return;
  if (xEpsonFechaPorta() != 1)
    throw EVUDiPosPrinterHook("Erro ao Fechar a porta " + fPort + " da impressora " + fPrinterName);
  TVUDiPosPrinterHook::Close();
}

// Data that starts with one of three query prefixes is not sent; only the query is remembered, for
// the next ReadData to answer. The bytes 10 04 02 set FStatusToRead to 2, for example. Only the
// start is examined, so a query must be written on its own, and anything else goes to the printer.
void TEpsonUSBPrinter::WriteData(const std::string &aData) {
  VerificarConectada();
  auto byte = [&](size_t i) { return static_cast<unsigned char>(aData[i]); };
  if (aData.size() >= 2 && byte(0) == 0x10 && byte(1) == 0x04) {
    FStatusToRead = aData.size() >= 3 ? byte(2) : 0;
  } else if (aData.size() >= 2 && byte(0) == 0x1D && byte(1) == 0x49) {
    FInfoToRead = aData.size() >= 3 ? aData[2] : ' ';
  } else if (aData.size() >= 2 && byte(0) == 0x1C && byte(1) == 0x62) {
    FInfoToRead = 'b';
  } else if (xEpsonComandoTX(aData.data(), static_cast<int>(aData.size())) != 1) {
    throw EVUDiPosPrinterHook("Erro ao Enviar Dados para porta " + fPort + " da impressora " + fPrinterName);
  }
}

// The model is cached only after a successful read; after a failure it stays empty and the next
// call asks the library again.
std::string TEpsonUSBPrinter::LerModeloEpson() {
  if (FModelo.empty()) {
    int r = 0;
    std::string modelo = LerBufferFixo(xEpsonLeModelo, 32, r);
    if (r == 1) FModelo = modelo;
  }
  return FModelo;
}

// Answers the query remembered by WriteData, a status query before an identification one. Each
// answer uses up its query, so a further read with nothing pending returns an empty string.
std::string TEpsonUSBPrinter::ReadData(int, int) {
  VerificarConectada();
  if (FStatusToRead > 0) {
    unsigned char b = 0;
    switch (FStatusToRead) {
      case 1:
        if (xEpsonLeStatusGaveta() == 2) b |= 1 << 2;
        break;
      case 2: {
        // The library's single code is turned into at most one bit: 0 gives 0x40, 9 gives 0x04, 32
        // gives 0x20, and other codes give 0x00.
        const int s = xEpsonLeStatus();
        if (s == 0) b |= 1 << 6;
        if (s == 9) b |= 1 << 2;
        if (s == 32) b |= 1 << 5;
        break;
      }
      case 4: {
        // The same library call feeds a different bit layout here: code 32 sets 0x40 rather than
        // 0x20.
        const int s = xEpsonLeStatus();
        if (s == 5) b |= 1 << 2;
        if (s == 32) b |= 1 << 6;
        break;
      }
      case 5: {
        b = 0x06;
        int r = 0;
        const std::string slip = LerBufferFixo(xEpsonLeStatusSlip, 4, r);
        // Positions past the end read as blank, which counts as not '1'. An empty answer therefore
        // gives 0x06 + 0x20 + 0x40 = 0x66, while "111" gives 0x0E.
        auto c = [&](size_t i) { return i < slip.size() ? slip[i] : ' '; };
        if (c(0) == '1') b |= 1 << 3;
        if (c(1) != '1') b |= 1 << 5;
        if (c(2) != '1') b |= 1 << 6;
        break;
      }
      default: break;
    }
    FStatusToRead = 0;
    return std::string(1, static_cast<char>(b));
  }
  if (FInfoToRead != ' ') {
    const char info = FInfoToRead;
    FInfoToRead = ' ';
    switch (info) {
      // A model that could not be read is empty, so it gets the 0x02 answer.
      case '2': return std::string(1, LerModeloEpson().find("H6000") != std::string::npos ? '\x0A' : '\x02');
      case 'A': return "A";
      case 'B': return "_EPSON";
      case 'C': return LerModeloEpson();
      case 'D': {
        // Unlike the model, the serial number is read from the library on each query; a failed
        // read gives an empty answer.
        int r = 0;
        std::string serie = LerBufferFixo(xEpsonLeNumeroSerie, 32, r);
        return r == 1 ? serie : std::string{};
      }
      default: return {};
    }
  }
  return {};
}
