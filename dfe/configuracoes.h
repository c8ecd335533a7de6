// The configuration tree of a fiscal-document component: general, web-service, certificate, file and technical-responsible nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dfe/conversion_tables.h"
#include "dfe/event_codes.h"
#include "dfe/ssl_types.h"
#include "platform/time_zone.h"

// IniFile, TDFeSSL, TVUDiDFe and DfeDateTime appear below just as pointers or references, so
// declaring their names is enough here and their headers stay out. TConfiguracoes is declared
// early because each node class keeps a reference to it before its definition at the end.
class IniFile;
class TDFeSSL;
class TVUDiDFe;
class TConfiguracoes;
struct DfeDateTime;

// This is also the initial value of FFormatoAlerta, so an untouched node and one whose own
// template is rejected give the same text.
inline constexpr const char *FormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

// A node is tied for life to the tree that made it, so it cannot be copied. Settings pass between
// trees through Assign, which leaves each node's link to its own tree alone.
class TGeralConf {
 public:
  explicit TGeralConf(TConfiguracoes &AOwner);
  virtual ~TGeralConf() = default;
  TGeralConf(const TGeralConf &) = delete;
  TGeralConf &operator=(const TGeralConf &) = delete;

  // An override receives the base type, so it must check what the argument really is before it
  // reads fields that a derived node adds.
  virtual void Assign(const TGeralConf &DeGeralConf);
  virtual void GravarIni(IniFile &AIni) const;
  virtual void LerIni(const IniFile &AIni);

  TSSLLib SSLLib() const { return FSSLLib; }
  void SetSSLLib(TSSLLib AValue);
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib AValue);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib AValue);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib AValue);

  TpcnTipoEmissao FormaEmissao() const { return FFormaEmissao; }
  void SetFormaEmissao(TpcnTipoEmissao AValue) { FFormaEmissao = AValue; }
  int FormaEmissaoCodigo() const;
  bool Salvar() const { return FSalvar; }
  void SetSalvar(bool AValue) { FSalvar = AValue; }
  bool ExibirErroSchema() const { return FExibirErroSchema; }
  void SetExibirErroSchema(bool AValue) { FExibirErroSchema = AValue; }
  // The stored template only when it holds a placeholder; else the default one.
  std::string FormatoAlerta() const;
  // The text is stored unchecked; the test for a placeholder happens on reading. After
  // SetFormatoAlerta("Erro") the field holds "Erro", yet FormatoAlerta() still returns the default
  // template.
  void SetFormatoAlerta(const std::string &AValue) { FFormatoAlerta = AValue; }
  bool RetirarAcentos() const { return FRetirarAcentos; }
  void SetRetirarAcentos(bool AValue) { FRetirarAcentos = AValue; }
  bool RetirarEspacos() const { return FRetirarEspacos; }
  void SetRetirarEspacos(bool AValue) { FRetirarEspacos = AValue; }
  bool IdentarXML() const { return FIdentarXML; }
  void SetIdentarXML(bool AValue) { FIdentarXML = AValue; }
  bool ValidarDigest() const { return FValidarDigest; }
  void SetValidarDigest(bool AValue) { FValidarDigest = AValue; }

 protected:
  // This reference lets a node reach its siblings through the tree. Do not use it that way in a
  // node's constructor: the sibling accessors call Preparar(), which would be entered again while
  // the nodes are still being made.
  TConfiguracoes &fpConfiguracoes;

 private:
  void RecalcularSSLLib();

  bool FIdentarXML = false;
  // The library choice is spread over four fields: this one and the crypt, HTTP and XML-signing
  // ones, all starting at their "none" value. Change them through their setters, since a direct
  // write skips whatever the setter does to keep them in step.
  TSSLLib FSSLLib = TSSLLib::libNone;
  TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
  TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
  TpcnTipoEmissao FFormaEmissao = TpcnTipoEmissao::teNormal;
  bool FSalvar = true;
  bool FExibirErroSchema = true;
  std::string FFormatoAlerta = FormatoAlertaPadrao;
  bool FRetirarAcentos = true;
  bool FRetirarEspacos = true;
  TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
  bool FValidarDigest = true;
  bool FCalcSSLLib = true;
};

