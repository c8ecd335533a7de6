// The configuration tree of the NF-e/NFC-e component: document model, layout, NFC-e security code and document folders.
#pragma once

#include <string>

#include "dfe/configuracoes.h"
#include "nfe/model/nfe_conversion.h"

// Declares the typed configuration used by the NF-e/NFC-e component and its notes. The root node
// creates the two specialised nodes through virtual factories and gives them back through
// accessors that cast to the derived types. NotaFiscal copies the model and layout when it is
// constructed, but reads the writer options again at each XML or TXT generation, and the folder
// options when it works out a file name. Setters are plain assignments except where a value is
// normalised or a second field depends on it.
class TGeralConfNFe : public TGeralConf {
 public:
  explicit TGeralConfNFe(TConfiguracoes &AOwner);

  void Assign(const TGeralConf &DeGeralConf) override;
  void GravarIni(IniFile &AIni) const override;
  void LerIni(const IniFile &AIni) override;

  TpcnModeloDF ModeloDF() const { return FModeloDF; }
  void SetModeloDF(TpcnModeloDF AValue);
  // Numeric form of the model, 55 or 65, as NotaFiscal puts it into Ide.modelo.
  int ModeloDFCodigo() const { return FModeloDFCodigo; }
  TpcnVersaoDF VersaoDF() const { return FVersaoDF; }
  // Affects notes constructed afterwards; an existing note keeps the number in its own
  // infNFe.Versao. LerArqIni also hands this setting to the INI reader.
  void SetVersaoDF(TpcnVersaoDF AValue) { FVersaoDF = AValue; }
  bool AtualizarXMLCancelado() const { return FAtualizarXMLCancelado; }
  void SetAtualizarXMLCancelado(bool AValue) { FAtualizarXMLCancelado = AValue; }
  const std::string &IdCSC() const { return FIdCSC; }
  // Kept as six zero-padded digits of the value read as an integer (0 when it is none).
  void SetIdCSC(const std::string &AValue);
  const std::string &CSC() const { return FCSC; }
  // Trims the value before keeping it.
  void SetCSC(const std::string &AValue);
  TpcnVersaoQrCode VersaoQRCode() const { return FVersaoQRCode; }
  void SetVersaoQRCode(TpcnVersaoQrCode AValue) { FVersaoQRCode = AValue; }
  bool CamposFatObrigatorios() const { return FCamposFatObrigatorios; }
  // Passed to the XML writer by AplicarOpcoesEscritor, so a change takes effect at the next
  // generation and not in text already produced.
  void SetCamposFatObrigatorios(bool AValue) { FCamposFatObrigatorios = AValue; }
  TForcarGeracaoTag ForcarGerarTagRejeicao938() const { return FForcarGerarTagRejeicao938; }
  void SetForcarGerarTagRejeicao938(TForcarGeracaoTag AValue) { FForcarGerarTagRejeicao938 = AValue; }
  TForcarGeracaoTag ForcarGerarTagRejeicao906() const { return FForcarGerarTagRejeicao906; }
  void SetForcarGerarTagRejeicao906(TForcarGeracaoTag AValue) { FForcarGerarTagRejeicao906 = AValue; }

 private:
  TpcnModeloDF FModeloDF = TpcnModeloDF::moNFe;
  // Must match the default of FModeloDF above, since SetModeloDF has not run on a fresh object.
  int FModeloDFCodigo = 55;
  TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve400;
  bool FAtualizarXMLCancelado = false;
  // Empty until a number is set; from then on it holds the zero-padded form.
  std::string FIdCSC;
  std::string FCSC;
  TpcnVersaoQrCode FVersaoQRCode = TpcnVersaoQrCode::veqr200;
  bool FCamposFatObrigatorios = true;
  TForcarGeracaoTag FForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
  TForcarGeracaoTag FForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
};

class TArquivosConfNFe : public TArquivosConf {
 public:
  explicit TArquivosConfNFe(TConfiguracoes &AOwner);

