// ZIZUzIVeDANFeESCPOS: the DANFCe, its cancellation and number-voiding receipts as tag text of the POS printer.
#pragma once

#include <string>
#include <vector>

#include "danfe/danfce_class.h"

class TVUDiPosPrinter;
class TEventoNFe;
class TRetInutNFe;

class ZIZUzIVeDANFeESCPOS : public ZIZUzIVeDANFCEClass {
 public:
  ZIZUzIVeDANFeESCPOS();

  std::string ClassName() const override { return "ZIZUzIVeDANFeESCPOS"; }

  // Not owned: the caller keeps the printer alive while it is linked (nullptr unlinks).
  TVUDiPosPrinter *PosPrinter = nullptr;
  bool SuportaCondensado = true;

  void ImprimirDANFE(TNFe *NFE = nullptr) override;
  void ImprimirDANFEResumido(TNFe *NFE = nullptr) override;
  // The event receipt (a cancelled DANFCe or any event of the component's EventoNFe, its first item).
  void ImprimirDANFECancelado(TNFe *NFE = nullptr) override;
  void ImprimirEVENTO(TNFe *NFE = nullptr) override;
  // The number-voiding receipt of the component's InutNFe.
  void ImprimirINUTILIZACAO(TNFe *ANFe = nullptr) override;

  // Raises "Componente PosPrinter não associado" without a printer.
  void AtivarImpressora();
  void MontarDANFCe(TNFe *ANFe, bool AResumido);

  // Free text, each line as it stands.
  void ImprimirRelatorio(const std::vector<std::string> &ATexto, int AVias = 1, bool ACortaPapel = true,
                         bool ALogo = true);

  // Width in columns, condensed tag and whether page mode is used.
  int ColunasUteis() const;
  std::string TagCondensado() const;
  bool UsaModoPagina() const;

  std::string TextoQRCode();
  std::string BlocoConsumidor(bool lateral);
  std::string BlocoIdentificacao(bool lateral);
  std::string BlocoFisco();
  std::string BlocoAvisos(char fill);
  std::string BlocoQRCode(const std::string &qr, bool comProtocolo);
  static std::vector<std::string> NormalizarLinhas(const std::vector<std::string> &linhas);

 protected:
  void BlocoCabecalho();
  void BlocoTitulo();
  void BlocoItens();
  void BlocoTotais();
  void BlocoPagamentos();
  void BlocoConsultaChave();
  void BlocoObservacoes();
  void BlocoTributos();
  void BlocoRodape();
  void BlocoEvento();
  void BlocoJustificativaEvento();
  void TituloInutilizacao();
  void BlocoInutilizacao(const TRetInutNFe &ret);
  void Add(const std::string &linha);
  TVUDiPosPrinter &Printer() const;
  const TNFe &NFe() const { return *pNFe; }
  std::string DataHora(double serial) const;
  std::string NumeroDocumento() const;

  TNFe *pNFe = nullptr;
  TEventoNFe *pEvento = nullptr;

 private:
  // Runs a print that fills the buffer; a failure before it is sent cuts the buffer back to
  // what it held before and is raised again.
  template <class F>
  void ImprimirProtegido(F &&montar) {
    const std::vector<std::string> antes = BufferAtual();
    bool enviando = false;
    try {
      montar(enviando);
    } catch (...) {
      if (!enviando) RestaurarBuffer(antes);
      throw;
    }
  }
  std::vector<std::string> BufferAtual() const;
  void RestaurarBuffer(const std::vector<std::string> &linhas);
};

// The text rules of the receipt (character counts on UTF-8 text).
namespace escpos_texto {
std::string Wrap(const std::string &t, int n);
std::string Justify(const std::string &t, int n);
std::string PadR(const std::string &t, int n, char f = ' ');
std::string PadL(const std::string &t, int n, char f = ' ');
std::string Center(const std::string &t, int n, char f = ' ');
std::string Zero(long long v, int n);
int Len(const std::string &t);
}  // namespace escpos_texto