// Besides the connection settings, this node holds Params, the service table as lines of text. The
// table can come from LerParams(), from a file named to TConfiguracoes::LerParams, or directly
// from SetParams.
class TWebServicesConf {
 public:
  explicit TWebServicesConf(TConfiguracoes &AOwner);
  virtual ~TWebServicesConf() = default;
  TWebServicesConf(const TWebServicesConf &) = delete;
  TWebServicesConf &operator=(const TWebServicesConf &) = delete;

  // This and LerParamsDoRecurso are the two sources between which LerParams() chooses. Both are
  // virtual, so a derived node can replace one source and keep the other.
  virtual void LerParamsDoArquivo(const std::string &NomeArq);
  virtual void LerParamsDoRecurso();
  virtual void Assign(const TWebServicesConf &DeWebServicesConf);
  virtual void GravarIni(IniFile &AIni) const;
  virtual void LerIni(const IniFile &AIni);
  // Fills Params: the file Arquivos.IniServicos when it holds text, else the built-in table.
  virtual void LerParams();

  const std::string &ResourceName() const { return FResourceName; }
  // The default of Arquivos.IniServicos is built from this name: the initial "VUDiServicos" gives
  // "VUDiServicos.ini" in the program's folder. Set the name before that path is first asked for,
  // because the path field is mutable and may keep the earlier default.
  void SetResourceName(const std::string &AValue) { FResourceName = AValue; }
  TSSLType SSLType() const { return FSSLType; }
  void SetSSLType(TSSLType AValue);
  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int AValue);
  bool TimeOutPorThread() const { return FTimeOutPorThread; }
  void SetTimeOutPorThread(bool AValue);
  // The time-zone settings are edited in place through this reference. There is no setter, so the
  // node is not told of a change.
  TTimeZoneConf &TimeZoneConf() { return FTimeZoneConf; }
  const TTimeZoneConf &TimeZoneConf() const { return FTimeZoneConf; }
  bool Visualizar() const { return FVisualizar; }
  void SetVisualizar(bool AValue) { FVisualizar = AValue; }
  const std::string &UF() const { return FUF; }
  // Only one of the 27 acronyms, exactly as written, is taken; anything else changes nothing.
  void SetUF(const std::string &AValue);
  // There is no setter because the code follows UF. From the initial "SP" and 35, SetUF("sp") is
  // not an exact acronym, so both values stay as they were.
  int UFCodigo() const { return FUFCodigo; }
  TpcnTipoAmbiente Ambiente() const { return FAmbiente; }
  void SetAmbiente(TpcnTipoAmbiente AValue) { FAmbiente = AValue; }
  int AmbienteCodigo() const;
  const std::string &ProxyHost() const { return FProxyHost; }
  void SetProxyHost(const std::string &AValue);
  const std::string &ProxyPort() const { return FProxyPort; }
  void SetProxyPort(const std::string &AValue);
  const std::string &ProxyUser() const { return FProxyUser; }
  void SetProxyUser(const std::string &AValue);
  const std::string &ProxyPass() const { return FProxyPass; }
  void SetProxyPass(const std::string &AValue);
  uint32_t AguardarConsultaRet() const { return FAguardarConsultaRet; }
  // The parameter is unsigned, so a negative int wraps around: -1 arrives as 4294967295. Check the
  // sign before calling.
  void SetAguardarConsultaRet(uint32_t AValue) { FAguardarConsultaRet = AValue; }
  int Tentativas() const { return FTentativas; }
  void SetTentativas(int AValue);
  uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
  void SetIntervaloTentativas(uint32_t AValue);
  bool AjustaAguardaConsultaRet() const { return FAjustaAguardaConsultaRet; }
  void SetAjustaAguardaConsultaRet(bool AValue) { FAjustaAguardaConsultaRet = AValue; }
  bool Salvar() const { return FSalvar; }
  void SetSalvar(bool AValue) { FSalvar = AValue; }
  // The reference shows the live list. Do not keep iterators or references to single lines across
  // SetParams or a new load, which may reallocate the storage.
  const std::vector<std::string> &Params() const { return FParams; }
  void SetParams(const std::vector<std::string> &AValue) { FParams = AValue; }
  // The file of the authorities the SEFAZ servers must chain to; empty (the default): the system's authorities
  // plus "ICP-Brasil.pem" beside the program. The server is verified either way.
  const std::string &CABundle() const { return FCABundle; }
  void SetCABundle(const std::string &AValue);
  const std::string &QuebradeLinha() const { return FQuebradeLinha; }
  void SetQuebradeLinha(const std::string &AValue) { FQuebradeLinha = AValue; }

 protected:
  TConfiguracoes &fpConfiguracoes;

 private:
  std::string FResourceName = "VUDiServicos";
  TSSLType FSSLType = TSSLType::LT_TLSv1_2;
  int FTimeOut = 5000;
  bool FTimeOutPorThread = false;
  TTimeZoneConf FTimeZoneConf;
  bool FVisualizar = false;
  std::string FUF = "SP";
  // This is the IBGE code of "SP". The two initial values are written separately, so a new default
  // for FUF needs its matching code here too.
  int FUFCodigo = 35;
  // A fresh tree points at the SEFAZ test environment; production has to be chosen explicitly.
  TpcnTipoAmbiente FAmbiente = TpcnTipoAmbiente::taHomologacao;
  std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
  uint32_t FAguardarConsultaRet = 0;
  int FTentativas = 5;
  uint32_t FIntervaloTentativas = 1000;
  bool FAjustaAguardaConsultaRet = false;
  bool FSalvar = false;
  std::vector<std::string> FParams;
  std::string FQuebradeLinha = "|";
  std::string FCABundle;
};

