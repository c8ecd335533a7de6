// TVUDiPosPrinter: the receipt-printer component: port, model driver, tag language, status, cheques and its log.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "devices/device.h"
#include "devices/pos_cheque.h"
#include "devices/pos_types.h"
#include "devices/tag_processor.h"

// Declares a receipt-printer component that sits between an application and a model-specific
// driver. Text given to the print methods can be read for tags and converted to the printer's code
// page, while lines gathered in the buffer wait until they are joined to outgoing text. The driver
// in use supplies the model's behaviour and sees the port and the settings only through the owner
// and device interfaces. The printer owns the port, its own driver, the hook and the cheque table,
// but merely points at an external driver. Font, alignment, page mode and activation are state
// shared by the calls, so the result of one print can depend on earlier ones.
class TVUDiPosPrinterClass;
class TVUDiPosPrinterHook;
// A forward declaration is enough because the type is only passed by reference here; code that
// calls ImprimirCheque needs the full definition.
struct DateTime;

// The component's port: the device object, seen by the drivers through their narrow interface.
class TVUDiPosPrinterPort final : public TVUDiDevice, public TVUDiPosPrinterDevice {
 public:
  // The qualified name matters in each of these forwards. It picks the device's implementation and
  // switches off virtual dispatch; a plain TimeOutMilissegundos() would find this override again
  // and recurse without end.
  int TimeOutMilissegundos() const override { return TVUDiDevice::TimeOutMilissegundos(); }
  bool IsSerialPort() const override { return TVUDiDevice::IsSerialPort(); }
  bool IsTCPPort() const override { return TVUDiDevice::IsTCPPort(); }
  bool IsDLLPort() const override { return TVUDiDevice::IsDLLPort(); }
  void EnviaString(const std::string &bytes) override { TVUDiDevice::EnviaString(bytes); }
};

using TVUDiGravarLog = std::function<void(const std::string &aLogLine, bool &tratado)>;
using TVUDiPosOnAguardarCheque =
    std::function<void(TVUDiPosPrinterStatus aStatus, TVUDiPosOperacaoCheque operacao, bool &cancelarEspera)>;

// Lines waiting to be printed; every change is reported so that a full buffer can be printed.
class TVUDiPosBuffer {
 public:
  void Add(const std::string &linha);
  void Clear();
  int Count() const { return static_cast<int>(linhas_.size()); }
  // There is no range check: i must lie between 0 and Count() - 1. A negative index is not caught
  // either, since the cast turns -1 into the largest size_t.
  const std::string &operator[](int i) const { return linhas_[static_cast<size_t>(i)]; }
  // This is a live view, not a snapshot. References to single lines, like those from operator[],
  // can dangle after the next Add, Clear or SetLinhas.
  const std::vector<std::string> &Linhas() const { return linhas_; }
  // Takes the vector by value, so a caller that no longer needs its lines can move them in instead
  // of copying.
  void SetLinhas(std::vector<std::string> linhas);
  // Holds one handler only: a new one replaces the old, and an empty function turns the reporting
  // off.
  void SetOnChange(std::function<void()> value) { onChange_ = std::move(value); }

 private:
  // Calling an empty std::function throws, hence the test. The handler runs inside the call that
  // changed the lines, so one that changes the buffer itself enters this again and must be written
  // to come to a stop.
  void Changed() {
    if (onChange_) onChange_();
  }
  std::vector<std::string> linhas_;
  std::function<void()> onChange_;
};

// "ppEscPosEpson" and so on: the names the log writes.
std::string PosPrinterModeloName(TVUDiPosPrinterModelo modelo);
std::string PosTipoStatusName(TVUDiPosTipoStatus status);

class TVUDiPosPrinter final : public TVUDiPosPrinterOwner {
 public:
  TVUDiPosPrinter();
  // Defined out of line because the driver and hook classes are only forward-declared here, and
  // unique_ptr needs the complete type to delete its object. Defaulting it in this header would
  // fail to compile wherever they are still incomplete.
  ~TVUDiPosPrinter() override;
  // A copy would hold an fsPosPrinterClass aimed at the driver of another printer. Declaring these
  // also leaves the class without move operations, so a printer keeps its address for life and
  // pointers to it stay good.
  TVUDiPosPrinter(const TVUDiPosPrinter &) = delete;
  TVUDiPosPrinter &operator=(const TVUDiPosPrinter &) = delete;

  // Remembers the OnEnviarStringDevice handler set up to now as the default one.
  void Loaded();

