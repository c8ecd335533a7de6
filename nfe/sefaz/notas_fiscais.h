// NotaFiscal, one document of the NF-e component with its XML, signature, checks, files, mail and print; TNotasFiscais, the list.
#pragma once

#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_reader.h"
#include "nfe/model/nfe_writer.h"

class ZIZUzIVe;
class TConfiguracoesNFe;

class NotaFiscal {
 public:
  explicit NotaFiscal(ZIZUzIVe &AVUDiNFe);
  NotaFiscal(const NotaFiscal &) = delete;
  NotaFiscal &operator=(const NotaFiscal &) = delete;

  TNFe &NFe() { return FNFe; }
  const TNFe &NFe() const { return FNFe; }

  const std::string &NomeArq() const { return FNomeArq; }
  void SetNomeArq(const std::string &AValue) { FNomeArq = AValue; }
  const std::string &XML() const { return FXMLOriginal; }
  void SetXML(const std::string &AValue) { LerXML(AValue); }
  const std::string &XMLOriginal() const { return FXMLOriginal; }
  // UTF-8 form with its declaration; the signed text follows when it holds a signature.
  void SetXMLOriginal(const std::string &AValue);
  // Signs the document first when it has not been signed yet.
  const std::string &XMLAssinado();
  void SetXMLAssinado(const std::string &AValue) { FXMLAssinado = AValue; }

  bool Confirmada() const;
  bool Processada() const;
  bool Cancelada() const;
  int cStat() const { return FNFe.procNFe.cStat; }
  const std::string &Msg() const { return FNFe.procNFe.xMotivo; }
  std::string NumID() const;
  const std::string &Alertas() const { return FAlertas; }
  const std::string &ErroValidacao() const { return FErroValidacao; }
  const std::string &ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
  const std::string &ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }

  std::string GerarXML();
  std::string GerarTXT();
  void Assinar();
  // Schema check; raises EVUDiNFeException with ErroValidacao (or the complete text).
  void Validar();
  bool VerificarAssinatura();
  // The local check of the authority's business rules; the failing rules' lines go to ErroRegrasdeNegocios.
  bool ValidarRegrasdeNegocios();
  bool LerXML(const std::string &AXML);
  bool LerArqIni(const std::string &AIniString);
  std::string GerarNFeIni();

  std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = "", std::string PathArquivo = "");
  bool GravarXML(const std::string &NomeArquivo = "", const std::string &PathArquivo = "");
  bool GravarTXT(const std::string &NomeArquivo = "", const std::string &PathArquivo = "");
  bool GravarStream(std::stringstream &AStream);

  void EnviarEmail(const std::string &sPara, const std::string &sAssunto, const std::vector<std::string> &sMensagem = {},
                   bool EnviaPDF = true, const std::vector<std::string> &sCC = {},
                   const std::vector<std::string> &Anexos = {}, const std::vector<std::string> &sReplyTo = {});

  void Imprimir();
  void ImprimirPDF();
  bool ImprimirPDF(std::stringstream &AStream);

 private:
  TConfiguracoesNFe &Conf() const;
  void AplicarOpcoesEscritor(bool ParaTXT);
  std::string MontarNomeArquivo() const;
  std::string MontarPastaArquivo();
  // The writer's text taken as the note's: signature state, file name after a new key, alerts.
  void AposEscrever(const std::string &idAntigo);
  // The NFC-e's QR code and query address, from the note and the settings.
  void PreencherSuplemento();
  // The NFe element of the signed (or original) text, with its namespace.
  std::string XMLParaConferir() const;
  void ExigirDANFE() const;

  ZIZUzIVe &FVUDiNFe;
  TNFe FNFe;
  TNFeW FNFeW;
  TNFeR FNFeR;
  std::string FNomeArq;
  std::string FXMLOriginal;
  std::string FXMLAssinado;
  std::string FAlertas;
  std::string FErroValidacao;
  std::string FErroValidacaoCompleto;
  std::string FErroRegrasdeNegocios;
};

class TNotasFiscais {
 public:
  // The owner must be the NF-e component: null raises "AOwner deve ser do tipo ZIZUzIVe".
  explicit TNotasFiscais(ZIZUzIVe *AOwner);

  ZIZUzIVe &VUDiNFe() const { return *FVUDiNFe; }
  std::string GetNamePath() const { return "NotaFiscal"; }

  NotaFiscal &Add();
  NotaFiscal &Insert(int Index);
  NotaFiscal &Items(int Index) const;
  NotaFiscal &operator[](int Index) const { return Items(Index); }
  // Copies the given document into the existing item.
  void SetItem(int Index, const NotaFiscal &Value);
  int Count() const { return static_cast<int>(FItens.size()); }
  void Clear() { FItens.clear(); }
  void Delete(int Index);

  void GerarNFe();
  void Assinar();
  void Validar();
  bool VerificarAssinatura(std::string &Erros);
  // Every document's check; a text already listed is not repeated.
  bool ValidarRegrasdeNegocios(std::string &Erros);

  void Imprimir();
  void ImprimirCancelado();
  void ImprimirResumido();
  void ImprimirPDF();
  void ImprimirPDF(std::stringstream &AStream);
  void ImprimirResumidoPDF();
  void ImprimirResumidoPDF(std::stringstream &AStream);

  bool LoadFromFile(const std::string &CaminhoArquivo, bool AGerarNFe = false);
  bool LoadFromStream(std::istream &AStream, bool AGerarNFe = false);
  bool LoadFromString(std::string AXMLString, bool AGerarNFe = false);
  bool LoadFromIni(const std::string &AIniString);
  std::string GerarIni();
  bool GravarXML(const std::string &APathNomeArquivo = "");
  bool GravarTXT(const std::string &APathNomeArquivo = "");

  auto begin() const { return FItens.begin(); }
  auto end() const { return FItens.end(); }

 private:
  void ExigirDANFE() const;

  ZIZUzIVe *FVUDiNFe;
  std::vector<std::unique_ptr<NotaFiscal>> FItens;
};