class TCertificadosConf {
 public:
  explicit TCertificadosConf(TConfiguracoes &AOwner);
  virtual ~TCertificadosConf() = default;
  TCertificadosConf(const TCertificadosConf &) = delete;
  TCertificadosConf &operator=(const TCertificadosConf &) = delete;

  virtual void Assign(const TCertificadosConf &DeCertificadosConf);
  virtual void GravarIni(IniFile &AIni) const;
  virtual void LerIni(const IniFile &AIni);

  const std::string &URLPFX() const { return FURLPFX; }
  void SetURLPFX(const std::string &AValue);
  const std::string &ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string &AValue);
  const std::string &DadosPFX() const { return FDadosPFX; }
  // A std::string can hold zero bytes, so build binary content with an explicit length. Built from
  // a bare char pointer, it would end at the first zero byte.
  void SetDadosPFX(const std::string &AValue);
  const std::string &NumeroSerie() const { return FNumeroSerie; }
  void SetNumeroSerie(const std::string &AValue);
  // Held masked; the accessor gives the clear password.
  std::string Senha() const;
  void SetSenha(const std::string &AValue);
  bool VerificarValidade() const { return FVerificarValidade; }
  void SetVerificarValidade(bool AValue) { FVerificarValidade = AValue; }

 protected:
  TConfiguracoes &fpConfiguracoes;

 private:
  std::string FDadosPFX;
  // This is the masked form. Code inside the class must also go through Senha() and SetSenha(),
  // because clear text written here would be unmasked on reading and come back altered.
  std::string FSenha;
  std::string FK;
  std::string FNumeroSerie;
  std::string FArquivoPFX;
  std::string FURLPFX;
  bool FVerificarValidade = true;
};

// The values run from 0 for opNenhum to 5 for opIE. Inserting one in the middle would renumber
// those after it, and a new value also needs its text in TagOrdenacaoPathParaTexto.
enum class TTagOrdenacaoPath : uint8_t { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

// "(nenhum)", "CNPJ", "Modelo", "Data", "Literal"; "IE" for the last.
std::string TagOrdenacaoPathParaTexto(TTagOrdenacaoPath v);

struct TOrdenacaoPathItem {
  TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
};

// An ordered list of path parts, kept in the order they were added. It accepts duplicates and
// opNenhum entries without complaint.
class TOrdenacaoPath {
 public:
  // Appends an opNenhum entry and returns it to be filled in, as in Add().Item =
  // TTagOrdenacaoPath::opCNPJ. Use the reference at once: the next Add() may move the entries and
  // leave it dangling.
  TOrdenacaoPathItem &Add() { return FItems.emplace_back(); }
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Valid indexes run from 0 to Count() - 1. Others throw std::out_of_range, negative ones
  // included, since -1 converts to a huge unsigned index.
  TOrdenacaoPathItem &Items(int i) { return FItems.at(i); }
  const TOrdenacaoPathItem &Items(int i) const { return FItems.at(i); }

 private:
  std::vector<TOrdenacaoPathItem> FItems;
};

struct TDownloadConf {
  std::string PathDownload;
  bool SepararPorNome = false;
};

// The path accessors just give settings, while GetPath also creates folders, so calling it changes
// the disk even if no file is written afterwards.
class TArquivosConf {
 public:
  explicit TArquivosConf(TConfiguracoes &AOwner);
  virtual ~TArquivosConf() = default;
  TArquivosConf(const TArquivosConf &) = delete;
  TArquivosConf &operator=(const TArquivosConf &) = delete;