  // ---- settings ----
  TVUDiPosPrinterModelo Modelo() const { return fsModelo; }
  void SetModelo(TVUDiPosPrinterModelo value);
  TVUDiPosPrinterClass *ModeloExterno() const { return fsModeloExterno; }
  // Not owned: the application keeps the object alive while it is assigned.
  void SetModeloExterno(TVUDiPosPrinterClass *value);
  std::string Porta() const { return fsDevice->Porta(); }
  // The port name is kept by the device alone, with no second copy here that could drift from it.
  void SetPorta(const std::string &value) { fsDevice->SetPorta(value); }
  TVUDiPosPrinterPort &Device() override { return *fsDevice; }
  TVUDiPosPaginaCodigo PaginaDeCodigo() const override { return fsPaginaDeCodigo; }
  void SetPaginaDeCodigo(TVUDiPosPaginaCodigo value) { fsPaginaDeCodigo = value; }
  int ColunasFonteNormal() const override { return fsColunasFonteNormal; }
  // Belongs to the owner interface, so code that knows the printer only as its owner can change
  // the width too. The value is stored unchecked, zero and negatives included.
  void SetColunasFonteNormal(int value) override { fsColunasFonteNormal = value; }
  std::uint8_t EspacoEntreLinhas() const override { return fsEspacoEntreLinhas; }
  void SetEspacoEntreLinhas(std::uint8_t value) { fsEspacoEntreLinhas = value; }
  // This and the next four accessors return the settings object itself. Callers edit it in place
  // and the printer gets no notice of the change.
  TVUDiECFConfigBarras &ConfigBarras() override { return fsConfigBarras; }
  TVUDiConfigQRCode &ConfigQRCode() override { return fsConfigQRCode; }
  TVUDiConfigLogo &ConfigLogo() override { return fsConfigLogo; }
  TVUDiConfigGaveta &ConfigGaveta() override { return fsConfigGaveta; }
  TVUDiConfigModoPagina &ConfigModoPagina() override { return fsConfigModoPagina; }
  int LinhasEntreCupons() const { return fsLinhasEntreCupons; }
  void SetLinhasEntreCupons(int value) { fsLinhasEntreCupons = value; }
  bool CortaPapel() const { return fsCortaPapel; }
  void SetCortaPapel(bool value) { fsCortaPapel = value; }
  TVUDiPosTipoCorte TipoCorte() const { return fsTipoCorte; }
  void SetTipoCorte(TVUDiPosTipoCorte value) { fsTipoCorte = value; }
  bool TraduzirTags() const { return fsTagProcessor.TraduzirTags(); }
  // Both tag switches live in the tag processor, so setting them there through TagProcessor() has
  // the same effect as setting them here.
  void SetTraduzirTags(bool value) { fsTagProcessor.SetTraduzirTags(value); }
  bool IgnorarTags() const { return fsTagProcessor.IgnorarTags(); }
  void SetIgnorarTags(bool value) { fsTagProcessor.SetIgnorarTags(value); }
  int LinhasBuffer() const { return fsLinhasBuffer; }
  // Only stores the number; lines already waiting in the buffer are not looked at by this call.
  void SetLinhasBuffer(int value) { fsLinhasBuffer = value; }
  bool ControlePorta() const { return fsControlePorta; }
  void SetControlePorta(bool value) { fsControlePorta = value; }
  bool VerificarImpressora() const { return fsVerificarImpressora; }
  void SetVerificarImpressora(bool value) { fsVerificarImpressora = value; }
  const std::string &ArqLOG() const { return fsArqLOG; }
  void SetArqLOG(const std::string &value) { fsArqLOG = value; }
  void SetOnGravarLog(TVUDiGravarLog value) { fsOnGravarLog = std::move(value); }
  // Called with every byte string before it reaches the port; setting Tratado sends nothing.
  void SetOnEnviarStringDevice(TVUDiGravarLog value) { fsOnEnviarStringDevice = std::move(value); }
  void SetOnAguardarCheque(TVUDiPosOnAguardarCheque value) { fsOnAguardarCheque = std::move(value); }

