// TVUDiPosPrinter: model table, activation, the print pipeline, status, information, exchanges and the log.
#include "devices/pos_printer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "devices/escpos_bematech.h"
#include "devices/escpos_custom_pos.h"
#include "devices/escpos_daruma.h"
#include "devices/escpos_datecs.h"
#include "devices/escpos_diebold.h"
#include "devices/escpos_elgin.h"
#include "devices/escpos_epson.h"
#include "devices/escpos_epson_p2.h"
#include "devices/escpos_gprinter.h"
#include "devices/escpos_star.h"
#include "devices/escpos_sunmi.h"
#include "devices/escpos_zjiang.h"
#include "devices/pos_printer_class.h"
#include "devices/printer_hooks.h"
#include "devices/usb.h"
#include "devices/usb_ids.h"
#include "platform/code_page.h"
#include "platform/database_files.h"
#include "platform/text_format.h"
#include "platform/text_log.h"
#include "platform/thread_text.h"

namespace {

using F = TVUDiPosTipoFonte;
using S = TVUDiPosTipoStatus;

std::string Trim(const std::string &s) { return PosTrimStr(s); }

std::string Upper(std::string s) {
  // Only a to z change, without regard to locale, so bytes of accented letters stay as they are.
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void Esperar(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Linha80() { return std::string(80, '-'); }

// "dd/mm/yy hh:nn:ss:zzz" of the activation and deactivation headers.
std::string DataHoraCabecalho() { return FormatDateTime("dd/mm/yy hh:nn:ss:zzz", DateTime::Now()); }

int CodePageDe(TVUDiPosPaginaCodigo pc) {
  switch (pc) {
    case TVUDiPosPaginaCodigo::pc437: return CodePages::CP437;
    case TVUDiPosPaginaCodigo::pc850: return CodePages::CP850;
    case TVUDiPosPaginaCodigo::pc852: return CodePages::CP852;
    case TVUDiPosPaginaCodigo::pc860: return CodePages::CP860;
    case TVUDiPosPaginaCodigo::pcUTF8: return CodePages::UTF8;
    case TVUDiPosPaginaCodigo::pc1252: return CodePages::CP1252;
    // Page values without a case give 0. CodificarPaginaDeCodigo deals with pcNone before it asks
    // for a number.
    default: return 0;
  }
}

}  // namespace

// ---- names ----

std::string PosPrinterModeloName(TVUDiPosPrinterModelo modelo) {
  // The names are indexed by the enum value, so the table must follow the order of
  // TVUDiPosPrinterModelo. The index is not checked.
  static const char *const nomes[] = {"ppTexto",      "ppEscPosEpson", "ppEscBematech", "ppEscDaruma", "ppEscVox",
                                      "ppEscDiebold", "ppEscEpsonP2",  "ppCustomPos",   "ppEscPosStar",
                                      "ppEscZJiang",  "ppEscGPrinter", "ppEscDatecs",   "ppEscSunmi", "ppExterno"};
  return nomes[static_cast<int>(modelo)];
}

std::string PosTipoStatusName(TVUDiPosTipoStatus status) {
  // This table too must follow its enum; LerStatusImpressora walks it from 0 up to stBOF.
  static const char *const nomes[] = {"stErro",      "stApenasEscrita", "stPoucoPapel",     "stSemPapel",
                                      "stGavetaAberta", "stImprimindo", "stOffLine",        "stTampaAberta",
                                      "stErroLeitura",  "stSlip",       "stMICR",           "stAguardandoSlip",
                                      "stTOF",          "stBOF"};
  return nomes[static_cast<int>(status)];
}

// ---- buffer ----

void TVUDiPosBuffer::Add(const std::string &linha) {
  linhas_.push_back(linha);
  // In the printer the change handler is VerificarBuffer, so adding a line can print and empty the
  // buffer before this call returns.
  Changed();
}

void TVUDiPosBuffer::Clear() {
  // Clearing an empty buffer does not notify.
  if (linhas_.empty()) return;
  linhas_.clear();
  Changed();
}

void TVUDiPosBuffer::SetLinhas(std::vector<std::string> linhas) {
  linhas_ = std::move(linhas);
  Changed();
}

// ---- life cycle ----

TVUDiPosPrinter::TVUDiPosPrinter()
    : fsDevice(std::make_unique<TVUDiPosPrinterPort>()), fsPosCheques(std::make_unique<TVUDiPosCheques>()) {
  fsDevice->SetTimeOutMilissegundos(300);
  fsDevice->WinUSB().SetHardwareType(TVUDiUSBHardwareType::htPOSPrinter);
  // A plain text driver exists from the start, so fsPosPrinterClass can be used before a model is
  // chosen.
  fsDriverProprio = CriarDriver(TVUDiPosPrinterModelo::ppTexto);
  fsPosPrinterClass = fsDriverProprio.get();
  // The handlers capture the component and not the driver, so they keep working after the model is
  // changed.
  fsTagProcessor.SetOnTraduzirTag(
      [this](const std::string &tag, std::string &traduzida) { TraduzirTagHandler(tag, traduzida); });
  fsTagProcessor.SetOnTraduzirTagBloco([this](const std::string &tag, const std::string &conteudo,
                                              std::string &traduzido) { TraduzirTagBlocoHandler(tag, conteudo, traduzido); });
  fsTagProcessor.SetOnAdicionarBlocoResposta(
      [this](const std::string &conteudo) { fsPosPrinterClass->AdicionarBlocoResposta(conteudo); });
  RegistrarTags();
  fsBuffer.SetOnChange([this] { VerificarBuffer(); });
}

TVUDiPosPrinter::~TVUDiPosPrinter() {
  // An exception must not leave a destructor, so a failure while closing is dropped.
  try {
    LiberarHook();
    if (fsAtivo) Desativar();
  } catch (...) {
  }
  fsBuffer.SetOnChange({});
}

// Keeps the handler the form was loaded with. SetModelo and SetModeloExterno put it back when an
// external driver is left.
void TVUDiPosPrinter::Loaded() { fsOnEnviarStringDevicePadrao = fsOnEnviarStringDevice; }

std::unique_ptr<TVUDiPosPrinterClass> TVUDiPosPrinter::CriarDriver(TVUDiPosPrinterModelo modelo) {
  using M = TVUDiPosPrinterModelo;
  switch (modelo) {
    case M::ppEscPosEpson: return std::make_unique<TVUDiEscPosEpson>(*this);
    case M::ppEscBematech: return std::make_unique<TVUDiEscBematech>(*this);
    case M::ppEscDaruma: return std::make_unique<TVUDiEscDaruma>(*this);
    case M::ppEscVox: return std::make_unique<TVUDiEscElgin>(*this);
    case M::ppEscDiebold: return std::make_unique<TVUDiEscDiebold>(*this);
    case M::ppEscEpsonP2: return std::make_unique<TVUDiEscEpsonP2>(*this);
    case M::ppCustomPos: return std::make_unique<TVUDiEscCustomPos>(*this);
    case M::ppEscPosStar: return std::make_unique<TVUDiEscPosStar>(*this);
    case M::ppEscZJiang: return std::make_unique<TVUDiEscZJiang>(*this);
    case M::ppEscGPrinter: return std::make_unique<TVUDiEscGPrinter>(*this);
    case M::ppEscDatecs: return std::make_unique<TVUDiEscDatecs>(*this);
    case M::ppEscSunmi: return std::make_unique<TVUDiEscSunmi>(*this);
    // The text model uses the base class with both ratios at 1, so condensed and expanded lines
    // have as many columns as normal ones.
    default: {
      auto texto = std::make_unique<TVUDiPosPrinterClass>(*this);
      texto->RazaoColunaFonte().Condensada = 1.0;
      texto->RazaoColunaFonte().Expandida = 1.0;
      return texto;
    }
  }
}

void TVUDiPosPrinter::SetModelo(TVUDiPosPrinterModelo value) {
  if (value == fsModelo) return;
  // The port is closed while the old driver is still in place.
  if (fsAtivo) Desativar();
  GravarLog("SetModelo(" + PosPrinterModeloName(value) + ")");
  if (value == TVUDiPosPrinterModelo::ppExterno) {
    // Tested before the own driver is destroyed, so the exception leaves a usable driver, though
    // the printer is already inactive.
    if (fsModeloExterno == nullptr) throw EPosPrinterException("Nenhum Modelo Externo atribuído");
    fsDriverProprio.reset();
    fsPosPrinterClass = fsModeloExterno;
    fsModelo = value;
    return;
  }
  // Leaving an external driver also drops a send handler installed while it was in use.
  if (fsPosPrinterClass == fsModeloExterno) fsOnEnviarStringDevice = fsOnEnviarStringDevicePadrao;
  fsDriverProprio = CriarDriver(value);
  fsPosPrinterClass = fsDriverProprio.get();
  fsModelo = value;
}

void TVUDiPosPrinter::SetModeloExterno(TVUDiPosPrinterClass *value) {
  if (value == fsModeloExterno) return;
  GravarLog("SetModeloExterno()");
  if (value == nullptr) {
    if (fsPosPrinterClass == fsModeloExterno) {
      // The external driver goes away: back to the plain model, with the handler of the loaded form.
      fsOnEnviarStringDevice = fsOnEnviarStringDevicePadrao;
      fsModeloExterno = nullptr;
      // SetModelo does nothing when the model is unchanged. Marking it external with no driver
      // makes the call below really build the text driver.
      fsPosPrinterClass = nullptr;
      fsModelo = TVUDiPosPrinterModelo::ppExterno;
    }
    fsModeloExterno = nullptr;
    SetModelo(TVUDiPosPrinterModelo::ppTexto);
    return;
  }
  // The external driver belongs to the caller: only a raw pointer is kept, so it must outlive its
  // use here.
  fsDriverProprio.reset();
  fsModeloExterno = value;
  fsPosPrinterClass = value;
  fsModelo = TVUDiPosPrinterModelo::ppExterno;
  // An external driver is configured at once; Ativar configures it again after opening the port.
  fsPosPrinterClass->Configurar();
}

std::vector<std::string> &TVUDiPosPrinter::TagsNaoSuportadas() { return fsPosPrinterClass->TagsNaoSuportadas(); }

// ---- activation ----

void TVUDiPosPrinter::SetAtivo(bool value) {
  if (value)
    Ativar();
  else
    Desativar();
}

void TVUDiPosPrinter::Ativar() {
  if (fsAtivo) return;
  std::string cab = "\r\n" + Linha80() + "\r\n" + "ATIVAR - " + DataHoraCabecalho() + "\r\n" +
                    "  - Modelo.: " + fsPosPrinterClass->ModeloStr() + "\r\n" +
                    "  - TimeOut: " + std::to_string(fsDevice->TimeOutMilissegundos()) + " milissegundos\r\n" +
                    "  - Porta..: " + fsDevice->Porta() + "\r\n" +
                    "  - Tipo...: " + DeviceTypeName(fsDevice->DeviceType()).substr(2);
  if (fsDevice->IsSerialPort()) cab += "\r\n  - Params.: " + fsDevice->DeviceToString(false);
  cab += "\r\n" + Linha80() + "\r\n";
  GravarLog(cab, false, false);

  // Comes before detection and opening, because it may change the model and it installs the
  // callbacks through which a hook port is opened.
  ConfigurarHook();

  TVUDiUSBHardwareType tipo = TVUDiUSBHardwareType::htUnknown;
  int protocolo = 0;
  fsDevice->DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
  // Only a device recognised as something else is refused; an unknown one is accepted.
  if (tipo != TVUDiUSBHardwareType::htUnknown && tipo != TVUDiUSBHardwareType::htPOSPrinter)
    throw EPosPrinterException("Porta: " + fsDevice->Porta() + " não está conectada a uma Impressora");
  // Zero means no model was detected and the chosen one stays. The external model is outside the
  // range because it cannot be created from a number.
  if (protocolo > 0 && protocolo < static_cast<int>(TVUDiPosPrinterModelo::ppExterno))
    SetModelo(static_cast<TVUDiPosPrinterModelo>(protocolo));

  // If opening fails, the exception leaves fsAtivo false and the next call tries again.
  fsDevice->Ativar();
  fsAtivo = true;
  fsPosPrinterClass->Configurar();
  fsInicializada = false;
  // -2 means not asked yet, so the first query after an activation reads the printer again.
  // Another printer may be on the port by now.
  fsTemGuilhotina = fsTemCheque = fsTemAutenticacao = fsTemMICR = -2;
}

void TVUDiPosPrinter::Desativar() {
  if (!fsAtivo) return;
  GravarLog("\r\n" + Linha80() + "\r\n" + "DESATIVAR - " + DataHoraCabecalho() + "\r\n" + Linha80() + "\r\n",
            false, false);
  fsDevice->Desativar();
  fsAtivo = false;
  fsInicializada = false;
  fsTemGuilhotina = fsTemCheque = fsTemAutenticacao = fsTemMICR = -2;
}

void TVUDiPosPrinter::LiberarHook() {
  // The callbacks hold a raw pointer to the hook, so they are removed before it is destroyed.
  fsDevice->SetHookAtivar({});
  fsDevice->SetHookDesativar({});
  fsDevice->SetHookEnviaString({});
  fsDevice->SetHookLeString({});
  fsHook.reset();
}

void TVUDiPosPrinter::ConfigurarHook() {
  if (fsDevice->DeviceType() != TVUDiDeviceType::dtHook) {
    LiberarHook();
    return;
  }
  const std::string porta = fsDevice->Porta();
  const size_t doisPontos = porta.find(':');
  // The brand is the text after the first colon, trimmed and in capitals. It is compared exactly
  // with Brand(), so a class must give its brand in capitals to be found.
  std::string marca = doisPontos == std::string::npos ? std::string{} : Upper(Trim(porta.substr(doisPontos + 1)));
  const auto &classes = ClassesHookImpressora();
  // With no brand in the port, the first class that says it can start is taken, so the order of
  // the list decides.
  if (marca.empty()) {
    for (const auto &classe : classes) {
      if (classe.CanInitilize()) {
        marca = classe.Brand();
        break;
      }
    }
    if (marca.empty()) throw EPosPrinterException("Nenhuma biblioteca de modo USB encontrada");
  }
  // The same brand keeps its hook: it is not started again and the model is left as it is.
  if (fsHook && fsHook->PrinterName() == marca) return;
  LiberarHook();
  for (const auto &classe : classes) {
    if (classe.Brand() == marca) {
      fsHook = classe.Create();
      break;
    }
  }
  if (!fsHook) throw EPosPrinterException("Marca " + marca + ", não tem suporte em modo USB");
  SetModelo(static_cast<TVUDiPosPrinterModelo>(fsHook->PosPrinterModel()));
  try {
    fsHook->Init();
  } catch (...) {
    // A hook that failed to start must not stay, or the test above would accept it at the next
    // activation.
    fsHook.reset();
    throw;
  }
  TVUDiPosPrinterHook *hook = fsHook.get();
  // The lambdas keep the raw pointer, which is valid as long as LiberarHook is the way the hook is
  // released.
  fsDevice->SetHookAtivar([hook](const std::string &p, const std::string &) { hook->Open(p); });
  fsDevice->SetHookDesativar([hook](const std::string &) { hook->Close(); });
  fsDevice->SetHookEnviaString([hook](const std::string &cmd) { hook->WriteData(cmd); });
  fsDevice->SetHookLeString(
      [hook](int numBytes, int timeOut, std::string &retorno) { retorno = hook->ReadData(numBytes, timeOut); });
}

// ---- columns ----

int TVUDiPosPrinter::ColunasFonteCondensada() const {
  const double r = fsPosPrinterClass->RazaoColunaFonte().Condensada;
  // The ratio is the width against the normal font: 48 columns with 0.75 give 64, and with 2 give
  // 24. A ratio of zero or less would break the division, so the normal count is used.
  return r > 0 ? static_cast<int>(std::trunc(fsColunasFonteNormal / r)) : fsColunasFonteNormal;
}

int TVUDiPosPrinter::ColunasFonteExpandida() const {
  const double r = fsPosPrinterClass->RazaoColunaFonte().Expandida;
  return r > 0 ? static_cast<int>(std::trunc(fsColunasFonteNormal / r)) : fsColunasFonteNormal;
}

int TVUDiPosPrinter::Colunas() const {
  // When both fonts are on, condensed decides the width.
  if (fsFonteStatus.Has(F::ftCondensado)) return ColunasFonteCondensada();
  if (fsFonteStatus.Has(F::ftExpandido)) return ColunasFonteExpandida();
  return fsColunasFonteNormal;
}

// ---- printing ----

void TVUDiPosPrinter::AnexarBuffer(std::string &texto, size_t aSeguir) const {
  // Every line of the buffer ends with a line feed: a last line left without one would be glued to
  // whatever is printed next.
  const std::string &pulo = fsPosPrinterClass->Cmd().PuloDeLinha;
  // The size of all lines and of the text that follows is added up first, so the string grows
  // once.
  size_t tamanho = texto.size() + aSeguir;
  for (const std::string &linha : fsBuffer.Linhas()) tamanho += linha.size() + pulo.size();
  texto.reserve(tamanho);
  for (const std::string &linha : fsBuffer.Linhas()) texto.append(linha).append(pulo);
}

void TVUDiPosPrinter::VerificarBuffer() {
  // Zero turns the limit off. With a limit of 10 the eleventh line prints the buffer, and Imprimir
  // then empties it.
  if (fsLinhasBuffer > 0 && fsBuffer.Count() > fsLinhasBuffer) {
    GravarLog("Esvaziando Buffer: " + std::to_string(fsBuffer.Count()) + " linhas");
    Imprimir();
  }
}

void TVUDiPosPrinter::Imprimir(const std::string &aString, bool pulaLinha, bool decodificarTags,
                               bool codificarPagina, int copias) {
  std::string texto;
  try {
    if (!fsAtivo) {
      // Without port control the caller must activate the printer first; with it, activation
      // happens on demand.
      if (!fsControlePorta) throw EPosPrinterException("Não está Ativo");
      Ativar();
    }
    if (fsVerificarImpressora) {
      // One attempt only. When several conditions hold, the order of the tests picks the message:
      // open cover, then paper, then offline, then error.
      const TVUDiPosPrinterStatus status = LerStatusImpressora(1);
      std::string erro;
      if (status.Has(S::stTampaAberta))
        erro = "com Tampa Aberta";
      else if (status.Has(S::stSemPapel))
        erro = "Sem Papel";
      else if (status.Has(S::stOffLine))
        erro = "Desligada";
      else if (status.Has(S::stErro))
        erro = "em Erro";
      if (!erro.empty()) throw EPosPrinterException("Impressora " + erro);
    }
    // The text of the thread's last receipt lends its memory.
    TTextoDaThread<TVUDiPosPrinter>::Tomar(texto);
    // Buffered lines come before aString, so the text is printed in the order it was given.
    AnexarBuffer(texto, aString.size());
    texto += aString;
    fsBuffer.Clear();
  } catch (...) {
    // A failed attempt also empties the buffer: its lines are not sent along with the next print.
    fsBuffer.Clear();
    throw;
  }

  GravarLog("Imprimir, Copias:" + std::to_string(copias) + ", DecodificarTags:" + (decodificarTags ? "SIM" : "NAO") +
            ", TraduzirTags:" + (TraduzirTags() ? "SIM" : "NAO"));
  GravarLog(texto, true);

  if (codificarPagina) {
    // The code page is converted while the tags are still text. After decoding, the string holds
    // binary commands that a conversion would damage.
    std::string convertido = CodificarPaginaDeCodigo(texto, decodificarTags && TraduzirTags());
    texto.swap(convertido);
    TTextoDaThread<TVUDiPosPrinter>::Devolver(convertido);
  }
  const std::string &pulo = fsPosPrinterClass->Cmd().PuloDeLinha;
  if (pulo.size() == 1) {
    // A one-byte line feed takes the place of each line end in the text itself: the receipt is
    // not copied once more.
    size_t j = 0;
    // Writing never gets ahead of reading, since each step writes one byte and reads at least one.
    // CR LF is read as a pair and gives a single line feed.
    for (size_t i = 0; i < texto.size(); ++i) {
      const char c = texto[i];
      if (c == '\r' || c == '\n') {
        texto[j++] = pulo[0];
        if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
      } else {
        texto[j++] = c;
      }
    }
    texto.resize(j);
  } else {
    texto = TrocarQuebrasDeLinha(texto);
  }
  if (pulaLinha) texto += fsPosPrinterClass->Cmd().PuloDeLinha;
  if (decodificarTags) {
    // The driver can adjust the text on both sides of the decoding: here the tags are still
    // readable, afterwards they are commands.
    fsPosPrinterClass->AntesDecodificar(texto);
    std::string decodificado = fsTagProcessor.DecodificarTagsFormatacao(texto);
    texto.swap(decodificado);
    TTextoDaThread<TVUDiPosPrinter>::Devolver(decodificado);
    fsPosPrinterClass->DepoisDecodificar(texto);
  }
  // Each copy is a separate send, so under port control the port opens and closes for each one.
  // The last copy is moved instead of duplicated; a count of zero or less sends nothing.
  for (int i = 0; i < copias; ++i) EnviarStringDevice(i + 1 < copias ? texto : std::move(texto));
}

std::string TVUDiPosPrinter::TrocarQuebrasDeLinha(const std::string &aString) const {
  // CR LF, a lone CR and a lone LF are each one line end: each becomes the driver's line feed.
  const std::string &pulo = fsPosPrinterClass->Cmd().PuloDeLinha;
  std::string r;
  r.reserve(aString.size());
  for (size_t i = 0; i < aString.size(); ++i) {
    const char c = aString[i];
    if (c == '\r' || c == '\n') {
      r += pulo;
      if (c == '\r' && i + 1 < aString.size() && aString[i + 1] == '\n') ++i;
    } else {
      r.push_back(c);
    }
  }
  return r;
}

std::string TVUDiPosPrinter::CodificarPaginaDeCodigo(const std::string &aString, bool antesDasTags) const {
  // Valid UTF-8, as the receipts are, is read in place.
  std::string convertido;
  const bool valido = IsValidUtf8(aString);
  // Text that is not valid UTF-8 is taken as ANSI, so both branches below start from UTF-8.
  if (!valido) convertido = AnsiToUtf8(aString);
  const std::string &utf8 = valido ? aString : convertido;
  // Without a code page the accents are removed instead of converted.
  if (fsPaginaDeCodigo == TVUDiPosPaginaCodigo::pcNone) return StripAccents(utf8);
  // A look-alike bracket of escaped data must not become the "<" of a command.
  if (antesDasTags) return Utf8ToCodePageSemColchetes(utf8, CodePageDe(fsPaginaDeCodigo), EscaparTags("<"), ">");
  return Utf8ToCodePage(utf8, CodePageDe(fsPaginaDeCodigo));
}

void TVUDiPosPrinter::AbrirPorta() {
  if (fsDevice->Ativo()) return;
  GravarLog("Ativando a porta: " + fsDevice->Porta());
  fsDevice->Ativar();
}

void TVUDiPosPrinter::FecharPortaControle() {
  // The port is closed after each send only when the component controls it; otherwise it stays
  // open until Desativar.
  if (!fsControlePorta) return;
  GravarLog("Desativando a porta: " + fsDevice->Porta());
  fsDevice->Desativar();
  // After closing a port that is not serial, the next send carries the initialisation again. A
  // serial port keeps the flag.
  if (!fsDevice->IsSerialPort()) fsInicializada = false;
}

void TVUDiPosPrinter::EnviarStringDevice(std::string aString) {
  // Drivers return an empty command for what they do not offer; it must not even open the port.
  if (aString.empty()) return;
  AbrirPorta();
  if (!fsInicializada) {
    const std::string cmd = fsPosPrinterClass->ComandoInicializa();
    // Nothing is added when the driver has no initialisation or the text already contains it, so
    // it is not sent twice.
    if (cmd.empty() || aString.find(cmd) != std::string::npos) {
      fsInicializada = true;
    } else if (aString != fsPosPrinterClass->Cmd().Zera) {
      GravarLog("EnviarStringDevice - Inicializando: " + cmd, true);
      aString.insert(0, cmd);
      fsInicializada = true;
    }
  }
  try {
    bool tratado = false;
    // A handler that sets tratado has taken over the sending, and the device receives nothing. The
    // port is already open by then.
    if (fsOnEnviarStringDevice) fsOnEnviarStringDevice(aString, tratado);
    // The whole receipt is not copied into a log line when there is no log.
    const bool registrar = fsOnGravarLog || !fsArqLOG.empty();
    if (tratado) {
      if (registrar) GravarLog("OnEnviarStringDevice(" + aString + ")", true);
    } else {
      if (registrar) GravarLog("EnviarStringDevice(" + aString + ")", true);
      fsDevice->EnviaString(aString);
    }
  } catch (...) {
    // The port is released on failure as well, before the error goes on.
    FecharPortaControle();
    throw;
  }
  FecharPortaControle();
}

void TVUDiPosPrinter::ImprimirCmd(const std::string &aString) {
  // Buffered text goes out before the command, so a cut or drawer command comes after the lines
  // added earlier.
  if (fsBuffer.Count() > 0) Imprimir();
  if (!aString.empty()) EnviarStringDevice(aString);
}

void TVUDiPosPrinter::Zerar() {
  GravarLog("Zerar");
  ImprimirCmd(fsPosPrinterClass->Cmd().Zera);
  // The flag is cleared and the initialisation is sent right away by Inicializar. Reset, in
  // contrast, leaves it to the next send.
  fsInicializada = false;
  fsFonteStatus = TVUDiPosFonteStatus{F::ftNormal};
  Inicializar();
}

void TVUDiPosPrinter::Inicializar() {
  GravarLog("Inicializar");
  ImprimirCmd(fsPosPrinterClass->ComandoInicializa());
  fsInicializada = true;
}

void TVUDiPosPrinter::Reset() {
  GravarLog("Reset");
  ImprimirCmd(fsPosPrinterClass->Cmd().Zera);
  fsInicializada = false;
  // Only normal and font B survive a reset; the other fonts are forgotten because the printer has
  // dropped them.
  TVUDiPosFonteStatus manter;
  if (fsFonteStatus.Has(F::ftNormal)) manter.Include(F::ftNormal);
  if (fsFonteStatus.Has(F::ftFonteB)) manter.Include(F::ftFonteB);
  fsFonteStatus = manter;
}

void TVUDiPosPrinter::PularLinhas(int numLinhas) {
  GravarLog("PularLinhas(" + std::to_string(numLinhas) + ")");
  // Zero stands for the configured gap between receipts and not for no lines.
  ImprimirCmd(fsPosPrinterClass->ComandoPuloLinhas(numLinhas == 0 ? fsLinhasEntreCupons : numLinhas));
}

void TVUDiPosPrinter::CortarPapel(bool parcial) {
  GravarLog(std::string("CortarPapel(") + (parcial ? "Parcial" : "Total") + ")");
  ImprimirCmd(parcial ? fsPosPrinterClass->Cmd().CorteParcial : fsPosPrinterClass->Cmd().CorteTotal);
  // The calling thread is held for half a second, so the next command does not follow at once.
  Esperar(500);
}

void TVUDiPosPrinter::AbrirGaveta(int numGaveta) {
  GravarLog("AbrirGaveta");
  ImprimirCmd(fsPosPrinterClass->ComandoGaveta(numGaveta));
  Esperar(500);
}

bool TVUDiPosPrinter::PodeLerDaPorta() const {
  const TVUDiDeviceType t = fsDevice->DeviceType();
  // Files, parallel ports and raw printer queues are write only here. Callers must ask this before
  // they expect an answer.
  return t != TVUDiDeviceType::dtFile && t != TVUDiDeviceType::dtParallel && t != TVUDiDeviceType::dtRawPrinter;
}

TVUDiPosPrinterStatus TVUDiPosPrinter::LerStatusImpressora(int tentativas) {
  if (tentativas < 1) tentativas = 1;
  GravarLog("LerStatusImpressora( " + std::to_string(tentativas) + " )");
  TVUDiPosPrinterStatus status;
  if (!PodeLerDaPorta()) {
    status.Include(S::stApenasEscrita);
  } else {
    // The state found is put back on both ways out, so a status query does not leave an inactive
    // printer active.
    const bool eraAtivo = fsAtivo;
    try {
      Ativar();
      AbrirPorta();
      for (int i = 0; i < tentativas; ++i) {
        // Each attempt starts empty; otherwise an error flag from a failed attempt would remain
        // after a good one.
        status = TVUDiPosPrinterStatus{};
        fsPosPrinterClass->LerStatus(status);
        if (!status.Has(S::stErroLeitura)) break;
      }
      // Applied once after the attempts, since a second toggle would undo the first.
      if (fsConfigGaveta.SinalInvertido) status.Toggle(S::stGavetaAberta);
    } catch (...) {
      SetAtivo(eraAtivo);
      if (fsControlePorta) fsDevice->Desativar();
      throw;
    }
    SetAtivo(eraAtivo);
    if (fsControlePorta) fsDevice->Desativar();
  }
  if (!status.Empty()) {
    std::string linha = "   ";
    for (int i = 0; i <= static_cast<int>(S::stBOF); ++i)
      if (status.Has(static_cast<S>(i))) linha += PosTipoStatusName(static_cast<S>(i)) + ", ";
    GravarLog(linha);
  }
  return status;
}

std::string TVUDiPosPrinter::LerInfoImpressora() {
  GravarLog("LerInfoImpressora");
  if (!PodeLerDaPorta())
    throw EPosPrinterException("Leitura de Informações não disponível na porta: " +
                               DeviceTypeName(fsDevice->DeviceType()));
  const bool eraAtivo = fsAtivo;
  std::string info;
  try {
    Ativar();
    AbrirPorta();
    // The driver talks through TxRx, so the port must be open before this call.
    info = fsPosPrinterClass->LerInfo();
    GravarLog("   " + info, true);
  } catch (...) {
    SetAtivo(eraAtivo);
    if (fsControlePorta) fsDevice->Desativar();
    throw;
  }
  SetAtivo(eraAtivo);
  if (fsControlePorta) fsDevice->Desativar();
  return info;
}

void TVUDiPosPrinter::LerCapacidades() {
  if (!PodeLerDaPorta()) {
    // -1 means that it cannot be known. The queries below only read again below -1, so a
    // write-only port is not tried each time.
    fsTemGuilhotina = fsTemCheque = fsTemAutenticacao = fsTemMICR = -1;
    return;
  }
  // The values are stored only after this call returns, because activating or deactivating inside
  // it sets all four to -2.
  const std::string texto = LerInfoImpressora();
  auto valor = [&](const std::string &chave) {
    size_t pos = 0;
    while (pos < texto.size()) {
      size_t fim = texto.find('\n', pos);
      // The last line may have no line feed; the end of the text closes it.
      if (fim == std::string::npos) fim = texto.size();
      std::string linha = texto.substr(pos, fim - pos);
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      const size_t igual = linha.find('=');
      // Keys match in any letter case. "Guilhotina=1" gives 1, while a missing key or a value that
      // is not a number gives 0.
      if (igual != std::string::npos && PosLowerStr(linha.substr(0, igual)) == PosLowerStr(chave))
        return PosStrToIntDef(Trim(linha.substr(igual + 1)), 0);
      pos = fim + 1;
    }
    return 0;
  };
  fsTemGuilhotina = valor("Guilhotina");
  fsTemCheque = valor("Cheque");
  fsTemAutenticacao = valor("Autenticacao");
  fsTemMICR = valor(" MICR");
}

int TVUDiPosPrinter::TemGuilhotina() {
  // The result is 1 when present, 0 when absent and -1 when unknown. Testing it as a plain true or
  // false would take -1 for yes.
  if (fsTemGuilhotina < -1) LerCapacidades();
  return fsTemGuilhotina;
}

int TVUDiPosPrinter::TemCheque() {
  if (fsTemCheque < -1) LerCapacidades();
  return fsTemCheque;
}

int TVUDiPosPrinter::TemAutenticacao() {
  if (fsTemAutenticacao < -1) LerCapacidades();
  return fsTemAutenticacao;
}

int TVUDiPosPrinter::TemMICR() {
  if (fsTemMICR < -1) LerCapacidades();
  return fsTemMICR;
}

std::string TVUDiPosPrinter::TxRx(const std::string &aCmd, std::uint8_t bytesToRead, int aTimeOut,
                                  bool waitForTerminator) {
  // Old bytes left in the port are discarded first, so they are not taken for the answer to this
  // command.
  fsDevice->Limpar();
  GravarLog("TX -> " + aCmd, true);
  // Zero asks for the device's timeout, raised to at least 1500 ms on TCP: a setting of 300
  // becomes 1500. An explicit timeout is used as given.
  if (aTimeOut == 0) {
    aTimeOut = fsDevice->TimeOutMilissegundos();
    if (fsDevice->IsTCPPort()) aTimeOut = std::max(aTimeOut, 1500);
  }
  // Timeout and byte interval belong to the device and are changed only for this exchange. Both
  // are restored on success and on failure, or later prints would run with them.
  const int timeOutAnterior = fsDevice->TimeOutMilissegundos();
  const int intervaloAnterior = fsDevice->SendBytesInterval();
  std::string resposta;
  try {
    fsDevice->SetTimeOutMilissegundos(aTimeOut);
    if (!aCmd.empty()) {
      fsDevice->SetSendBytesInterval(0);
      fsDevice->EnviaString(aCmd);
      Esperar(10);
    }
    // bytesToRead has two meanings: with a terminator it is the character that ends the answer,
    // otherwise it is the number of bytes to read.
    if (waitForTerminator)
      resposta = fsDevice->LeString(aTimeOut, 0, std::string(1, static_cast<char>(bytesToRead)));
    else
      resposta = fsDevice->LeString(aTimeOut, bytesToRead);
  } catch (...) {
    fsDevice->SetTimeOutMilissegundos(timeOutAnterior);
    fsDevice->SetSendBytesInterval(intervaloAnterior);
    throw;
  }
  fsDevice->SetTimeOutMilissegundos(timeOutAnterior);
  fsDevice->SetSendBytesInterval(intervaloAnterior);
  GravarLog("RX <- " + resposta, true);
  return resposta;
}

void TVUDiPosPrinter::RetornarTags(std::vector<std::string> &aStringList, bool incluiAjuda) const {
  fsTagProcessor.RetornarTags(aStringList, incluiAjuda);
}

void TVUDiPosPrinter::ImprimirTags() {
  GravarLog("ImprimirTags");
  std::vector<std::string> linhas;
  RetornarTags(linhas, true);
  // The list is printed between ignore marks, so the tag names appear on paper instead of being
  // carried out.
  linhas.insert(linhas.begin(), "</zera><c><ignorar_tags>");
  linhas.push_back("</ignorar_tags>");
  linhas.push_back("</corte_total>");
  fsBuffer.SetLinhas(std::move(linhas));
  Imprimir();
}

// ---- images and logos ----

bool TVUDiPosPrinter::ValidaLogoBmp(const std::string &aPathLogo) {
  const std::string caminho = Trim(aPathLogo);
  std::error_code ec;
  if (caminho.empty() || !std::filesystem::is_regular_file(caminho, ec)) return false;
  // A logo named as one of the database's files is not opened, and said: printed without it, the document
  // would not tell why.
  RefuseDatabaseFile(caminho, "logotipo");
  std::ifstream f(caminho, std::ios::binary);
  unsigned char h[30] = {};
  // A file shorter than these 30 header bytes is refused.
  if (!f.read(reinterpret_cast<char *>(h), sizeof h)) return false;
  // BMP stores these numbers with the low byte first: planes at offset 26 and bits per pixel at
  // 28. Only one plane with one bit passes, so a 24-bit picture is refused.
  const int planos = h[26] | (h[27] << 8);
  const int bits = h[28] | (h[29] << 8);
  return h[0] == 'B' && h[1] == 'M' && planos == 1 && bits == 1;
}

void TVUDiPosPrinter::ImprimirImagemStream(std::istream &aBMPStream) {
  // The size counts from the current position, which is restored so the driver reads the image
  // from the same place.
  const auto inicio = aBMPStream.tellg();
  aBMPStream.seekg(0, std::ios::end);
  const auto tamanho = aBMPStream.tellg() - inicio;
  aBMPStream.seekg(inicio);
  GravarLog("ImprimirImagemStream( " + std::to_string(tamanho) + " bytes )");
  ImprimirCmd(fsPosPrinterClass->ComandoImprimirImagemStream(aBMPStream));
}

void TVUDiPosPrinter::ImprimirImagemArquivo(const std::string &arquivoBMP) {
  GravarLog("ImprimirImagemArquivo( " + arquivoBMP + " )");
  // An invalid image is logged and skipped without an exception, so the receipt goes on without
  // it.
  if (!ValidaLogoBmp(arquivoBMP)) {
    GravarLog("ImprimirImagemArquivo( " + arquivoBMP + " ) é inválido");
    return;
  }
  ImprimirCmd(fsPosPrinterClass->ComandoImprimirImagemArquivo(arquivoBMP));
}

void TVUDiPosPrinter::ImprimirImagemRasterStr(const std::string &aRasterStr, int aWidth, int aHeight) {
  GravarLog("ImprimirImagemRasterStr( " + std::to_string(aRasterStr.size()) + " bytes, " + std::to_string(aWidth) +
            ", " + std::to_string(aHeight) + " )");
  ImprimirCmd(fsPosPrinterClass->ComandoImprimirImagemRasterStr(aRasterStr, aWidth, aHeight));
}

void TVUDiPosPrinter::ImprimirLogo(int aKC1, int aKC2, int aFatorX, int aFatorY) {
  GravarLog("ImprimirLogo( " + std::to_string(aKC1) + ", " + std::to_string(aKC2) + ", " + std::to_string(aFatorX) +
            ", " + std::to_string(aFatorY) + " )");
  // A negative argument keeps the stored value; others are saved and also apply to later logos.
  // Only the low byte is kept, so 256 becomes 0.
  if (aKC1 >= 0) fsConfigLogo.KeyCode1 = static_cast<std::uint8_t>(aKC1);
  if (aKC2 >= 0) fsConfigLogo.KeyCode2 = static_cast<std::uint8_t>(aKC2);
  if (aFatorX >= 0) fsConfigLogo.FatorX = static_cast<std::uint8_t>(aFatorX);
  if (aFatorY >= 0) fsConfigLogo.FatorY = static_cast<std::uint8_t>(aFatorY);
  ImprimirCmd(fsPosPrinterClass->ComandoLogo());
}

void TVUDiPosPrinter::GravarLogoStream(std::istream &aBMPStream, int aKC1, int aKC2) {
  const auto inicio = aBMPStream.tellg();
  aBMPStream.seekg(0, std::ios::end);
  const auto tamanho = aBMPStream.tellg() - inicio;
  aBMPStream.seekg(inicio);
  GravarLog("GravarLogoStream( " + std::to_string(tamanho) + " bytes, " + std::to_string(aKC1) + ", " +
            std::to_string(aKC2) + " )");
  // The key codes must be stored before the driver builds the command below.
  if (aKC1 >= 0) fsConfigLogo.KeyCode1 = static_cast<std::uint8_t>(aKC1);
  if (aKC2 >= 0) fsConfigLogo.KeyCode2 = static_cast<std::uint8_t>(aKC2);
  ImprimirCmd(fsPosPrinterClass->ComandoGravarLogoStream(aBMPStream));
}

void TVUDiPosPrinter::GravarLogoArquivo(const std::string &arquivoBMP, int aKC1, int aKC2) {
  GravarLog("GravarLogoArquivo( " + arquivoBMP + ", " + std::to_string(aKC1) + ", " + std::to_string(aKC2) + " )");
  if (aKC1 >= 0) fsConfigLogo.KeyCode1 = static_cast<std::uint8_t>(aKC1);
  if (aKC2 >= 0) fsConfigLogo.KeyCode2 = static_cast<std::uint8_t>(aKC2);
  ImprimirCmd(fsPosPrinterClass->ComandoGravarLogoArquivo(arquivoBMP));
}

void TVUDiPosPrinter::ApagarLogo(int aKC1, int aKC2) {
  GravarLog("ApagarLogo( " + std::to_string(aKC1) + ", " + std::to_string(aKC2) + " )");
  if (aKC1 >= 0) fsConfigLogo.KeyCode1 = static_cast<std::uint8_t>(aKC1);
  if (aKC2 >= 0) fsConfigLogo.KeyCode2 = static_cast<std::uint8_t>(aKC2);
  ImprimirCmd(fsPosPrinterClass->ComandoApagarLogo());
}

// ---- layout helpers ----

int TVUDiPosPrinter::CalcularAlturaTexto(int aLinhas) const {
  // Zero spacing means the printer's default, counted as 60. Three lines then take 3 * 62 = 186.
  const int s = fsEspacoEntreLinhas == 0 ? 60 : fsEspacoEntreLinhas;
  return aLinhas * (s + 2);
}

int TVUDiPosPrinter::CalcularLinhasAltura(int aAltura) const {
  // With the default spacing a height of 155 is 2.5 lines and gives 2, while 217 is 3.5 lines and
  // gives 4.
  const int s = fsEspacoEntreLinhas == 0 ? 60 : fsEspacoEntreLinhas;
  // Halves go to the even neighbour.
  return static_cast<int>(std::nearbyint(static_cast<double>(aAltura) / (s + 2)));
}

int TVUDiPosPrinter::CalcularAlturaQRCodeAlfaNumM(const std::string &qrCodeData) const {
  // Entry v - 1 is the first length that no longer fits version v: 19 characters fit version 1 and
  // 20 need version 2.
  static const int limites[] = {20, 38, 61, 90, 122, 154, 178, 221, 262, 311, 366, 419, 483, 528, 600};
  const int n = static_cast<int>(qrCodeData.size());
  for (int v = 1; v <= 15; ++v) {
    if (n < limites[v - 1]) {
      // Each version adds 4 modules to a side. A text of 50 characters takes version 3 with 29
      // modules, and (29 + 10) * 8 gives 312.
      const int modulos = 21 + 4 * (v - 1);
      return (modulos + 10) * 8;
    }
  }
  // Reached from 600 characters on.
  throw EPosPrinterException("QRCode muito grande");
}

std::string TVUDiPosPrinter::ConfigurarRegiaoModoPagina(int aEsquerda, int aTopo, int aAltura, int aLargura,
                                                        TVUDiPosDirecao aDirecao) const {
  auto bloco = [](const std::string &tag, int valor) { return "<" + tag + ">" + std::to_string(valor) + "</" + tag + ">"; };
  // The result is tag text and not printer commands: nothing changes until it is printed with tag
  // decoding on. The direction is written as its enum number, and the closing tag comes after all
  // the values it applies.
  return bloco("mp_direcao", static_cast<int>(aDirecao)) + bloco("mp_esquerda", aEsquerda) +
         bloco("mp_topo", aTopo) + bloco("mp_altura", aAltura) + bloco("mp_largura", aLargura) +
         bloco("mp_espaco", fsEspacoEntreLinhas) + "</mp_configurar>";
}

// ---- log ----

void TVUDiPosPrinter::GravarLog(const std::string &aString, bool traduz, bool adicionaTempo) {
  // With no log, translating every byte of every command would be work for nobody.
  if (!fsOnGravarLog && fsArqLOG.empty()) return;
  std::string linha = traduz ? TraduzirControles(aString) : aString;
  bool tratado = false;
  if (fsOnGravarLog) {
    // The handler gets the line without the time stamp. Setting tratado keeps the line out of the
    // file.
    fsOnGravarLog(linha, tratado);
    if (tratado) return;
  }
  if (fsArqLOG.empty()) return;
  // The activation headers pass false here because they carry their own date and time.
  if (adicionaTempo) linha = "-- " + LogStamp() + " - " + linha;
  AppendLogLine(fsArqLOG, linha);
}
