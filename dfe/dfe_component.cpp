// The base fiscal-document component: its tree and facade, log and exception routine, file writer, schema lookup and services table.
#include "dfe/dfe_component.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dfe/configuracoes.h"
#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/integrador.h"
#include "dfe/web_service.h"
#include "platform/database_files.h"
#include "platform/ini_file.h"
#include "platform/mail.h"
#include "platform/text_format.h"

namespace {

// The plain-text alternative of a message: tags dropped, lines kept.
std::vector<std::string> SemTagsHTML(const std::vector<std::string> &linhas) {
  std::vector<std::string> out;
  // Declared outside the loop so that a tag opened on one line and closed on another is dropped
  // whole.
  bool dentro = false;
  for (const auto &l : linhas) {
    std::string t;
    for (char c : l) {
      if (c == '<') dentro = true;
      else if (c == '>' && dentro) dentro = false;
      else if (!dentro) t += c;
    }
    // A line made only of tags still yields an empty line, so the line count does not change.
    out.push_back(t);
  }
  return out;
}

std::string Maiusculas(const std::string &s) { return MaiusculasAsciiDFe(s); }

// Always two decimals, so 4 becomes "4.00"; schema file names and service keys are matched against
// this form.
std::string FormatarVersao(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Versions are compared at the two decimals the table writes them with.
long Centesimos(double v) { return std::lround(v * 100.0); }

std::string Juntar(const std::vector<std::string> &linhas) {
  std::string t;
  for (const auto &l : linhas) {
    t += l;
    t += '\n';
  }
  return t;
}

bool TerminaCom(const std::string &s, const std::string &fim) {
  // The length is compared first, because the subtraction is unsigned and would wrap for a text
  // shorter than the ending.
  return s.size() >= fim.size() && IguaisSemCaixaDFe(std::string_view(s).substr(s.size() - fim.size()), fim);
}

}  // namespace

// The configuration tree is not built here; Preparar does that on first access.
TVUDiDFe::TVUDiDFe() : FSSL(std::make_unique<TDFeSSL>()), FPIniParams(std::make_unique<IniFile>()) {}

// The mail and integrator components hold callbacks that capture this object, so they must be
// withdrawn before it goes away.
TVUDiDFe::~TVUDiDFe() {
  if (FMAIL) FMAIL->RemoverAvisoDeRemocao(this);
  if (FIntegrador) FIntegrador->RemoverAvisoDeRemocao(this);
}

// Builds the configuration tree once and copies its values into the facade. The flag stops
// recursion when building the tree comes back here. During that time SSL() already works, but
// Configuracoes() has no tree to return, so CriarConfiguracoes must not call it.
void TVUDiDFe::Preparar() {
  if (FPConfiguracoes || FCriandoConfiguracoes) return;
  FCriandoConfiguracoes = true;
  try {
    FPConfiguracoes = CriarConfiguracoes();
  } catch (...) {
    // Without this reset, one failed creation would make every later call return early with no
    // tree.
    FCriandoConfiguracoes = false;
    throw;
  }
  FCriandoConfiguracoes = false;

  // The facade starts from the tree's values, certificate source last so that its own exclusions see them in order.
  TConfiguracoes &c = *FPConfiguracoes;
  TDFeSSL &ssl = *FSSL;
  ssl.SetURLPFX(c.Certificados().URLPFX());
  ssl.SetArquivoPFX(c.Certificados().ArquivoPFX());
  ssl.SetDadosPFX(c.Certificados().DadosPFX());
  ssl.SetNameSpaceURI(GetNameSpaceURI());
  ssl.SetNumeroSerie(c.Certificados().NumeroSerie());
  ssl.SetSenha(c.Certificados().Senha());
  ssl.SetProxyHost(c.WebServices().ProxyHost());
  ssl.SetProxyPass(c.WebServices().ProxyPass());
  ssl.SetProxyPort(c.WebServices().ProxyPort());
  ssl.SetProxyUser(c.WebServices().ProxyUser());
  ssl.SetTimeOut(c.WebServices().TimeOut());
  ssl.SetTimeOutPorThread(c.WebServices().TimeOutPorThread());
  ssl.SetSSLType(c.WebServices().SSLType());
  ssl.SetCABundle(c.WebServices().CABundle());
  ssl.SetSSLCryptLib(c.Geral().SSLCryptLib());
  ssl.SetSSLHttpLib(c.Geral().SSLHttpLib());
  ssl.SetSSLXmlSignLib(c.Geral().SSLXmlSignLib());
}

TConfiguracoes &TVUDiDFe::Configuracoes() {
  Preparar();
  return *FPConfiguracoes;
}

// Goes through Preparar so that callers do not see the facade before the configured values are in
// it.
TDFeSSL &TVUDiDFe::SSL() {
  Preparar();
  return *FSSL;
}

std::unique_ptr<TConfiguracoes> TVUDiDFe::CriarConfiguracoes() { return std::make_unique<TConfiguracoes>(this); }

std::string TVUDiDFe::NomeSchemaDoServico(const std::string &) { return ""; }
std::string TVUDiDFe::GetNomeModeloDFe() { return ""; }
std::string TVUDiDFe::GetNameSpaceURI() { return ""; }

void TVUDiDFe::SetIntegrador(TVUDiIntegrador *AValue) {
  // Setting the same object again must leave its registration alone.
  if (AValue == FIntegrador) return;
  if (FIntegrador) FIntegrador->RemoverAvisoDeRemocao(this);
  FIntegrador = AValue;
  // The integrator is not owned. If it is destroyed first, the callback clears the pointer, so
  // later tests for null stay valid.
  if (FIntegrador) FIntegrador->AdicionarAvisoDeRemocao(this, [this] { FIntegrador = nullptr; });
}

// Follows the same protocol as SetIntegrador: withdraw from the old object, store the new one,
// then register with it.
void TVUDiDFe::SetMAIL(TVUDiMail *AValue) {
  if (AValue == FMAIL) return;
  if (FMAIL) FMAIL->RemoverAvisoDeRemocao(this);
  FMAIL = AValue;
  if (FMAIL) FMAIL->AdicionarAvisoDeRemocao(this, [this] { FMAIL = nullptr; });
}

void TVUDiDFe::EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                           const std::vector<std::string> &sMensagem, const std::vector<std::string> &sCC,
                           const std::vector<std::string> &Anexos, std::istream *StreamNFe, const std::string &NomeArq,
                           const std::vector<std::string> &sReplyTo, const std::vector<std::string> &sBCC) {
  if (!FMAIL) throw EVUDiDFeException("Componente VUDiMail não associado");
  TVUDiMail &mail = *FMAIL;
  // The mail component is shared and may hold the previous message, so it is emptied before
  // anything is added.
  mail.Clear();
  mail.AddAddress(sPara);
  mail.Subject = sAssunto;
  // With no text, neither the body nor its plain alternative is assigned.
  if (!sMensagem.empty()) {
    mail.Body = sMensagem;
    mail.AltBody = SemTagsHTML(sMensagem);
  }
  mail.ClearAttachments();
  // The document stream is attached ahead of the files, under the name in NomeArq; empty file
  // names in Anexos are skipped.
  if (StreamNFe) mail.AddAttachment(*StreamNFe, NomeArq);
  for (const auto &a : Anexos)
    if (!a.empty()) mail.AddAttachment(a);
  for (const auto &e : sCC) mail.AddCC(e);
  for (const auto &e : sBCC) mail.AddBCC(e);
  for (const auto &e : sReplyTo) mail.AddReplyTo(e);
  mail.Send();
}