  // ---- state ----
  bool Ativo() const { return fsAtivo; }
  void SetAtivo(bool value) override;
  void Ativar();
  void Desativar();
  int Colunas() const;
  int ColunasFonteCondensada() const;
  int ColunasFonteExpandida() const;
  TVUDiPosFonteStatus FonteStatus() const override { return fsFonteStatus; }
  TVUDiPosTipoAlinhamento Alinhamento() const override { return fsAlinhamento; }
  bool ModoPagina() const { return fsModoPagina; }
  bool Inicializada() const { return fsInicializada; }
  int TemGuilhotina();
  int TemCheque() override;
  int TemAutenticacao();
  int TemMICR();
  // Lines added through this reference still go through the buffer's own methods, so the change
  // handler fires just as for lines added by the printer.
  TVUDiPosBuffer &Buffer() { return fsBuffer; }
  std::vector<std::string> &TagsNaoSuportadas();
  TVUDiTagProcessor &TagProcessor() { return fsTagProcessor; }
  // Dereferences the pointer unchecked, so a driver must be in place. Fetch the reference anew
  // after a change of model instead of keeping it, as it stays bound to the earlier driver.
  TVUDiPosPrinterClass &PosPrinter() { return *fsPosPrinterClass; }
  // May be null. The printer keeps ownership, so callers test the pointer and must not delete it.
  TVUDiPosPrinterHook *Hook() const { return fsHook.get(); }
  TVUDiPosCheques &PosCheques() { return *fsPosCheques; }
  std::string LeituraCheque();

  // ---- printing ----
  void Imprimir(const std::string &aString = {}, bool pulaLinha = false, bool decodificarTags = true,
                bool codificarPagina = true, int copias = 1);
  // Leaves the other arguments at their defaults: tags are decoded, the text is converted to the
  // code page and one copy is printed.
  void ImprimirLinha(const std::string &aString) { Imprimir(aString, true); }
  void ImprimirCmd(const std::string &aString);
  void Zerar();
  void Inicializar();
  void Reset();
  void PularLinhas(int numLinhas = 0);
  void CortarPapel(bool parcial = false);
  void AbrirGaveta(int numGaveta = 1);
  TVUDiPosPrinterStatus LerStatusImpressora(int tentativas = 1);
  std::string LerInfoImpressora();
  // The count is a single byte, so at most 255 can be asked for; 300 would silently arrive as 44.
  // Default arguments follow the static type of the call, so a call made through the owner
  // interface takes the defaults declared there, not these.
  std::string TxRx(const std::string &aCmd, std::uint8_t bytesToRead = 1, int aTimeOut = 500,
                   bool waitForTerminator = false) override;
  void RetornarTags(std::vector<std::string> &aStringList, bool incluiAjuda = true) const;
  void ImprimirTags();
  // Whether the file is a one-bit BMP; a file of the database raises its refusal instead.
  bool ValidaLogoBmp(const std::string &aPathLogo);
  void ImprimirImagemStream(std::istream &aBMPStream);
  void ImprimirImagemArquivo(const std::string &arquivoBMP);
  void ImprimirImagemRasterStr(const std::string &aRasterStr, int aWidth, int aHeight);
  void ImprimirLogo(int aKC1 = -1, int aKC2 = -1, int aFatorX = -1, int aFatorY = -1);
  void GravarLogoStream(std::istream &aBMPStream, int aKC1 = -1, int aKC2 = -1);
  void GravarLogoArquivo(const std::string &arquivoBMP, int aKC1 = -1, int aKC2 = -1);
  void ApagarLogo(int aKC1 = -1, int aKC2 = -1);

  // ---- layout helpers (printer dots) ----
  int CalcularAlturaTexto(int aLinhas) const;
  int CalcularLinhasAltura(int aAltura) const;
  int CalcularAlturaQRCodeAlfaNumM(const std::string &qrCodeData) const;
  std::string ConfigurarRegiaoModoPagina(int aEsquerda, int aTopo, int aAltura, int aLargura,
                                         TVUDiPosDirecao aDirecao) const;
  static std::string AjustarCodBarras(const std::string &aBarCode, const std::string &aBarCodeTag);
  // Text that prints exactly as written inside tag-language text: every "<" is kept out of tag lookup, so
  // data such as a customer's name holding "</corte>" can never become a command. Needs TraduzirTags on.
  static std::string EscaparTags(const std::string &aTexto);
  bool PodeLerDaPorta() const;

  void GravarLog(const std::string &aString, bool traduz = false, bool adicionaTempo = true);

  // ---- cheques ----
  void ImprimirCheque(int codBanco, double aValor, const DateTime &aDataEmissao, const std::string &aFavorecido,
                      const std::string &aCidade, const std::string &aComplemento, bool lerCMC7 = false,
                      int segundosEspera = 5);
  void ImprimirTextoCheque(int x, int y, const std::string &aString, bool aguardaCheque = false,
                           int segundosEspera = 5);
  void EjetarCheque();
  void LerCMC7(bool aguardaCheque = true, int segundosEspera = 5);

