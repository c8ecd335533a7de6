// The SEFAZ services against the stand-in: status, synchronous NFC-e, asynchronous NF-e batches, receipts,
// situation queries, digest, header rule, saved files, certificate and time-out failures.
#include "nfe/sefaz/web_services.h"

#include <gtest/gtest.h>

#include <chrono>

#include "dfe/dfe_exception.h"
#include "dfe/ssl.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/danfe_interface.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "sefaz_fixture.h"
#include "support/sefaz_server.h"
#include "support/test_certificates.h"

namespace {

// Drives the component's web services against a local server and checks both sides of the
// exchange. A test scripts the server's replies, adds notes with Nova, calls a service, then reads
// the service's fields, the note's protocol and the requests the server recorded. Settings and
// loaded notes belong to one component, so tests that need a fresh state build another Sefaz.
// Replies and processed documents are also validated against the schemas. Asynchronous tests
// switch the component to NF-e before sending.
struct Sefaz : ComponenteDeTeste {
  explicit Sefaz(bool outroHost = false) : Servidor(PastaSchemas(), outroHost) {
    TConfiguracoesNFe &c = NFe.Configuracoes();
    // The address table has to be in place before the parameters are loaded, or the component
    // would not be pointed at this server.
    c.WebServices().SetParams(Servidor.Tabela());
    NFe.CarregarParametrosServicos(false);
    NFe.SSL().SetCABundle(Certs().CaPem.string());
    c.WebServices().SetTimeOut(10000);
  }
  NotaFiscal &Nova(const TNFe &doc = NFCeDeTeste()) {
    // The reference leads into the component's list. Tests keep it across a second Nova, so the
    // list must not move its notes, and clearing the list ends its use.
    NotaFiscal &n = NFe.NotasFiscais().Add();
    n.NFe().Assign(doc);
    return n;
  }
  void ModeloNFe() { NFe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFe); }
  // The reply text the service read validates against the authority's schema.
  void RespostaValida(const std::string &retWS, const char *schema) {
    std::string erro;
    EXPECT_TRUE(SefazServer::ValidarContraSchema(PastaSchemas() / schema, retWS, erro)) << erro << "\n" << retWS;
  }
  SefazServer Servidor;
};

TNFe NFeAssincrona(int numero) {
  TNFe nfe = NFCeDeTeste();
  // This sets only the document's model. The component has its own setting, so callers run
  // ModeloNFe as well.
  nfe.Ide.modelo = 55;
  nfe.Ide.nNF = numero;
  nfe.Ide.tpImp = TpcnTipoImpressao::tiRetrato;
  nfe.Ide.indPres = TpcnPresencaComprador::pcPresencial;
  nfe.infNFeSupl = TinfNFeSupl{};
  nfe.Ide.indFinal = TpcnConsumidorFinal::cfNao;
  TDest &d = nfe.Dest;
  d.CNPJCPF = "11222333000181";
  d.xNome = "DISTRIBUIDORA CAMPINAS LTDA";
  d.indIEDest = TpcnindIEDest::inNaoContribuinte;
  d.EnderDest.xLgr = "AVENIDA BRASIL";
  d.EnderDest.nro = "2500";
  d.EnderDest.xBairro = "JARDIM GUANABARA";
  d.EnderDest.cMun = 3509502;
  d.EnderDest.xMun = "CAMPINAS";
  d.EnderDest.UF = "SP";
  d.EnderDest.CEP = 13070000;
  return nfe;
}

std::string Erro(const std::function<void()> &f) { return MensagemDe(f); }