  void Assign(const TArquivosConf &DeArquivosConf) override;
  void GravarIni(IniFile &AIni) const override;
  void LerIni(const IniFile &AIni) override;

  // Modelo 55 or 65, or 0 for the component's own model.
  std::string GetPathNFe(const DfeDateTime &Data, const std::string &CNPJ = "", const std::string &IE = "",
                         int Modelo = 0);
  // AModelo is handed to GetPath unchanged; unlike GetPathNFe, no code is translated into a name
  // here.
  std::string GetPathInu(const std::string &CNPJ = "", const std::string &IE = "", const std::string &AModelo = "");
  // May create the event subfolder on disk, so it is more than a lookup.
  std::string GetPathEvento(TpcnTpEvento tipoEvento, const std::string &CNPJ, const std::string &IE,
                            const DfeDateTime &Data);

  // Chooses the date behind the note's folder: the emission date when true, the current time in
  // the configured time zone when false.
  bool EmissaoPathNFe() const { return FEmissaoPathNFe; }
  void SetEmissaoPathNFe(bool AValue) { FEmissaoPathNFe = AValue; }
  bool SalvarEvento() const { return FSalvarEvento; }
  void SetSalvarEvento(bool AValue) { FSalvarEvento = AValue; }
  // When true, signing does not write the XML to disk, even with Salvar turned on.
  bool SalvarApenasNFeProcessadas() const { return FSalvarApenasNFeProcessadas; }
  void SetSalvarApenasNFeProcessadas(bool AValue) { FSalvarApenasNFeProcessadas = AValue; }
  // Handed to the XML writer together with PathArquivoMunicipios.
  bool NormatizarMunicipios() const { return FNormatizarMunicipios; }
  void SetNormatizarMunicipios(bool AValue) { FNormatizarMunicipios = AValue; }
  const std::string &PathNFe() const { return FPathNFe; }
  void SetPathNFe(const std::string &AValue) { FPathNFe = AValue; }
  const std::string &PathInu() const { return FPathInu; }
  void SetPathInu(const std::string &AValue) { FPathInu = AValue; }
  const std::string &PathEvento() const { return FPathEvento; }
  void SetPathEvento(const std::string &AValue) { FPathEvento = AValue; }
  const std::string &PathArquivoMunicipios() const { return FPathArquivoMunicipios; }
  void SetPathArquivoMunicipios(const std::string &AValue) { FPathArquivoMunicipios = AValue; }

 private:
  bool FEmissaoPathNFe = false;
  bool FSalvarEvento = false;
  bool FSalvarApenasNFeProcessadas = false;
  bool FNormatizarMunicipios = false;
  // The base folders start empty and go to GetPath as they are, with no default filled in at this
  // level.
  std::string FPathNFe;
  std::string FPathInu;
  std::string FPathEvento;
  std::string FPathArquivoMunicipios;
};

class TConfiguracoesNFe : public TConfiguracoes {
 public:
  // The owner may be null. GetPathNFe then uses "NFe" where it would have asked the component for
  // its model name.
  explicit TConfiguracoesNFe(TVUDiDFe *AOwner = nullptr);

  // Same name as the base accessor but with the derived type. The static cast is unchecked and
  // holds because CriarGeralConf returns a TGeralConfNFe.
  TGeralConfNFe &Geral() const { return static_cast<TGeralConfNFe &>(TConfiguracoes::Geral()); }
  TArquivosConfNFe &Arquivos() const { return static_cast<TArquivosConfNFe &>(TConfiguracoes::Arquivos()); }

 protected:
  // Whoever overrides these again must return nodes derived from the NF-e ones, or the casts in
  // Geral and Arquivos would be undefined behaviour.
  std::unique_ptr<TGeralConf> CriarGeralConf() override;
  std::unique_ptr<TArquivosConf> CriarArquivosConf() override;
};
