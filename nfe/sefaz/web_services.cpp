// The NF-e service base (address lookup, header rule, status, saved files of processed documents) and the holder.
#include "nfe/sefaz/web_services.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "dfe/conversion.h"
#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "dfe/integrador.h"
#include "dfe/ssl.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"

// Supplies the steps the NF-e services share around one call, and the holder that builds those
// services and runs voiding and batch sending. DefinirURL or BuscarServico fills the address,
// namespace, action and version from the services table. ComporServicoEAction completes the
// namespace and action afterwards, so it has to follow the lookup. VerificarServico saves the SSL
// type and header element, and EncerrarChamada puts them back when the call ends. The holder's
// services share one FAmbiente and keep their fields between calls, which is why lookups and sends
// clear old values first.
TNFeWebService::TNFeWebService(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente)
    : TDFeWebService(AAmbiente), FPVUDiNFe(AOwner) {}

TConfiguracoesNFe &TNFeWebService::Conf() const { return FPVUDiNFe.Configuracoes(); }

void TNFeWebService::Clear() {
  TDFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stIdle;
  FPVUDiNFe.SSL().SetUseCertificateHTTP(true);
}

bool TNFeWebService::Executar() {
  // Filled on each call rather than once at construction, so a setting changed between two calls
  // reaches the second.
  FPVUDiNFe.PreencherAmbienteWebService(FPDFeOwner);
  return TDFeWebService::Executar();
}

void TNFeWebService::VerificarServico() {
  TDFeWebService::VerificarServico();
  // The SSL object belongs to the component, not to this service, so its type is kept here for
  // EncerrarChamada to restore.
  FSSLTypeSalvo = FPVUDiNFe.SSL().SSLType();
  // The copy has to be taken before the next line, which empties the header element for version
  // 4.00.
  FHeaderSalvo = FPHeaderElement;
  if (Conf().Geral().VersaoDF() == TpcnVersaoDF::ve400) FPHeaderElement.clear();
  FPVUDiNFe.SetStatus(FPStatus);
}

void TNFeWebService::EncerrarChamada() {
  // Relies on VerificarServico having run: without it the saved type is still the field's initial
  // TLS 1.2.
  FPVUDiNFe.SSL().SetSSLType(FSSLTypeSalvo);
  if (!FHeaderSalvo.empty()) FPHeaderElement = FHeaderSalvo;
  FPVUDiNFe.SetStatus(TStatusVUDiNFe::stIdle);
}

void TNFeWebService::DefinirURL() {
  double versao = VersaoDFParaNumero(Conf().Geral().VersaoDF());
  FPURL.clear();
  FPVUDiNFe.LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
  FPVersaoServico = FormatarDecimais(versao, 2, '.');
}

void TNFeWebService::BuscarServico(TpcnModeloDF Modelo, int cUF, TpcnTipoAmbiente Ambiente, double Versao) {
  std::string uf;
  // In the two SVC contingency forms the table is read under the contingency authoriser and cUF is
  // ignored; otherwise code 35, for example, is looked up as SP.
  switch (Conf().Geral().FormaEmissao()) {
    case TpcnTipoEmissao::teSVCAN: uf = "SVC-AN"; break;
    case TpcnTipoEmissao::teSVCRS: uf = "SVC-RS"; break;
    default: uf = CodigoIBGEParaSiglaUF(cUF); break;
  }
  // ComporServicoEAction fills only empty values in 4.00, so a namespace or action left from an
  // earlier lookup would survive if it were not cleared here.
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  FPVUDiNFe.LerServicoDeParams(ModeloDFParaSigla(Modelo), uf, Ambiente, LayOutParaServico(FPLayout), Versao, FPURL,
                               FPServico, FPSoapAction);
  FPVersaoServico = FormatarDecimais(Versao, 2, '.');
}

