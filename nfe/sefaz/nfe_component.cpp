// ZIZUzIVe: construction, status, schemas, the services-table lookups, mail and the component's half of the DANFE link.
#include "nfe/sefaz/nfe_component.h"

#include "dfe/dfe_value.h"
#include "nfe/sefaz/danfe_interface.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"
#include "platform/mail.h"

namespace {

const char *const kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

std::string EntreTags(const std::string &texto, const std::string &tag) {
  const std::string abre = "<" + tag + ">", fecha = "</" + tag + ">";
  const auto ini = texto.find(abre);
  if (ini == std::string::npos) return "";
  const auto inicio = ini + abre.size();
  const auto fim = texto.find(fecha, inicio);
  if (fim == std::string::npos) return "";
  std::string v = texto.substr(inicio, fim - inicio);
  const auto a = v.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return v.substr(a, v.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

ZIZUzIVe::ZIZUzIVe()
    : FNotasFiscais(std::make_unique<TNotasFiscais>(this)), FWebServices(std::make_unique<TWebServices>(*this)) {}

ZIZUzIVe::~ZIZUzIVe() {
  if (FDANFE && FDANFE->FVUDiNFe == this) FDANFE->FVUDiNFe = nullptr;
  FDANFE = nullptr;
  FWebServices.reset();
  FNotasFiscais.reset();
}

bool ZIZUzIVe::Enviar(const std::string &ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  FWebServices->Enviar().Clear();
  FWebServices->Retorno().Clear();
  const int n = FNotasFiscais->Count();
  if (n <= 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
  if (n > 50)
    GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                   std::to_string(n));
  FNotasFiscais->Assinar();
  FNotasFiscais->Validar();
  // An NF-e always goes straight to the authoriser: the integrator is unlinked for the send.
  TVUDiIntegrador *integrador = Integrador();
  if (integrador && Configuracoes().Geral().ModeloDF() == TpcnModeloDF::moNFe) SetIntegrador(nullptr);
  bool resultado = false;
  try {
    resultado = FWebServices->Envia(ALote, Sincrono, Zipado);
  } catch (...) {
    SetIntegrador(integrador);
    throw;
  }
  SetIntegrador(integrador);
  if (Imprimir && FDANFE)
    for (const auto &nota : *FNotasFiscais)
      if (nota->Confirmada()) nota->Imprimir();
  return resultado;
}

bool ZIZUzIVe::Consultar(const std::string &AChave, bool AExtrairEventos) {
  if (FNotasFiscais->Count() == 0 && AChave.empty())
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
  TNFeConsulta &consulta = FWebServices->Consulta();
  if (!AChave.empty()) {
    const std::string chave = AChave;  // the caller's text may live in a document about to go
    FNotasFiscais->Clear();
    consulta.SetNFeChave(chave);
    consulta.ExtrairEventos = AExtrairEventos;
    consulta.Executar();
  } else {
    for (const auto &nota : *FNotasFiscais) {
      consulta.SetNFeChave(nota->NumID());
      consulta.ExtrairEventos = AExtrairEventos;
      consulta.Executar();
    }
  }
  return true;
}

TConfiguracoesNFe &ZIZUzIVe::Configuracoes() { return static_cast<TConfiguracoesNFe &>(TVUDiDFe::Configuracoes()); }

std::unique_ptr<TConfiguracoes> ZIZUzIVe::CriarConfiguracoes() { return std::make_unique<TConfiguracoesNFe>(this); }

void ZIZUzIVe::SetDANFE(TDANFeInterface *AValue) {
  if (AValue == FDANFE) return;
  TDANFeInterface *antigo = FDANFE;
  FDANFE = AValue;
  if (antigo && antigo->FVUDiNFe == this) antigo->FVUDiNFe = nullptr;
  if (AValue) {
    // A printer linked elsewhere leaves that component first.
    if (AValue->FVUDiNFe && AValue->FVUDiNFe != this && AValue->FVUDiNFe->FDANFE == AValue)
      AValue->FVUDiNFe->FDANFE = nullptr;
    AValue->FVUDiNFe = this;
  }
}

void ZIZUzIVe::SetStatus(TStatusVUDiNFe stNewStatus) {
  if (stNewStatus == FStatus) return;
  FStatus = stNewStatus;
  if (OnStatusChange()) OnStatusChange()();
}

std::string ZIZUzIVe::GetNomeModeloDFe() { return ModeloDFParaSigla(Configuracoes().Geral().ModeloDF()); }

std::string ZIZUzIVe::GetNameSpaceURI() { return kNameSpaceNFe; }

std::string ZIZUzIVe::NomeSchemaDoServico(const std::string &NomeServico) {
  bool ok = false;
  const TLayOut layout = ServicoParaLayOut(ok, NomeServico);
  if (!ok) return "";
  const TSchemaNFe schema = LayOutParaSchema(layout);
  if (schema == TSchemaNFe::schErro) return "";
  return SchemaNFeParaNome(schema);
}

bool ZIZUzIVe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) {
  if (AVersao < TpcnVersaoDF::ve310) return false;
  if (AModelo == TpcnModeloDF::moNFCe && AVersao == TpcnVersaoDF::ve310) return AUFCodigo != 13;
  return true;
}

TSchemaNFe ZIZUzIVe::IdentificaSchema(const std::string &AXML) const {
  if (AXML.find("<infNFe") != std::string::npos) return TSchemaNFe::schNfe;
  if (AXML.find("<infCanc") != std::string::npos) return TSchemaNFe::schcancNFe;
  if (AXML.find("<infInut") != std::string::npos) return TSchemaNFe::schInutNFe;
  if (AXML.find("<infEvento") != std::string::npos) {
    const std::string tp = EntreTags(AXML, "tpEvento");
    if (tp == "110111") return TSchemaNFe::schEnvEventoCancNFe;
    if (tp == "210200" || tp == "210210" || tp == "210220" || tp == "210240") return TSchemaNFe::schEnvConfRecebto;
    if (tp == "110140") return TSchemaNFe::schEnvEPEC;
    return TSchemaNFe::schEnvCCe;
  }
  return TSchemaNFe::schNfe;
}

std::string ZIZUzIVe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
  const std::string schema = NomeSchemaDoServico(LayOutParaServico(ALayOut));
  if (schema.empty()) return "";
  return LocalizarArquivoSchema(schema, VersaoServico);
}

std::string ZIZUzIVe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
  if (VersaoServico == 0) return "";
  std::string pasta = Configuracoes().Arquivos().PathSchemas();
  if (!pasta.empty() && pasta.back() != '/') pasta += '/';
  return pasta + SchemaNFeParaNomeEvento(ASchemaEventoNFe) +
         (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC ? GetNomeModeloDFe() : "") + "_v" +
         FormatarDecimais(VersaoServico, 2, '.') + ".xsd";
}