// ---- log and exceptions ----

void TVUDiDFe::FazerLog(const std::string &Msg, bool &Tratado) {
  // Reset first, so an error counts as handled only if the handler says so during this call. With
  // no handler, or an empty message, it stays false.
  Tratado = false;
  if (!Msg.empty() && FOnGerarLog) FOnGerarLog(Msg, Tratado);
}

// Logs an error and throws it unless the log handler marks it as handled. It can therefore return
// normally, and the caller must have a path for that case, as Gravar does with its false.
void TVUDiDFe::GerarException(const std::string &Msg, const std::exception *E) {
  std::string texto = Msg;
  // With both parts present they go on two lines: "Erro ao salvar." followed by the text of E. The
  // "ERRO: " prefix goes to the log only, not into the exception.
  if (E) texto = Msg.empty() ? std::string(E->what()) : Msg + "\r\n" + E->what();
  bool tratado = false;
  FazerLog("ERRO: " + texto, tratado);
  if (!tratado) throw EVUDiDFeException(texto);
}

// ---- files ----

bool TVUDiDFe::Gravar(const std::string &NomeArquivo, const std::string &ConteudoXML, const std::string &aPath,
                      bool ConteudoEhUTF8) {
  try {
    std::filesystem::path nome(NomeArquivo);
    std::string arquivo = nome.filename().string();
    if (TrimDFe(arquivo).empty()) throw EVUDiDFeException("Nome de arquivo não informado");

    // The folder comes from the file name if it has one, then from aPath, then from the configured
    // PathSalvar. "a/b.xml" is saved in "a" whatever aPath says.
    std::string pasta = nome.parent_path().string();
    if (pasta.empty()) pasta = aPath;
    if (pasta.empty()) pasta = Configuracoes().Arquivos().PathSalvar();
    pasta = TrimDFe(pasta);

    std::string conteudo = TrocarTextoDFe(ConteudoXML, "<-><->", "");
    // The declaration is added directly only to text passed as UTF-8 that does not declare it yet.
    // Adding it to text that already has one would put two declarations in the file.
    if (!ConteudoEhUTF8 || TDFeSSLXmlSignClass::DeclaraUTF8(conteudo))
      conteudo = ConverterParaUTF8ComDeclaracao(conteudo);
    else
      conteudo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + conteudo;

    std::filesystem::create_directories(pasta);
    std::filesystem::path destino = std::filesystem::path(pasta) / arquivo;
    // Must come before the stream is opened, because opening with trunc would already have emptied
    // the file.
    RefuseDatabaseFile(destino, "XML");
    std::ofstream out(destino, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(destino.string());
    out << conteudo;
    // Closing flushes what is still buffered, so the test after it also catches a write that fails
    // only at the end, such as on a full disk.
    out.close();
    if (!out) throw std::runtime_error(destino.string());
    return true;
  } catch (const EVUDiDFeException &e) {
    // These messages are already worded for the user, so they are logged and rethrown as they are.
    // Other exceptions go through GerarException, which puts "Erro ao salvar." in front.
    bool tratado = false;
    FazerLog(std::string("ERRO: ") + e.what(), tratado);
    if (!tratado) throw;
    return false;
  } catch (const std::exception &e) {
    GerarException("Erro ao salvar.", &e);
    // Reached only when the log handler marked the error as handled; otherwise GerarException has
    // thrown.
    return false;
  }
}

// ---- schema files ----

std::string TVUDiDFe::FormatarVersaoSchema(double AVersao) { return AVersao <= 0 ? "" : FormatarVersao(AVersao); }

// Accepts a comma or a point as the decimal mark, so "4,00" gives 4. Zero means "no version" and
// is returned for empty or malformed text.
double TVUDiDFe::LerVersaoSchema(const std::string &AVersao) {
  std::string t = TrocarTextoDFe(TrimDFe(AVersao), ",", ".");
  if (t.empty()) return 0;
  char *fim = nullptr;
  double v = std::strtod(t.c_str(), &fim);
  // The whole text must be a number; "4.00a" gives 0 and not 4.
  return fim && *fim == '\0' ? v : 0;
}

// Returns what lies between the first separator and the extension. With "_v" as separator,
// "abc_v4.00.xsd" gives "4.00". A name without the separator gives "".
std::string TVUDiDFe::VersaoDoNomeSchema(const std::string &NomeArquivo) {
  auto p = NomeArquivo.find(FPSeparadorVersaoSchema);
  if (p == std::string::npos) return "";
  std::string resto = NomeArquivo.substr(p + FPSeparadorVersaoSchema.size());
  // The position is found in the uppercased copy but used on the original, which relies on the
  // conversion keeping the length.
  auto x = Maiusculas(resto).find(".XSD");
  return x == std::string::npos ? resto : resto.substr(0, x);
}

// Finds the schema file for a version, or else the one with the highest version below it. Versao
// is both input and output: an exact match leaves it as asked, a lower match changes it to the
// version found, and no match sets it to 0 and returns "". An empty name returns at once and
// leaves it untouched.
std::string TVUDiDFe::LocalizarArquivoSchema(const std::string &NomeSchema, double &Versao) {
  if (NomeSchema.empty()) return "";
  std::string pasta = Configuracoes().Arquivos().PathSchemas();
  // The list belongs to one folder, so a change of folder discards it. While the folder stays the
  // same a filled list is not read again, and files added later are not noticed.
  if (pasta != FPathSchemas) {
    FListaDeSchemas.clear();
    FPathSchemas = pasta;
  }
  if (FListaDeSchemas.empty()) {
    std::error_code ec;
    // The error code form keeps a missing or unreadable folder from throwing here; it leaves the
    // list empty and ends in the message below.
    for (std::filesystem::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
      std::string nome = it->path().filename().string();
      if (it->is_regular_file(ec) && TerminaCom(nome, ".xsd")) FListaDeSchemas.push_back(nome);
    }
    if (FListaDeSchemas.empty())
      throw EVUDiDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
    // Directory order is not fixed. Sorting makes the choice repeatable: if two names carry the
    // same version, the first in order is kept.
    std::sort(FListaDeSchemas.begin(), FListaDeSchemas.end());
  }

  // Kept aside because Versao is reset before the search for a lower version.
  double pedida = Versao;
  std::string procurado = Versao != 0 ? NomeSchema + FPSeparadorVersaoSchema + FormatarVersaoSchema(Versao) + ".xsd"
                                      : NomeSchema + ".xsd";
  // The folder and the name are joined as they stand, so PathSchemas has to end with a separator.
  for (const auto &nome : FListaDeSchemas)
    if (IguaisSemCaixaDFe(nome, procurado)) return pasta + nome;

  Versao = 0;
  std::string achado;
  // Without a requested version only the plain name is valid, so there is no search for a lower
  // one.
  if (pedida > 0) {
    std::string prefixo = NomeSchema + FPSeparadorVersaoSchema;
    for (const auto &nome : FListaDeSchemas) {
      if (nome.compare(0, prefixo.size(), prefixo) != 0) continue;
      double v = LerVersaoSchema(VersaoDoNomeSchema(nome));
      // With files for 3.10 and 4.00, a request for 3.50 picks 3.10 and one for 5.00 picks 4.00.
      // The upper limit is compared in hundredths so that rounding of the double does not exclude
      // an equal version.
      if (v > 0 && v > Versao && Centesimos(v) <= Centesimos(pedida)) {
        Versao = v;
        achado = nome;
      }
    }
  }
  return achado.empty() ? "" : pasta + achado;
}

// ---- services table ----

void TVUDiDFe::CarregarParametrosServicos(bool SomenteSeNaoCarregado) {
  // The lookups pass true, so the table is parsed once. With false it is parsed again from the
  // lines held in the configuration, which are loaded only if there are none.
  if (SomenteSeNaoCarregado && FPIniParamsCarregado) return;
  TWebServicesConf &ws = Configuracoes().WebServices();
  if (ws.Params().empty()) ws.LerParams();
  FPIniParams->SetText(Juntar(ws.Params()));
  // Set last, so a failure while loading leaves the table to be loaded on the next call.
  FPIniParamsCarregado = true;
}

// Reads one service key from one section, choosing the version as LocalizarArquivoSchema does: the
// exact one, or else the highest below it. Versao returns the version found, or 0 when no
// versioned key fits. An empty or unknown section leaves Versao as it was and URL empty.
void TVUDiDFe::LerServicoChaveDeParams(const std::string &NomeSessao, const std::string &NomeServico, double &Versao,
                                       std::string &URL) {
  URL.clear();
  double pedida = Versao;
  CarregarParametrosServicos(true);
  if (NomeSessao.empty() || !FPIniParams->SectionExists(NomeSessao)) return;

  std::string prefixo = Maiusculas(NomeServico + "_");
  std::string chaveExata = prefixo + FormatarVersao(pedida);
  std::string chave = chaveExata;
  // A key that is present but has no value counts as missing, so the search for a lower version
  // still runs.
  double achada = FPIniParams->ReadString(NomeSessao, chaveExata, "").empty() ? 0 : pedida;

  if (achada == 0) {
    for (const auto &k : FPIniParams->ReadSection(NomeSessao)) {
      std::string K = Maiusculas(k);
      // The prefix includes the underscore, so a service whose name merely begins with the same
      // letters is not picked up.
      if (K.compare(0, prefixo.size(), prefixo) != 0) continue;
      double v = LerVersaoSchema(K.substr(prefixo.size()));
      // With keys for 3.10 and 4.00, a request for 3.50 keeps 3.10.
      if (v > 0 && v > achada && Centesimos(v) <= Centesimos(pedida)) {
        achada = v;
        chave = k;
      }
    }
  }

  Versao = achada;
  // Without a suitable version the key with the bare service name is tried, so an entry without a
  // version serves every request.
  URL = achada > 0 ? FPIniParams->ReadString(NomeSessao, chave, "") : FPIniParams->ReadString(NomeSessao, NomeServico, "");
}

void TVUDiDFe::LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF, TpcnTipoAmbiente TipoAmbiente,
                                  const std::string &NomeServico, double &Versao, std::string &URL) {
  // For callers that need only the address; the other two results are discarded.
  std::string servico, soapAction;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

// Finds the address, service and SOAP action of a service, following the "Usar" key from section
// to section until one has an address. Versao goes in as the version asked for and comes out as
// the version to use. Failure to find an address is always an exception, never an empty URL.
void TVUDiDFe::LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF, TpcnTipoAmbiente TipoAmbiente,
                                  const std::string &NomeServico, double &Versao, std::string &URL,
                                  std::string &Servico, std::string &SoapAction) {
  if (ModeloDFe.empty()) throw EVUDiDFeException("ModeloDFe não pode ser vazio");
  if (UF.empty()) throw EVUDiDFeException("UF não pode ser vazia");

  // Model "NFe" and state "SP" in production give the section "NFe_SP_P"; any environment other
  // than production ends in "H".
  std::string secao = ModeloDFe + "_" + UF + "_" + (TipoAmbiente == TpcnTipoAmbiente::taProducao ? "P" : "H");
  std::string recurso = Configuracoes().WebServices().ResourceName();
  double versaoTrab = Versao;
  // Visited sections are compared whole: a name contained in another is not a loop.
  std::vector<std::string> visitadas;

  // The address is looked up first because it settles versaoTrab, which the other two lookups
  // start from. They work on the copy v, so their own results do not alter the version of the
  // address. When the section has no "WSDL" or "SoapAction" key, the section name is empty and the
  // matching output stays empty.
  auto buscar = [&]() {
    LerServicoChaveDeParams(secao, NomeServico, versaoTrab, URL);
    double v = versaoTrab;
    LerServicoChaveDeParams(FPIniParams->ReadString(secao, "WSDL", ""), NomeServico, v, Servico);
    v = versaoTrab;
    LerServicoChaveDeParams(FPIniParams->ReadString(secao, "SoapAction", ""), NomeServico, v, SoapAction);
  };

  buscar();
  while (URL.empty()) {
    // Each redirect must lead to a section not seen before, ignoring case, which is what
    // guarantees that the loop ends.
    if (!secao.empty() && std::any_of(visitadas.begin(), visitadas.end(),
                                      [&](const std::string &s) { return IguaisSemCaixaDFe(s, secao); }))
      throw EVUDiDFeException("Redirecionamento circular detectado: Sessão \"" + secao + "\" no arquivo \"" + recurso +
                              "\"");
    if (!FPIniParams->SectionExists(secao))
      throw EVUDiDFeException("Sessão \"" + secao + "\", não encontrada no arquivo \"" + recurso + "\"");
    // Names the section to continue in. A section with neither an address nor this key ends the
    // search with an error.
    std::string usar = FPIniParams->ReadString(secao, "Usar", "");
    if (usar.empty())
      throw EVUDiDFeException("URL para o serviço \"" + NomeServico + "\" não encontrada na sessão \"" + secao +
                              "\" no arquivo \"" + recurso + "\"");
    visitadas.push_back(secao);
    secao = usar;
    // The failed lookup may have set the version to 0, so each section starts again from the
    // version originally asked for.
    versaoTrab = Versao;
    buscar();
  }

  std::string schema = NomeSchemaDoServico(NomeServico);
  if (!schema.empty()) {
    // The schema is searched with the version asked for, not the one of the address. If a file is
    // found, its version replaces that of the address: for a request of 4.00 with an address under
    // 3.10 and a schema 4.00, the result is 4.00.
    double v = Versao;
    LocalizarArquivoSchema(schema, v);
    if (v > 0) versaoTrab = v;
  }
  // When neither the address nor the schema yields a version, the caller's value stays as it was.
  if (versaoTrab > 0) Versao = versaoTrab;
}