  virtual void Assign(const TArquivosConf &DeArquivosConf);
  virtual void GravarIni(IniFile &AIni) const;
  virtual void LerIni(const IniFile &AIni);
  // The folder for a document's files, created with its parents; ends in a path delimiter.
  virtual std::string GetPath(const std::string &APath, const std::string &ALiteral, const std::string &CNPJ,
                              const std::string &IE, const DfeDateTime &Data, const std::string &ModeloDescr = "");
  // Not virtual, unlike GetPath. A derived class that redeclares it is bypassed when the call goes
  // through a TArquivosConf reference, such as the one TConfiguracoes::Arquivos() returns.
  std::string GetPathDownload(const std::string &xNome, const std::string &CNPJ, const std::string &IE,
                              const DfeDateTime &Data);
  std::string GetPathDownloadEvento(TpcnTpEvento tipoEvento, const std::string &xNome, const std::string &CNPJ,
                                    const std::string &IE, const DfeDateTime &Data);

  // Default: the program's folder + "Docs", with a trailing delimiter.
  std::string PathSalvar() const;
  // Stored as given: no trailing delimiter is added and the folder is not checked here.
  void SetPathSalvar(const std::string &AValue) { FPathSalvar = AValue; }
  // Default: the program's folder + "Schemas", with a trailing delimiter.
  std::string PathSchemas() const;
  void SetPathSchemas(const std::string &AValue) { FPathSchemas = AValue; }
  // Default: the program's folder + WebServices.ResourceName + ".ini".
  std::string IniServicos() const;
  void SetIniServicos(const std::string &AValue) { FIniServicos = AValue; }
  bool Salvar() const { return FSalvar; }
  void SetSalvar(bool AValue) { FSalvar = AValue; }
  bool AdicionarLiteral() const { return FAdicionarLiteral; }
  void SetAdicionarLiteral(bool AValue) { FAdicionarLiteral = AValue; }
  bool SepararPorCNPJ() const { return FSepararPorCNPJ; }
  void SetSepararPorCNPJ(bool AValue) { FSepararPorCNPJ = AValue; }
  bool SepararPorIE() const { return FSepararPorIE; }
  void SetSepararPorIE(bool AValue) { FSepararPorIE = AValue; }
  bool SepararPorModelo() const { return FSepararPorModelo; }
  void SetSepararPorModelo(bool AValue) { FSepararPorModelo = AValue; }
  TOrdenacaoPath &OrdenacaoPath() { return FOrdenacaoPath; }
  const TOrdenacaoPath &OrdenacaoPath() const { return FOrdenacaoPath; }
  bool SepararPorAno() const { return FSepararPorAno; }
  void SetSepararPorAno(bool AValue) { FSepararPorAno = AValue; }
  bool SepararPorMes() const { return FSepararPorMes; }
  void SetSepararPorMes(bool AValue);
  bool SepararPorDia() const { return FSepararPorDia; }
  void SetSepararPorDia(bool AValue);
  TDownloadConf &DownloadDFe() { return FDownloadDFe; }
  const TDownloadConf &DownloadDFe() const { return FDownloadDFe; }

 protected:
  TConfiguracoes &fpConfiguracoes;

 private:
  // The three paths are mutable so that their const accessors can store a default on reading.
  // Reading through a const reference may therefore write, and threads sharing a node need their
  // own locking.
  mutable std::string FPathSalvar;
  mutable std::string FPathSchemas;
  mutable std::string FIniServicos;
  bool FSalvar = true;
  // All the split flags start off and FOrdenacaoPath starts empty, so subfolders are opt-in.
  bool FAdicionarLiteral = false;
  bool FSepararPorCNPJ = false;
  bool FSepararPorIE = false;
  bool FSepararPorModelo = false;
  TOrdenacaoPath FOrdenacaoPath;
  bool FSepararPorAno = false;
  bool FSepararPorMes = false;
  bool FSepararPorDia = false;
  TDownloadConf FDownloadDFe;
};

class TRespTecConf {
 public:
  explicit TRespTecConf(TConfiguracoes &AOwner);
  virtual ~TRespTecConf() = default;
  TRespTecConf(const TRespTecConf &) = delete;
  TRespTecConf &operator=(const TRespTecConf &) = delete;