std::string ZIZUzIVe::LerVersaoDeParams(TLayOut LayOutServico) {
  TConfiguracoesNFe &c = Configuracoes();
  const double versao = TVUDiDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente(),
                                                    LayOutParaServico(LayOutServico),
                                                    VersaoDFParaNumero(c.Geral().VersaoDF()));
  return FormatarDecimais(versao, 2, '.');
}

void ZIZUzIVe::LerServicoDeParams(TLayOut LayOutServico, double &Versao, std::string &URL, std::string &Servico,
                                  std::string &SoapAction) {
  TConfiguracoesNFe &c = Configuracoes();
  std::string uf;
  switch (c.Geral().FormaEmissao()) {
    case TpcnTipoEmissao::teSVCAN: uf = "SVC-AN"; break;
    case TpcnTipoEmissao::teSVCRS: uf = "SVC-RS"; break;
    default: uf = c.WebServices().UF(); break;
  }
  Versao = VersaoDFParaNumero(c.Geral().VersaoDF());
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  TVUDiDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente(), LayOutParaServico(LayOutServico),
                               Versao, URL, Servico, SoapAction);
}

void ZIZUzIVe::EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                           const std::vector<std::string> &sMensagem, const std::vector<std::string> &sCC,
                           const std::vector<std::string> &Anexos, std::istream *StreamNFe, const std::string &NomeArq,
                           const std::vector<std::string> &sReplyTo, const std::vector<std::string> &sBCC) {
  SetStatus(TStatusVUDiNFe::stNFeEmail);
  try {
    TVUDiDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo, sBCC);
  } catch (...) {
    SetStatus(TStatusVUDiNFe::stIdle);
    throw;
  }
  SetStatus(TStatusVUDiNFe::stIdle);
}
