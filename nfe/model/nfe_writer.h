// TNFeW: the XML writer of an NF-e/NFC-e document (layouts 2.00 to 4.00), its options and group writers.
#pragma once

#include <string>

#include "dfe/conversion_tables.h"
#include "dfe/gerador.h"
#include "nfe/model/nfe_conversion.h"

class TNFe;
struct TLocalNFe;

class TNFeW {
 public:
  // The writer's own options (the generator has options of the same name, hence nested).
  class TGeradorOpcoes {
   public:
    bool GerarTXTSimultaneamente = false;
    bool GerarTagIPIparaNaoTributado() const { return true; }
    bool NormatizarMunicipios = false;
    std::string PathArquivoMunicipios;
    TpcnTagAssinatura GerarTagAssinatura = TpcnTagAssinatura::taSomenteSeAssinada;
    bool ValidarInscricoes() const { return false; }
    bool ValidarListaServicos() const { return false; }
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
  };

  // Binds the document, which stays with its owner.
  explicit TNFeW(TNFe &AOwner);

  TGerador Gerador;
  TNFe &NFe;
  TGeradorOpcoes Opcoes;
  int IdCSRT = 0;
  std::string CSRT;

  // Writes the whole document into Gerador.ArquivoFormatoXML; true when no alert was raised.
  bool GerarXml();
  // The access key from the document's data, written back to infNFe.ID, cDV and cNF, as GerarXml does first.
  void AtualizarChave();
  // After a GerarXml of this document, when only the NFC-e supplement and the signature have changed
  // since: writes again from the end of infNFe (GerarXmlDoSuplemento) or from the signature on
  // (GerarXmlDaAssinatura), with what GerarXml would write there. Without such a writing (or with the
  // TXT form) the whole document is written.
  bool GerarXmlDoSuplemento();
  bool GerarXmlDaAssinatura();
  // The digits of infNFe.ID followed by "-nfe.xml".
  std::string ObterNomeArquivo() const;

 private:
  // Frame (nfe_writer.cpp).
  bool DeveForcarTag938() const;
  bool DeveForcarTag906() const;
  void AlertaOcorrencias(int quantidade, int maximo, const std::string &ID, const std::string &TAG,
                         const std::string &Descricao);
  std::string DataHoraComFuso(const DfeValue &momento) const;
  void GerarInfNFeSupl();
  // What follows infNFe: the supplement (when asked), the signature, the closing and the protocol.
  void GerarFinal(bool suplemento);
  bool GerarXmlDesde(bool suplemento);
  void GerarAssinatura();
  void GerarProtNFe();
  void GerarAgropecuario();

  // Header groups (nfe_writer_header.cpp).
  void GerarIde();
  void GerarNFref();
  void GerarEmit();
  void GerarEnderEmit();
  void GerarAvulsa();
  void GerarDest();
  void GerarEnderDest();
  void GerarLocal(const TLocalNFe &local, char letra, bool normalizar);
  void GerarAutXML();
  // Country 1058 keeps the address; any other is the exterior. With NormatizarMunicipios a missing code is
  // found from name and UF, a missing name (and the UF) from the code, in the table of PathArquivoMunicipios.
  void NormalizarEndereco(int cPais, std::string &UF, std::string &xMun, int &cMun) const;

  // Items (nfe_writer_items.cpp).
  void GerarDet();
  void GerarProd(int Index);
  void GerarDI(int Index);
  void GerarDetExport(int Index);
  void GerarRastro(int Index);
  void GerarVeicProd(int Index);
  void GerarMed(int Index);
  void GerarArma(int Index);
  void GerarComb(int Index);
  void GerarImposto(int Index);

  // ICMS (nfe_writer_icms.cpp).
  void GerarICMS(int Index);
  void GerarICMSSN(int Index);
  void GerarICMSMonofasico(int Index);

  // Other item taxes (nfe_writer_taxes.cpp).
  void GerarIPI(int Index);
  void GerarII(int Index);
  void GerarPIS(int Index);
  void GerarPISST(int Index);
  void GerarCOFINS(int Index);
  void GerarCOFINSST(int Index);
  void GerarISSQN(int Index);
  void GerarICMSUFDest(int Index);
  void GerarImpostoDevol(int Index);
  void GerarObsItem(int Index);

  // Closing groups (nfe_writer_totals.cpp).
  void GerarTotal();
  void GerarICMSTot();
  void GerarISSQNtot();
  void GerarRetTrib();
  void GerarTransp();
  void GerarTransporta();
  void GerarRetTransp();
  void GerarVeicTransp();
  void GerarReboque();
  void GerarVol();
  void GerarCobr();
  void GerarPag();
  void GerarInfIntermed();
  void GerarInfAdic();
  void GerarExporta();
  void GerarCompra();
  void GerarCana();
  void GerarInfRespTec();

  // Version tests on the layout number, tolerant of its floating-point form.
  bool VersaoMinima(double v) const { return FVersao + 1e-6 >= v; }

  // State of one generation.
  double FVersao = 0;
  std::string FVersaoTexto;
  std::string FChaveNFe;
  // Points of the last whole writing, kept for writing its end again.
  TGerador::TMarca FMarcaSuplemento, FMarcaAssinatura;
  bool FMarcasValidas = false;
  bool FUsar_tcDe4 = false;
  TpcnTipoCampo FormatoValor4ou2 = TpcnTipoCampo::tcDe2;
  TpcnTipoCampo FormatoValor10ou4 = TpcnTipoCampo::tcDe4;
};