TEST(WebServices, StatusInOperationTunesTheWaitAndSendsNoHeaderAt400) {
  Sefaz t;
  t.Servidor.Script().StatusTMed = 3;
  t.NFe.Configuracoes().WebServices().SetAjustaAguardaConsultaRet(true);
  std::vector<TStatusVUDiNFe> estados;
  // The callback keeps running on later calls, so the collected states are compared before the
  // second Executar adds more.
  t.NFe.SetOnStatusChange([&] { estados.push_back(t.NFe.Status()); });
  TNFeStatusServico &s = t.NFe.WebServices().StatusServico();
  EXPECT_TRUE(s.Executar());
  EXPECT_EQ(s.cStat, 107);
  EXPECT_EQ(s.TMed, 3);
  // The reply's mean time is in seconds and the wait in milliseconds, so 3 becomes 3000.
  EXPECT_EQ(t.NFe.Configuracoes().WebServices().AguardarConsultaRet(), 3000u);
  EXPECT_EQ(s.HeaderElement(), "nfeCabecMsg") << "put back after the call";
  EXPECT_EQ(estados, (std::vector<TStatusVUDiNFe>{TStatusVUDiNFe::stNFeStatusServico, TStatusVUDiNFe::stIdle}));
  auto req = t.Servidor.Requests().back();
  EXPECT_EQ(req.Root, "consStatServ");
  EXPECT_EQ(req.SchemaError, "");
  EXPECT_FALSE(req.HasHeader);
  EXPECT_EQ(req.SoapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
  EXPECT_NE(req.ClientSubject.find("EMPRESA TESTE"), std::string::npos) << "the client certificate went";
  t.RespostaValida(s.RetWS(), "retConsStatServ_v4.00.xsd");

  t.Servidor.Script().StatusCStat = 108;
  // Status 108 gives false without an exception, and cStat stays readable for the caller.
  EXPECT_FALSE(s.Executar()) << "a stopped service is no failure";
  EXPECT_EQ(s.cStat, 108);
}

TEST(WebServices, SvrsReceiptTimeIsCorrectedOnlyForItsHost) {
  Sefaz t;
  // Taking off 70 minutes and the 3 hours of the zone lets gmtime_r print local time for -03:00.
  // At 15:00 UTC the text is 10:50-03:00, which is 13:50 UTC, 70 minutes ago.
  const std::time_t setentaAtras = std::time(nullptr) - 70 * 60 - 3 * 3600;
  std::tm tm{};
  gmtime_r(&setentaAtras, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
  t.Servidor.Script().StatusDhRecbto = buf;
  TNFeStatusServico &s = t.NFe.WebServices().StatusServico();
  ASSERT_TRUE(s.Executar());
  // Kept in a local, because the second call writes its time into the same service object.
  const double lido = s.dhRecbto.Serial;
  s.HostSVRS = "127.0.0.1";
  ASSERT_TRUE(s.Executar());
  // Once HostSVRS names the server's address, the same reply is read one hour earlier, which is
  // 1/24 of a day in Serial.
  EXPECT_NEAR(lido - s.dhRecbto.Serial, 1.0 / 24, 1e-6);
}

TEST(WebServices, SynchronousNFCeGetsItsProtocolAndProcessedDocument) {
  Sefaz t;
  NotaFiscal &n = t.Nova();
  EXPECT_TRUE(t.NFe.Enviar("1", false, true));
  EXPECT_TRUE(n.Confirmada());
  EXPECT_EQ(n.cStat(), 100);
  // The server files protocols by access key. Here at throws when the key is absent, so the lookup
  // also proves that this very document was authorised.
  const std::string nProt = t.Servidor.Autorizados().at(n.NumID());
  EXPECT_EQ(n.NFe().procNFe.nProt, nProt);
  EXPECT_EQ(t.NFe.WebServices().Enviar().Protocolo, nProt);
  EXPECT_EQ(t.NFe.WebServices().Enviar().cStat, 100);
  EXPECT_TRUE(t.NFe.WebServices().Retorno().Recibo().empty()) << "no receipt query";
  EXPECT_EQ(t.Servidor.Count("consReciNFe"), 0);

  auto req = t.Servidor.Requests().back();
  EXPECT_EQ(req.Root, "enviNFe");
  EXPECT_EQ(req.SchemaError, "");
  EXPECT_TRUE(req.SignaturesOk);
  EXPECT_NE(req.Body.find("<indSinc>1</indSinc>"), std::string::npos);
  t.RespostaValida(t.NFe.WebServices().Enviar().RetWS(), "retEnviNFe_v4.00.xsd");

  // Skipping the two characters of ?> gives the position right after the XML declaration, where
  // nfeProc must begin with nothing in between.
  EXPECT_EQ(n.XMLOriginal().find("<nfeProc"), n.XMLOriginal().find("?>") + 2);
  t.RespostaValida(n.XMLOriginal(), "procNFe_v4.00.xsd");
  EXPECT_TRUE(XmlSec1Aceita(n.XMLOriginal())) << "the signature survives the wrapping";
}

TEST(WebServices, NFCeIsAlwaysSynchronousAndOneAtATime) {
  Sefaz t;
  t.Nova();
  EXPECT_TRUE(t.NFe.Enviar("7", false, false)) << "forced synchronous: no receipt query after the protocol";
  EXPECT_EQ(t.Servidor.Count("consReciNFe"), 0);

  // A second component is used because the note already sent by the first would count towards the
  // limit of one.
  Sefaz d;
  d.Nova();
  TNFe outra = NFCeDeTeste();
  outra.Ide.nNF = 102;
  d.Nova(outra);
  EXPECT_EQ(Erro([&] { d.NFe.Enviar("1", false, true); }),
            "ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: 2");
  ComponenteDeTeste vazio;
  EXPECT_EQ(Erro([&] { vazio.NFe.Enviar("1"); }), "ERRO: Nenhuma NF-e adicionada ao Lote");
}

TEST(WebServices, RejectionAndDenialRaiseWithTheirReason) {
  struct {
    int cStat;
    std::string motivo;
  } casos[] = {{539, "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso"}, {110, ""}, {301, ""}};
  for (const auto &c : casos) {
    Sefaz t;
    t.Servidor.Script().ProtocoloCStat = c.cStat;
    t.Servidor.Script().ProtocoloMotivo = c.motivo;
    NotaFiscal &n = t.Nova();
    // A scripted reason must come back unchanged. With an empty one the expected text depends on
    // the status: 110 gives the short denial and 301 the one that names the issuer's irregularity.
    const std::string esperado = c.motivo.empty() ? (c.cStat == 110 ? "Uso Denegado"
                                                                      : "Uso Denegado: Irregularidade fiscal do emitente")
                                                  : c.motivo;
    EXPECT_EQ(Erro([&] { t.NFe.Enviar("1", true, true); }), esperado) << c.cStat;
    EXPECT_FALSE(n.Confirmada());
    // The call raises, yet the service keeps the status it read, so a caller can still tell a
    // rejection such as 539 from a denial.
    EXPECT_EQ(t.NFe.WebServices().Enviar().cStat, c.cStat);
    t.RespostaValida(t.NFe.WebServices().Enviar().RetWS(), "retEnviNFe_v4.00.xsd");
  }
}

TEST(WebServices, DigestOfTheProtocolMustMatchTheDocument) {
  Sefaz t;
  t.Servidor.Script().DigValDoProtocolo = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  NotaFiscal &n = t.Nova();
  // Signing first gives the note its key. The expected message contains that key, and C++ does not
  // fix which argument of the comparison is evaluated first.
  n.Assinar();
  EXPECT_EQ(Erro([&] { t.NFe.Enviar("1", false, true); }), "DigestValue do documento " + n.NumID() + " não confere.");
  EXPECT_EQ(n.NFe().procNFe.nProt, "") << "the document keeps its previous protocol";
}

TEST(WebServices, AsynchronousBatchPollsTheReceiptPlainAndZipped) {
  for (bool zipado : {false, true}) {
    Sefaz t;
    t.ModeloNFe();
    // The replies are used in order: two that say the batch is still in processing, then the
    // finished one. That makes three queries with two pauses.
    t.Servidor.Script().ReciboCStats = {105, 105, 104};
    t.Servidor.Script().ProtocoloMotivo = "Autorizado o uso da NF-e & cia";
    std::vector<uint32_t> pausas;
    // Replacing the pause records the requested waits without sleeping. The interval configured
    // below is 200 ms, but both waits must come out as 1000.
    t.NFe.WebServices().Retorno().Pausar = [&](uint32_t ms) { pausas.push_back(ms); };
    t.NFe.Configuracoes().WebServices().SetIntervaloTentativas(200);
    NotaFiscal &a = t.Nova(NFeAssincrona(201));
    NotaFiscal &b = t.Nova(NFeAssincrona(202));
    EXPECT_TRUE(t.NFe.Enviar("42", false, false, zipado)) << zipado;
    EXPECT_EQ(t.Servidor.Count("consReciNFe"), 3);
    EXPECT_EQ(pausas, (std::vector<uint32_t>{1000, 1000})) << "never below one second";
    EXPECT_TRUE(a.Confirmada());
    EXPECT_TRUE(b.Confirmada());
    EXPECT_EQ(b.Msg(), "Autorizado o uso da NF-e & cia");
    t.RespostaValida(b.XMLOriginal(), "procNFe_v4.00.xsd");

    // The list is held in a local so that the reference to its first entry stays valid through the
    // checks.
    auto reqs = t.Servidor.Requests();
    const SefazRequest &lote = reqs[0];
    EXPECT_EQ(lote.Root, "enviNFe");
    EXPECT_EQ(lote.Zipped, zipado);
    EXPECT_EQ(lote.SchemaError, "");
    EXPECT_TRUE(lote.SignaturesOk);
    EXPECT_NE(lote.Body.find("<idLote>42</idLote><indSinc>0</indSinc>"), std::string::npos);
    EXPECT_EQ(lote.SoapAction, std::string("http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote") +
                                   (zipado ? "ZIP" : ""));
    EXPECT_EQ(reqs[1].Root, "consReciNFe");
    EXPECT_EQ(reqs[1].SchemaError, "");
    t.RespostaValida(t.NFe.WebServices().Retorno().RetWS(), "retConsReciNFe_v4.00.xsd");
  }
}

TEST(WebServices, EscapedReceiptReplyIsReadLikeAPlainOne) {
  Sefaz t;
  t.ModeloNFe();
  t.Servidor.Script().RespostaEscapada = true;
  // The ampersand shows whether the escaping is undone correctly: the message must read as plain
  // text, and the document built from the reply must still satisfy its schema.
  t.Servidor.Script().ProtocoloMotivo = "Autorizado & cia";
  t.NFe.WebServices().Retorno().Pausar = [](uint32_t) {};
  NotaFiscal &a = t.Nova(NFeAssincrona(301));
  EXPECT_TRUE(t.NFe.Enviar("5", false, false));
  EXPECT_EQ(a.Msg(), "Autorizado & cia");
  t.RespostaValida(a.XMLOriginal(), "procNFe_v4.00.xsd");
}

TEST(WebServices, ReceiptStillInProcessingAfterTheRetriesRaises) {
  Sefaz t;
  t.ModeloNFe();
  t.Servidor.Script().ReciboCStats = {105};
  int pausas = 0;
  t.NFe.WebServices().Retorno().Pausar = [&](uint32_t) { ++pausas; };
  t.NFe.Configuracoes().WebServices().SetTentativas(2);
  NotaFiscal &a = t.Nova(NFeAssincrona(401));
  EXPECT_EQ(Erro([&] { t.NFe.Enviar("9", false, false); }), "Lote em processamento");
  // One query plus the two retries set above makes three, with a pause before each retry. The
  // single scripted 105 answers them all.
  EXPECT_EQ(t.Servidor.Count("consReciNFe"), 3);
  EXPECT_EQ(pausas, 2);
  EXPECT_FALSE(a.Confirmada());
  EXPECT_EQ(t.NFe.Status(), TStatusVUDiNFe::stIdle);
}

TEST(WebServices, ReceiptPausesInRealTime) {
  Sefaz t;
  t.ModeloNFe();
  // Pausar keeps its default here, so the one reply in processing costs a real wait of at least a
  // second. The steady clock is not disturbed by changes of the system time.
  t.Servidor.Script().ReciboCStats = {105, 104};
  t.Nova(NFeAssincrona(501));
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_TRUE(t.NFe.Enviar("11", false, false));
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(1000));
}

TEST(WebServices, ALayout310BatchSendsTheHeaderAndTheOldNamespace) {
  Sefaz t;
  t.ModeloNFe();
  t.NFe.WebServices().Retorno().Pausar = [](uint32_t) {};
  TNFe v310 = NFeAssincrona(601);
  // The fixture configures the component for 4.00, so the 3.10 expected in the header has to come
  // from the document.
  v310.infNFe.Versao = 3.10;
  NotaFiscal &n = t.Nova(v310);
  // The test signs by itself because it calls Envia on the services directly instead of the
  // component's Enviar.
  n.Assinar();
  EXPECT_TRUE(t.NFe.WebServices().Envia("3", false, false));
  const SefazRequest lote = t.Servidor.Requests().front();
  EXPECT_TRUE(lote.HasHeader);
  EXPECT_NE(lote.Header.find("<cUF>35</cUF><versaoDados>3.10</versaoDados>"), std::string::npos) << lote.Header;
  EXPECT_EQ(lote.SoapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/NfeAutorizacao");
  EXPECT_EQ(t.NFe.WebServices().Enviar().HeaderElement(), "nfeCabecMsg");
}

TEST(WebServices, SituationQueryAppliesTheProtocolToTheLoadedDocument) {
  Sefaz t;
  NotaFiscal &n = t.Nova();
  ASSERT_TRUE(t.NFe.Enviar("1", false, true));
  const std::string chave = n.NumID();
  const std::string assinado = n.XMLAssinado().substr(n.XMLAssinado().find("<NFe "));
  // The cut runs from the opening NFe tag to the end of its closing tag, which is 6 characters
  // long. This leaves out the XML declaration and keeps the signature.
  const std::string assinadoNFe = assinado.substr(0, assinado.find("</NFe>") + 6);

  // A fresh component holding only the signed document gets the protocol from the query.
  Sefaz q;
  // The constructor pointed this component at its own server. It is moved to the first one, which
  // authorised the document, and the parameters are loaded again for the new table.
  q.NFe.Configuracoes().WebServices().SetParams(t.Servidor.Tabela());
  q.NFe.CarregarParametrosServicos(false);
  q.NFe.NotasFiscais().LoadFromString(assinadoNFe);
  EXPECT_TRUE(q.NFe.Consultar());
  NotaFiscal &lida = q.NFe.NotasFiscais()[0];
  EXPECT_EQ(lida.cStat(), 100);
  EXPECT_EQ(lida.NFe().procNFe.nProt, n.NFe().procNFe.nProt);
  q.RespostaValida(lida.XMLOriginal(), "procNFe_v4.00.xsd");
  EXPECT_TRUE(q.NFe.WebServices().Consulta().RetNFeDFe.empty());
  q.RespostaValida(q.NFe.WebServices().Consulta().RetWS(), "retConsSitNFe_v4.00.xsd");
  const SefazRequest r = t.Servidor.Requests().back();
  EXPECT_EQ(r.Root, "consSitNFe");
  EXPECT_EQ(r.SchemaError, "");

  // Cancelled: with AtualizarXMLCancelado off the authorisation stays in the document; on, the cancellation.
  for (bool atualizar : {false, true}) {
    t.Servidor.Script().ConsultaCancelada = true;
    // Loading the signed document again gives each pass a note without a protocol, so the second
    // pass does not start from the first one's result.
    q.NFe.NotasFiscais().Clear();
    q.NFe.NotasFiscais().LoadFromString(assinadoNFe);
    q.NFe.Configuracoes().Geral().SetAtualizarXMLCancelado(atualizar);
    EXPECT_TRUE(q.NFe.Consultar());
    TNFeConsulta &c = q.NFe.WebServices().Consulta();
    EXPECT_EQ(c.cStat, 101);
    ASSERT_EQ(c.procEventoNFe().Count(), 1);
    const std::string nProtCanc = c.procEventoNFe()[0].RetEventoNFe.retEvento[0].RetInfEvento.nProt;
    // The service reports the cancellation's protocol in both passes. The setting decides only
    // what the document receives: off keeps 100 and the first protocol, on gives 101 and the
    // cancellation's.
    EXPECT_EQ(c.Protocolo, nProtCanc);
    NotaFiscal &doc = q.NFe.NotasFiscais()[0];
    EXPECT_EQ(doc.cStat(), atualizar ? 101 : 100);
    EXPECT_EQ(doc.NFe().procNFe.nProt, atualizar ? nProtCanc : n.NFe().procNFe.nProt);
    EXPECT_FALSE(c.RetNFeDFe.empty());
    q.RespostaValida(c.RetWS(), "retConsSitNFe_v4.00.xsd");
  }

  // With a key the list is emptied; an unknown key answers 217.
  t.Servidor.Script().ConsultaCancelada = false;
  EXPECT_TRUE(q.NFe.Consultar(chave));
  EXPECT_EQ(q.NFe.NotasFiscais().Count(), 0);
  EXPECT_EQ(q.NFe.WebServices().Consulta().cStat, 100);
  TNFe outra = NFCeDeTeste();
  // Number 999 was not sent to the server, so its key is well formed but unknown there.
  outra.Ide.nNF = 999;
  NotaFiscal &x = q.Nova(outra);
  x.GerarXML();
  // The key is copied out before the query, because a query by key empties the list and the note x
  // goes with it.
  const std::string desconhecida = x.NumID();
  // An unknown key still returns true: the query itself worked, and the outcome is read from
  // cStat.
  EXPECT_TRUE(q.NFe.Consultar(desconhecida));
  EXPECT_EQ(q.NFe.WebServices().Consulta().cStat, 217);
  EXPECT_EQ(Erro([&] { q.NFe.WebServices().Consulta().SetNFeChave("3526 1212"); }), "Chave \"3526 1212\" inválida.");
  ComponenteDeTeste vazio;
  EXPECT_EQ(Erro([&] { vazio.NFe.Consultar(); }), "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
}

// Asked by key with no document loaded, then the document found loaded: the answer already read gives it its
// protocol, and the authority is not asked again.
TEST(WebServices, AnAnswerByKeyIsAttachedToTheDocumentLoadedAfterIt) {
  Sefaz t;
  NotaFiscal &n = t.Nova();
  ASSERT_TRUE(t.NFe.Enviar("1", false, true));
  const std::string chave = n.NumID();
  const std::string assinado = n.XMLAssinado().substr(n.XMLAssinado().find("<NFe "));
  const std::string assinadoNFe = assinado.substr(0, assinado.find("</NFe>") + 6);

  Sefaz q;
  q.NFe.Configuracoes().WebServices().SetParams(t.Servidor.Tabela());
  q.NFe.CarregarParametrosServicos(false);
  ASSERT_TRUE(q.NFe.Consultar(chave));
  // The count is taken after the query by key, so any further request would show up in the last
  // check.
  const int consultas = t.Servidor.Count("consSitNFe");
  q.NFe.NotasFiscais().LoadFromString(assinadoNFe);
  // Uses the answer that the service object still holds from the query above. Another query in
  // between would replace it.
  EXPECT_TRUE(q.NFe.WebServices().Consulta().AnexarResposta());
  NotaFiscal &lida = q.NFe.NotasFiscais()[0];
  EXPECT_EQ(lida.cStat(), 100);
  EXPECT_EQ(lida.NFe().procNFe.nProt, n.NFe().procNFe.nProt);
  q.RespostaValida(lida.XMLOriginal(), "procNFe_v4.00.xsd");
  EXPECT_EQ(t.Servidor.Count("consSitNFe"), consultas) << "no second request";
}

TEST(WebServices, ExchangeFilesAreNamedByTheServiceTable) {
  Sefaz t;
  t.NFe.Configuracoes().Geral().SetSalvar(true);
  t.NFe.Configuracoes().WebServices().SetSalvar(true);
  NotaFiscal &n = t.Nova();
  ASSERT_TRUE(t.NFe.Enviar("77", false, true));
  const std::string K = n.NumID();
  ASSERT_TRUE(t.NFe.Consultar(K));
  ASSERT_TRUE(t.NFe.WebServices().StatusServico().Executar());
  std::vector<std::string> nomes;
  // The iterator does not enter subfolders, so the exchange files must lie directly in the save
  // folder.
  for (const auto &e : std::filesystem::directory_iterator(t.NFe.Configuracoes().Arquivos().PathSalvar()))
    nomes.push_back(e.path().filename().string());
  auto tem = [&](const std::string &fim) {
    return std::any_of(nomes.begin(), nomes.end(), [&](const std::string &s) {
      // The length test comes first, since the unsigned subtraction would wrap for a name shorter
      // than the ending. Only endings are compared because the status files have no batch number
      // or key to look for.
      return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
    });
  };
  for (const std::string &f : {std::string("77-env-lot.xml"), std::string("77-env-lot-soap.xml"),
                               std::string("77-pro-lot.xml"), std::string("77-pro-lot-soap.xml"), K + "-ped-sit.xml",
                               K + "-sit.xml", std::string("-ped-sta.xml"), std::string("-sta.xml")})
    EXPECT_TRUE(tem(f)) << f;
}

TEST(WebServices, TransportFailuresReachTheCaller) {
  {
    Sefaz t;
    t.NFe.SSL().SetCABundle(Certs().RogueServerPem.string());  // trusts another authority only
    EXPECT_NE(Erro([&] { t.NFe.WebServices().StatusServico().Executar(); }), "");
    // The connection fails while the certificate is being verified, so no request reaches the
    // server.
    EXPECT_EQ(t.Servidor.Requests().size(), 0u);
    EXPECT_EQ(t.NFe.Status(), TStatusVUDiNFe::stIdle);
  }
  {
    Sefaz t(true);
    EXPECT_NE(Erro([&] { t.NFe.WebServices().StatusServico().Executar(); }), "") << "certificate of another host";
    EXPECT_EQ(t.Servidor.Requests().size(), 0u);
  }
  {
    Sefaz t;
    t.Servidor.Script().DelayMs = 3000;
    t.NFe.Configuracoes().WebServices().SetTimeOut(800);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_NE(Erro([&] { t.NFe.WebServices().StatusServico().Executar(); }), "");
    // The limit lies between the 800 ms time-out and the 3000 ms delay. Waiting for the late reply
    // would exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(2500));
  }
  {
    Sefaz t;
    t.Servidor.Script().Resposta = SefazScript::Modo::Vazia;
    EXPECT_EQ(Erro([&] { t.NFe.WebServices().StatusServico().Executar(); }), "Erro ao obter resposta do webservice.");
    t.Servidor.Script().Resposta = SefazScript::Modo::Malformada;
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // lets details follow. The empty reply above must give exactly the bare message.
    EXPECT_EQ(Erro([&] { t.NFe.WebServices().StatusServico().Executar(); }).rfind("Erro ao obter resposta do webservice.", 0),
              0u);
  }
}

}  // namespace

namespace {

TEST(WebServices, ProcessedDocumentsAndExtractedEventsAreSaved) {
  Sefaz t;
  t.NFe.Configuracoes().Arquivos().SetSalvar(true);
  // With both settings on, the file under the note's name must hold the processed document,
  // protocol included.
  t.NFe.Configuracoes().Arquivos().SetSalvarApenasNFeProcessadas(true);
  NotaFiscal &n = t.Nova();
  ASSERT_TRUE(t.NFe.Enviar("1", false, true));
  const std::string K = n.NumID();
  EXPECT_EQ(n.NomeArq(), n.CalcularNomeArquivoCompleto());
  EXPECT_EQ(testsupport::ReadFile(n.NomeArq()), n.XMLOriginal()) << "the nfeProc, not the signed document";

  // The events of a cancelled key, extracted with no document loaded, under their 52-digit id.
  t.Servidor.Script().ConsultaCancelada = true;
  t.NFe.Configuracoes().Arquivos().SetSalvarEvento(true);
  ASSERT_TRUE(t.NFe.Consultar(K, true));
  const std::string pasta = t.NFe.Configuracoes().Arquivos().GetPathEvento(TpcnTpEvento::teCancelamento,
                                                                            "12345678000195", "", DfeDateTime{});
  // The id joins the 6 digits of the event type, the 44 of the access key and the 2 of the
  // sequence number, 52 in all.
  const auto arquivo = std::filesystem::path(pasta) / ("110111" + K + "01-procEventoNFe.xml");
  ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
  EXPECT_NE(testsupport::ReadFile(arquivo).find("<procEventoNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"),
            std::string::npos);
}

}  // namespace