// Runs the complete lookup, so it throws when the service has no address, even though only the
// version is wanted.
double TVUDiDFe::LerVersaoDeParams(const std::string &ModeloDFe, const std::string &UF, TpcnTipoAmbiente TipoAmbiente,
                                   const std::string &NomeServico, double VersaoBase) {
  double versao = VersaoBase;
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, versao, url);
  return versao;
}

// The address may belong to a version lower than VersaoBase, and this form does not tell; use
// LerServicoDeParams when both matter.
std::string TVUDiDFe::LerURLDeParams(const std::string &ModeloDFe, const std::string &UF, TpcnTipoAmbiente TipoAmbiente,
                                     const std::string &NomeServico, double VersaoBase) {
  double versao = VersaoBase;
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, versao, url);
  return url;
}

// ---- SOAP calls ----

void TVUDiDFe::PreencherAmbienteWebService(TDFeWebServiceAmbiente &a) {
  TConfiguracoes &c = Configuracoes();
  // A borrowed pointer, like the integrator below, so this component must outlive the environment
  // being filled.
  a.SSL = &SSL();
  a.NameSpaceURI = GetNameSpaceURI();
  a.UFCodigo = std::to_string(c.WebServices().UFCodigo());
  a.GeralSalvar = c.Geral().Salvar();
  a.WebServicesSalvar = c.WebServices().Salvar();
  a.Visualizar = c.WebServices().Visualizar();
  a.VerificarValidade = c.Certificados().VerificarValidade();
  a.PathSalvar = c.Arquivos().PathSalvar();
  // Goes through FazerLog, so the log handler is looked up at each message and one assigned later
  // still takes effect. The transmit handlers below are taken as they are at this moment.
  a.OnGerarLog = [this](const std::string &Msg, bool &Tratado) { FazerLog(Msg, Tratado); };
  a.OnTransmit = FOnTransmit;
  a.OnTransmitError = FOnTransmitError;
  a.Integrador = FIntegrador;
}