 private:
  // Takes its own copy, so the bytes can be altered on the way out without touching the caller's
  // string.
  void EnviarStringDevice(std::string aString);
  // `antesDasTags`: the result is read as tags next, so no other character may become a "<" or ">".
  std::string CodificarPaginaDeCodigo(const std::string &aString, bool antesDasTags = false) const;
  std::string TrocarQuebrasDeLinha(const std::string &aString) const;
  // Appends the buffer's lines to `texto`, reserving room for `aSeguir` more bytes.
  void AnexarBuffer(std::string &texto, size_t aSeguir) const;
  void VerificarBuffer();
  void AbrirPorta();
  void FecharPortaControle();
  void LerCapacidades();
  void ConfigurarHook();
  void LiberarHook();
  // Ownership passes to the caller. The result has to be stored, as dropping it destroys the new
  // driver at once.
  std::unique_ptr<TVUDiPosPrinterClass> CriarDriver(TVUDiPosPrinterModelo modelo);
  void RegistrarTags();
  void TraduzirTagHandler(const std::string &aTag, std::string &tagTraduzida);
  void TraduzirTagBlocoHandler(const std::string &aTag, const std::string &conteudoBloco,
                               std::string &blocoTraduzido);
  std::string TraduzirTagSimples(const std::string &aTag);
  std::string TraduzirBloco(const std::string &aTag, const std::string &conteudo);
  std::string ComandoImagemBmp(const std::string &conteudo);
  std::string ComandoCorte(bool parcial);
  bool AguardarCheque(TVUDiPosOperacaoCheque operacao);
  std::string InicioPaginaCheque();
  std::string ComandoCampoCheque(TPoint ponto, const std::string &texto);

  // Members are destroyed in reverse order, so the port outlives the driver, hook and cheque table
  // declared below it. The callbacks and plain state further down go even earlier; anything that
  // still sends or logs at shutdown must therefore run in the destructor's body, not in the
  // destructor of a member.
  std::unique_ptr<TVUDiPosPrinterPort> fsDevice;
  std::unique_ptr<TVUDiPosPrinterClass> fsDriverProprio;
  // The driver the printer talks through, never owned by this pointer. It has to be moved off an
  // old driver when fsDriverProprio is replaced, or PosPrinter() would hand out a destroyed
  // object.
  TVUDiPosPrinterClass *fsPosPrinterClass = nullptr;
  TVUDiPosPrinterClass *fsModeloExterno = nullptr;
  std::unique_ptr<TVUDiPosPrinterHook> fsHook;
  std::unique_ptr<TVUDiPosCheques> fsPosCheques;
  TVUDiTagProcessor fsTagProcessor;
  TVUDiPosBuffer fsBuffer;

  // This initial value creates no driver: fsPosPrinterClass starts null. Writing the field alone
  // leaves the driver as it was, so changes belong in SetModelo.
  TVUDiPosPrinterModelo fsModelo = TVUDiPosPrinterModelo::ppTexto;
  TVUDiPosPaginaCodigo fsPaginaDeCodigo = TVUDiPosPaginaCodigo::pc850;
  int fsColunasFonteNormal = 48;
  std::uint8_t fsEspacoEntreLinhas = 0;
  TVUDiECFConfigBarras fsConfigBarras;
  TVUDiConfigQRCode fsConfigQRCode;
  TVUDiConfigLogo fsConfigLogo;
  TVUDiConfigGaveta fsConfigGaveta;
  TVUDiConfigModoPagina fsConfigModoPagina;
  int fsLinhasEntreCupons = 0;
  bool fsCortaPapel = true;
  TVUDiPosTipoCorte fsTipoCorte = TVUDiPosTipoCorte::ctTotal;
  int fsLinhasBuffer = 0;
  bool fsControlePorta = false;
  bool fsVerificarImpressora = false;
  std::string fsArqLOG;
  TVUDiGravarLog fsOnGravarLog;
  TVUDiGravarLog fsOnEnviarStringDevice;
  // Filled by Loaded and untouched by SetOnEnviarStringDevice. With handler A set before Loaded
  // and B after it, this keeps A while fsOnEnviarStringDevice holds B.
  TVUDiGravarLog fsOnEnviarStringDevicePadrao;
  TVUDiPosOnAguardarCheque fsOnAguardarCheque;

  bool fsAtivo = false;
  TVUDiPosFonteStatus fsFonteStatus{TVUDiPosTipoFonte::ftNormal};
  TVUDiPosTipoAlinhamento fsAlinhamento = TVUDiPosTipoAlinhamento::alEsquerda;
  bool fsModoPagina = false;
  bool fsInicializada = false;
  // These four are ints, not bools. A bare condition would take the initial -2 as true, so compare
  // against explicit values.
  int fsTemGuilhotina = -2;
  int fsTemCheque = -2;
  int fsTemAutenticacao = -2;
  int fsTemMICR = -2;
  // Being a member, it keeps its value from one call to the next until something resets it.
  bool fsCancelarEspera = false;
};