  virtual void Assign(const TRespTecConf &DeRespTecConf);
  virtual void GravarIni(IniFile &AIni) const;
  virtual void LerIni(const IniFile &AIni);

  int IdCSRT() const { return FIdCSRT; }
  // The identifier and the CSRT text are set by separate calls with no cross-check, so change both
  // together.
  void SetIdCSRT(int AValue) { FIdCSRT = AValue; }
  const std::string &CSRT() const { return FCSRT; }
  void SetCSRT(const std::string &AValue) { FCSRT = AValue; }

 protected:
  TConfiguracoes &fpConfiguracoes;

 private:
  int FIdCSRT = 0;
  std::string FCSRT;
};

// The nodes are made by virtual factories on first use, so a derived tree's own nodes are the ones made.
class TConfiguracoes {
 public:
  // With its default argument this also serves as the default constructor, giving a tree without a
  // component. Owner() is then null and SSL() gives none, so callers must test both.
  explicit TConfiguracoes(TVUDiDFe *AOwner = nullptr);
  TConfiguracoes(TVUDiDFe *AOwner, const std::string &aSessaoIni);  // CreateNomearSessao
  virtual ~TConfiguracoes();
  TConfiguracoes(const TConfiguracoes &) = delete;
  TConfiguracoes &operator=(const TConfiguracoes &) = delete;

  virtual void Assign(const TConfiguracoes &DeConfiguracoes);
  // Nodes in the order Geral, WebServices, Certificados, Arquivos, RespTec.
  virtual void GravarIni(IniFile &AIni) const;
  virtual void LerIni(const IniFile &AIni);
  // The file's lines become WebServices.Params; a missing file raises.
  void LerParams(const std::string &NomeArqParams);

  // Go through the accessors even inside the class, since the node pointers are null until
  // Preparar() has run. A const tree still hands out modifiable nodes, so const does not protect
  // the settings.
  TGeralConf &Geral() const { Preparar(); return *FPGeral; }
  TWebServicesConf &WebServices() const { Preparar(); return *FPWebServices; }
  TCertificadosConf &Certificados() const { Preparar(); return *FPCertificados; }
  TArquivosConf &Arquivos() const { Preparar(); return *FPArquivos; }
  TRespTecConf &RespTec() const { Preparar(); return *FPRespTec; }
  // There is no public setter: the section name is chosen at construction, or by a derived class
  // through FPSessaoIni.
  const std::string &SessaoIni() const { return FPSessaoIni; }
  const std::string &ChaveCryptINI() const { return FChaveCryptINI; }
  void SetChaveCryptINI(const std::string &AValue) { FChaveCryptINI = AValue; }

  TVUDiDFe *Owner() const { return FOwner; }
  // The owner's facade, or none for a tree without a component.
  TDFeSSL *SSL() const;

 protected:
  // A derived tree overrides a factory to return its own node type, built on *this. It must not
  // return null, because the accessors dereference the pointer unchecked. The nodes' virtual
  // destructors let the base pointer delete a derived node properly.
  virtual std::unique_ptr<TGeralConf> CriarGeralConf();
  virtual std::unique_ptr<TWebServicesConf> CriarWebServicesConf();
  virtual std::unique_ptr<TCertificadosConf> CriarCertificadosConf();
  virtual std::unique_ptr<TArquivosConf> CriarArquivosConf();
  virtual std::unique_ptr<TRespTecConf> CriarRespTecConf();

  std::string FPSessaoIni;

 private:
  // Creation waits for first use because a virtual call made in this class's constructor would
  // reach the base factories, not the derived ones. The method is const so that const accessors
  // can call it, yet it fills the mutable pointers. Touch one accessor before sharing a tree
  // between threads, so that the first access does not race.
  void Preparar() const;

  // A raw pointer that may be null. The component must outlive any use of the tree that goes
  // through it.
  TVUDiDFe *FOwner;
  // Unless reset earlier, members are destroyed in reverse order of declaration: RespTec first,
  // Geral last. A node's destructor must therefore not reach for a sibling declared after it.
  mutable std::unique_ptr<TGeralConf> FPGeral;
  mutable std::unique_ptr<TWebServicesConf> FPWebServices;
  mutable std::unique_ptr<TCertificadosConf> FPCertificados;
  mutable std::unique_ptr<TArquivosConf> FPArquivos;
  std::string FChaveCryptINI;
  mutable std::unique_ptr<TRespTecConf> FPRespTec;
};