std::string TNFeWebService::GerarVersaoDadosSoap() {
  // A version already set by the lookup wins; the table's version is read only when there is none,
  // and then stays in the field.
  if (FPVersaoServico.empty()) FPVersaoServico = FPVUDiNFe.LerVersaoDeParams(FPLayout);
  return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

// Takes the model from the access key itself; an empty key or an unrecognised model falls back to
// the configured one.
TpcnModeloDF TNFeWebService::ModeloDoDocumento(const std::string &AChave) const {
  const std::string chave = TrimDFe(AChave);
  if (!chave.empty()) {
    bool ok = false;
    const TpcnModeloDF m = TextoParaModeloDF(ok, ModeloDaChave(chave));
    if (ok) return m;
  }
  return Conf().Geral().ModeloDF();
}

void TNFeWebService::ComporServicoEAction(bool Versao400, const std::string &Servico400, const std::string &Acao400,
                                          const std::string &ServicoAntigo, const std::string &AcaoAntiga) {
  if (Versao400) {
    if (FPServico.empty()) FPServico = NameSpaceWsdl() + Servico400;
    // Built on FPServico, so the namespace must be settled first; a namespace that came from the
    // table also becomes the start of the action.
    if (FPSoapAction.empty()) FPSoapAction = FPServico + Acao400;
  } else {
    FPServico = NameSpaceWsdl() + ServicoAntigo;
    FPSoapAction = FPServico + AcaoAntiga;
  }
}

// Searches a lowercase copy but cuts the result from the original text; lowering only ASCII
// letters keeps the positions equal in both. Names are tried in the order given, so an earlier
// name wins even if a later one appears sooner in the text.
std::string TNFeWebService::SepararDados(const std::string &Texto, std::initializer_list<const char *> Nomes) {
  const std::string baixo = MinusculasAsciiDFe(Texto);
  auto ehFimDeNome = [](char c) { return c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/'; };
  for (const char *n : Nomes) {
    const std::string nome = MinusculasAsciiDFe(n);
    // With "Body" and "<soap:Body>x</soap:Body>", p is 6, the start tag closes at 10, the end name
    // is found at 19 and r walks back to 14, so one character is cut from position 11: "x".
    for (size_t p = baixo.find(nome); p != std::string::npos; p = baixo.find(nome, p + 1)) {
      // The start tag: "<" or "<prefix:" right before the name.
      size_t q = p;
      if (q == 0) continue;
      if (baixo[q - 1] == ':') {
        // Walks back over the prefix to its "<"; meeting a space or ">" first means the colon was
        // in text or an attribute, not in a tag name.
        size_t r = q - 1;
        while (r > 0 && baixo[r - 1] != '<' && baixo[r - 1] != ' ' && baixo[r - 1] != '>') --r;
        if (r == 0 || baixo[r - 1] != '<') continue;
      } else if (baixo[q - 1] != '<') {
        continue;
      }
      const size_t depois = p + nome.size();
      // The name must end here, so a longer element name that merely starts with it is not taken.
      if (depois >= baixo.size() || !ehFimDeNome(baixo[depois])) continue;
      const size_t abre = baixo.find('>', depois);
      if (abre == std::string::npos) continue;
      // A self-closing element counts as found and empty: the remaining names are not tried.
      if (baixo[abre - 1] == '/') return "";
      // The end tag: "</name>" or "</prefix:name>".
      size_t fim = abre;
      while ((fim = baixo.find(nome + ">", fim + 1)) != std::string::npos) {
        size_t r = fim;
        if (baixo[r - 1] == ':') {
          --r;
          while (r > 0 && baixo[r - 1] != '/' && baixo[r - 1] != '<') --r;
        }
        if (r >= 2 && baixo[r - 1] == '/' && baixo[r - 2] == '<') {
          return TrimDFe(Texto.substr(abre + 1, r - 2 - abre - 1));
        }
      }
    }
  }
  return "";
}

std::string TNFeWebService::MontarNFeProc(const std::string &XMLAssinado, const std::string &XMLProt,
                                          const std::string &Versao) {
  TProcNFe proc;
  std::string nfe = XMLAssinado;
  // The signed XML is embedded inside another document, where an XML declaration is not allowed,
  // so it is cut off.
  if (nfe.rfind("<?", 0) == 0) {
    const auto e = nfe.find("?>");
    if (e != std::string::npos) nfe.erase(0, e + 2);
  }
  proc.XML_NFe = nfe;
  proc.XML_prot = XMLProt;
  proc.Versao = Versao;
  proc.Gerador.Opcoes.FormatoAlerta = Conf().Geral().FormatoAlerta();
  proc.Gerador.Opcoes.RetirarAcentos = Conf().Geral().RetirarAcentos();
  proc.Gerador.Opcoes.RetirarEspacos = Conf().Geral().RetirarEspacos();
  proc.Gerador.Opcoes.IdentarXML = Conf().Geral().IdentarXML();
  proc.GerarXML();
  return proc.Gerador.ArquivoFormatoXML;
}

void TNFeWebService::SalvarNFeProcessada(NotaFiscal &Nota) {
  TConfiguracoesNFe &c = Conf();
  if (!c.Arquivos().Salvar() || (c.Arquivos().SalvarApenasNFeProcessadas() && !Nota.Processada())) return;
  std::string escrito;
  std::error_code ec;
  // The overload with an error code makes a failed check count as "no file" instead of throwing.
  if (!Nota.NomeArq().empty() && std::filesystem::exists(Nota.NomeArq(), ec)) {
    FPVUDiNFe.Gravar(Nota.NomeArq(), Nota.XMLOriginal());
    escrito = Nota.NomeArq();
  }
  // Avoids writing the same file twice: if the existing file already had the computed name, it was
  // just rewritten; if the names differ, the document is saved under the computed one as well.
  if (Nota.CalcularNomeArquivoCompleto() != escrito) Nota.GravarXML();
}

// ---- TWebServices ----

TWebServices::TWebServices(ZIZUzIVe &AOwner) : FVUDiNFe(AOwner) {
  // The services take references to FAmbiente and to the owner's document and event lists, so the
  // owner must have those lists ready before it builds this holder.
  FStatusServico = std::make_unique<TNFeStatusServico>(AOwner, FAmbiente);
  FEnviar = std::make_unique<TNFeRecepcao>(AOwner, FAmbiente, AOwner.NotasFiscais());
  FRetorno = std::make_unique<TNFeRetRecepcao>(AOwner, FAmbiente, AOwner.NotasFiscais());
  FRecibo = std::make_unique<TNFeRecibo>(AOwner, FAmbiente, AOwner.NotasFiscais());
  FConsulta = std::make_unique<TNFeConsulta>(AOwner, FAmbiente, AOwner.NotasFiscais());
  FEnvEvento = std::make_unique<TNFeEnvEvento>(AOwner, FAmbiente, AOwner.EventoNFe());
  FInutilizacao = std::make_unique<TNFeInutilizacao>(AOwner, FAmbiente);
  FConsultaCadastro = std::make_unique<TNFeConsultaCadastro>(AOwner, FAmbiente);
  FAdministrarCSCNFCe = std::make_unique<TAdministrarCSCNFCe>(AOwner, FAmbiente);
  FEnvioWebService = std::make_unique<TNFeEnvioWebService>(AOwner, FAmbiente);
  FDistribuicaoDFe = std::make_unique<TDistribuicaoDFe>(AOwner, FAmbiente);
}

bool TWebServices::Inutiliza(const std::string &CNPJ, const std::string &AJustificativa, int Ano, int Modelo, int Serie,
                             int NumeroInicial, int NumeroFinal) {
  // Punctuation goes first, so a CNPJ typed with dots, slash and dash is checked, stored and
  // quoted in the error as digits only.
  const std::string digitos = SomenteDigitosDFe(CNPJ);
  if (!ConferirCNPJouCPF(digitos)) throw EVUDiNFeException("CNPJ: " + digitos + ", inválido.");
  TNFeInutilizacao &s = *FInutilizacao;
  s.CNPJ = digitos;
  s.Modelo = Modelo;
  s.Serie = Serie;
  s.Ano = Ano;
  s.NumeroInicial = NumeroInicial;
  s.NumeroFinal = NumeroFinal;
  s.SetJustificativa(AJustificativa);
  if (!s.Executar()) FVUDiNFe.GerarException(s.Msg());
  return true;
}

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(const std::string &ALote, bool ASincrono, bool AZipado) {
  // Both services are cleared before anything is set, so the receipt and answer of an earlier
  // batch cannot pass for this one's.
  FEnviar->Clear();
  FRetorno->Clear();
  FEnviar->SetLote(ALote);
  FEnviar->Sincrono = ASincrono;
  FEnviar->Zipado = AZipado;
  if (!FEnviar->Executar()) FVUDiNFe.GerarException(FEnviar->Msg());
  // The batch service forces an NFC-e batch synchronous: its answer ends the exchange as well.
  if (FEnviar->Sincrono && (FEnviar->Recibo().empty() || FEnviar->cStat != 103)) return true;
  // Reached by an asynchronous batch, and also by a synchronous one that was answered with status
  // 103 and a receipt.
  FRetorno->SetRecibo(FEnviar->Recibo());
  if (!FRetorno->Executar()) FVUDiNFe.GerarException(FRetorno->Msg());
  return true;
}

void TNFeWebService::DefinirParametrosIntegrador(const std::string &Metodo, const std::string &VersaoDados) {
  TVUDiIntegrador &integrador = *FPDFeOwner.Integrador;
  // Empties the list, so AdicionarParametrosDocumento, which only appends, has to be called after
  // this method. Both need the integrator to be set.
  integrador.Parametros.clear();
  integrador.Parametros.push_back("versaoDados=" + VersaoDados);
  integrador.SetNomeMetodo(Metodo, Conf().WebServices().Ambiente() == TpcnTipoAmbiente::taHomologacao);
}

void TNFeWebService::AdicionarParametrosDocumento(const TNFe &Documento) {
  std::string numero;
  // Keeps only the digits of the ID, dropping a letter prefix such as "NFe".
  for (char c : Documento.infNFe.ID)
    if (c >= '0' && c <= '9') numero += c;
  int a = 0, m = 0, d = 0, h = 0, n = 0, sec = 0;
  Documento.Ide.dEmi.Decode(a, m, d, h, n, sec);
  char data[32];
  // Fixed widths with leading zeros: 5 March 2024, 14:07:09 becomes "20240305140709".
  std::snprintf(data, sizeof data, "%04d%02d%02d%02d%02d%02d", a, m, d, h, n, sec);
  auto &params = FPDFeOwner.Integrador->Parametros;
  params.push_back("NumeroNFCe=" + numero);
  params.push_back(std::string("DataHoraNFCeGerado=") + data);
  params.push_back("ValorNFCe=" + FormatarDecimais(Documento.Total.ICMSTot.vNF, 2, '.'));
}
