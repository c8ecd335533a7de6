// Events against the stand-in (cancellation, refused cancellation, two correction letters of one key) and the writer.
#include "nfe/sefaz/evento_writer.h"

#include <gtest/gtest.h>

#include <set>

#include "dfe/dfe_util.h"
#include "dfe/ssl.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"
#include "platform/time_zone.h"
#include "sefaz_fixture.h"
#include "support/sefaz_server.h"
#include "support/test_certificates.h"

namespace {

// Covers the sending of events and the writer that builds their XML. The sending tests queue
// events in the component's EventoNFe batch, send them to a local server, and read the replies
// from RetInfEvento of the same items, together with the saved files and the recorded requests.
// The writer tests need no server and look at ids, alerts and text. Those set the program-wide
// time zone and must put it back, since later tests in the process share it.
struct Eventos : ComponenteDeTeste {
  Eventos() : Servidor(PastaSchemas()) {
    NFe.Configuracoes().WebServices().SetParams(Servidor.Tabela());
    NFe.CarregarParametrosServicos(false);
    NFe.SSL().SetCABundle(Certs().CaPem.string());
  }
  // An authorised NFC-e loaded in the list.
  NotaFiscal &Autorizada() {
    NotaFiscal &n = NFe.NotasFiscais().Add();
    n.NFe().Assign(NFCeDeTeste());
    // EXPECT and not ASSERT, because ASSERT needs a function returning void; after a failed
    // sending the test therefore goes on with an unauthorised note.
    EXPECT_TRUE(NFe.Enviar("1", false, true));
    return n;
  }
  // Takes the text by value because the XML declaration is cut from it before it is written to a
  // temporary file.
  bool XmlSec1AceitaEvento(std::string xml) {
    if (xml.rfind("<?", 0) == 0) xml.erase(0, xml.find("?>") + 2);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "ev.xml", xml);
    // The id-attr option declares Id as an identifier, which xmlsec1 cannot know without a DTD;
    // without it the signature's reference to the event would not resolve. A missing xmlsec1 also
    // gives a nonzero exit and reads as a refusal.
    return Run("xmlsec1 --verify --id-attr:Id infEvento --trusted-pem '" + Certs().CaPem.string() + "' '" +
               (dir / "ev.xml").string() + "' >/dev/null 2>&1") == 0;
  }
  SefazServer Servidor;
};

TEST(EnvioEvento, CancellationIsRegisteredSignedAndSaved) {
  Eventos t;
  t.NFe.Configuracoes().Arquivos().SetSalvarEvento(true);
  NotaFiscal &n = t.Autorizada();
  const std::string K = n.NumID();
  EXPECT_TRUE(t.NFe.Cancelamento("Venda cancelada a pedido do cliente", 3));
  const TInfEventoCollectionItem &ev = t.NFe.EventoNFe().Evento[0];
  // The id is "ID", the type 110111, the 44-digit key and the sequence as two digits: 2 + 6 + 44 +
  // 2 = 54 characters.
  EXPECT_EQ(ev.InfEvento.id, "ID110111" + K + "01");
  EXPECT_EQ(ev.InfEvento.detEvento.nProt, n.NFe().procNFe.nProt) << "the protocol of the situation query";
  EXPECT_EQ(ev.RetInfEvento.cStat, 135);
  EXPECT_EQ(ev.RetInfEvento.nProt.size(), 15u);
  // The authorisation and the situation query reach the same server earlier, so the event has to
  // be taken from the end of the list.
  const SefazRequest req = t.Servidor.Requests().back();
  EXPECT_EQ(req.Root, "envEvento");
  EXPECT_EQ(req.SchemaError, "");
  EXPECT_TRUE(req.SignaturesOk);
  EXPECT_EQ(req.SoapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento");

  std::string erro;
  std::string proc = ev.RetInfEvento.XML;
  // What is kept is the joined document, the signed event and its reply under one procEventoNFe
  // root, and not the bare reply.
  ASSERT_EQ(proc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\"", 0), 0u) << proc;
  EXPECT_TRUE(SefazServer::ValidarContraSchema(PastaSchemas() / "procEventoCancNFe_v1.00.xsd", proc, erro)) << erro;
  // The event was signed before it was wrapped, so an outside check here shows that the wrapping
  // left the signed part intact.
  EXPECT_TRUE(t.XmlSec1AceitaEvento(proc));
  ASSERT_FALSE(ev.RetInfEvento.NomeArquivo.empty());
  EXPECT_EQ(std::filesystem::path(ev.RetInfEvento.NomeArquivo).filename().string(), "110111" + K + "01-procEventoNFe.xml");
  EXPECT_NE(testsupport::ReadFile(ev.RetInfEvento.NomeArquivo).find("<retEvento versao=\"1.00\">"), std::string::npos);
}

TEST(EnvioEvento, ARefusedCancellationRaisesWithItsCodeAndReason) {
  Eventos t;
  t.Autorizada();
  t.Servidor.Script().EventoCStat = 573;
  EXPECT_EQ(MensagemDe([&] { t.NFe.Cancelamento("Venda cancelada a pedido do cliente"); }),
            "573 - Rejeicao: Duplicidade de evento");
  // The item stays in the batch after the exception, so its reply can still be inspected.
  EXPECT_TRUE(t.NFe.EventoNFe().Evento[0].RetInfEvento.XML.empty()) << "no processed event";
}

TEST(EnvioEvento, TwoCorrectionLettersOfOneKeyTakeTheirOwnReplies) {
  Eventos t;
  t.NFe.Configuracoes().Arquivos().SetSalvarEvento(true);
  NotaFiscal &n = t.Autorizada();
  const std::string K = n.NumID();
  // With the replies in reverse order, pairing them by position would swap the two. Both letters
  // share key and type, so the sequence number is what tells them apart.
  t.Servidor.Script().EventosInvertidos = true;
  for (int seq : {1, 2}) {
    // Queued through CartaCorrecao but read back from EventoNFe below: both lead to the same
    // batch.
    TInfEvento &e = t.NFe.CartaCorrecao().CCe().Evento.New()->InfEvento;
    e.chNFe = K;
    e.nSeqEvento = seq;
    e.dhEvento = DfeDateTime::Encode(2026, 12, 15, 11, 0, 0);
    e.detEvento.xCorrecao = "Correcao numero " + std::to_string(seq) + " do endereco do cliente";
  }
  EXPECT_TRUE(t.NFe.EnviarCartaCorrecao(5));
  ASSERT_EQ(t.NFe.EventoNFe().Evento.Count(), 2);
  std::set<std::string> protocolos, arquivos;
  for (int i = 0; i < 2; ++i) {
    const TInfEventoCollectionItem &ev = t.NFe.EventoNFe().Evento[i];
    EXPECT_EQ(ev.RetInfEvento.cStat, 135);
    // The sent event carries an nSeqEvento too, and it comes first in the joined document.
    // Searching the whole text would find that one and hide a swapped reply, so the reply is cut
    // out first.
    const std::string ret = ev.RetInfEvento.XML.substr(ev.RetInfEvento.XML.find("<retEvento"));
    EXPECT_NE(ret.find("<nSeqEvento>" + std::to_string(i + 1) + "</nSeqEvento>"), std::string::npos) << ret;
    EXPECT_EQ(ev.InfEvento.detEvento.xCondUso().size(), 525u) << "the setter's condition text";
    protocolos.insert(ev.RetInfEvento.nProt);
    arquivos.insert(ev.RetInfEvento.NomeArquivo);
    EXPECT_TRUE(t.XmlSec1AceitaEvento(ev.RetInfEvento.XML));
  }
  // Sets drop duplicates: a size of two proves separate protocols, and that the second letter did
  // not take the first one's file name.
  EXPECT_EQ(protocolos.size(), 2u);
  EXPECT_EQ(arquivos.size(), 2u);
  EXPECT_EQ(t.Servidor.Requests().back().SchemaError, "");
}

TEST(EnvioEvento, ListChecksBeforeSending) {
  Eventos t;
  EXPECT_EQ(MensagemDe([&] { t.NFe.EnviarEvento(1); }), "ERRO: Nenhum Evento adicionado ao Lote");
  // 21 is one above the limit. The events are blank, so the count has to be checked before their
  // keys.
  for (int i = 0; i < 21; ++i) t.NFe.EventoNFe().Evento.New();
  EXPECT_EQ(MensagemDe([&] { t.NFe.EnviarEvento(1); }),
            "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
  // The key is compared with the loaded notes just when there are some: the EPEC test at the end
  // sends with an empty list and gets past this point.
  t.NFe.EventoNFe().Evento.Clear();
  NotaFiscal &n = t.NFe.NotasFiscais().Add();
  n.NFe().Assign(NFCeDeTeste());
  n.GerarXML();
  TInfEvento &e = t.NFe.EventoNFe().Evento.New()->InfEvento;
  e.chNFe = "35261212345678000195650010000009991123456780";
  EXPECT_EQ(MensagemDe([&] { t.NFe.EnviarEvento(1); }),
            "Não existe NFe com a chave [35261212345678000195650010000009991123456780] carregada");
  // The default is written into the caller's own event before the key check raises, so it remains
  // after the failure.
  EXPECT_EQ(e.nSeqEvento, 1) << "0 becomes 1";
}

TEST(EventoWriter, IdAuthorDocumentAndLimits) {
  // A manual offset keeps the dates from depending on the machine's zone.
  TimeZoneDoPrograma().ModoDeteccao = TTimeZoneModoDeteccao::tzManual;
  TimeZoneDoPrograma().TimeZoneStr = "-03:00";
  const std::string K = "35261212345678000195650010000001011123456785";
  TEventoNFe w;
  w.Versao = "1.00";
  auto novo = [&](TpcnTpEvento tipo, const std::string &chave, int seq) -> TInfEvento & {
    TInfEvento &e = w.Evento.New()->InfEvento;
    e.tpEvento = tipo;
    e.chNFe = chave;
    e.nSeqEvento = seq;
    return e;
  };
  novo(TpcnTpEvento::teCCe, K, 1);
  // The same 44 digits with dots and a dash. The id still comes to 54 characters, so the
  // punctuation is removed before the id is built.
  novo(TpcnTpEvento::teCCe, "3526.1212.3456.7800.0195-6500.1000.0001.0111.2345.6785", 2);
  novo(TpcnTpEvento::teCCe, K.substr(0, 43), 1);
  novo(TpcnTpEvento::teCCe, K, 100);
  w.GerarXml();
  EXPECT_EQ(w.Evento[0].InfEvento.id, "ID110110" + K + "01");
  EXPECT_EQ(w.Evento[1].InfEvento.id.size(), 54u);
  // One digit short in the key gives 2 + 6 + 43 + 2 = 53. In the next one the sequence 100 needs
  // three digits, so the id grows to 55 instead of being cut.
  EXPECT_EQ(w.Evento[2].InfEvento.id.size(), 53u);
  EXPECT_EQ(w.Evento[3].InfEvento.id.size(), 55u);
  auto alertas = [&](const std::string &trecho) {
    // The comparison yields 0 or 1, so the sum is the number of alerts that contain the text.
    int n = 0;
    for (const auto &a : w.ListaDeAlertas) n += a.find(trecho) != std::string::npos;
    return n;
  };
  EXPECT_EQ(alertas("ID de Evento inválido"), 1);
  EXPECT_GE(alertas("HP15/nSeqEvento"), 1);
  // The sequence is padded to two digits inside the id but written plain in its own element.
  EXPECT_NE(w.XmlEnvio.find("<nSeqEvento>1</nSeqEvento>"), std::string::npos);
  EXPECT_EQ(w.XmlEnvio.find('\n'), std::string::npos);

  // A key of series 920 with no author: the CPF inside the issuer field, except for a manifestation.
  const std::string serie920 = "35261200012345678909559200000001011123456780";
  TEventoNFe c;
  c.Versao = "1.00";
  TInfEvento &canc = c.Evento.New()->InfEvento;
  canc.tpEvento = TpcnTpEvento::teCancelamento;
  canc.chNFe = serie920;
  TInfEvento &man = c.Evento.New()->InfEvento;
  man.tpEvento = TpcnTpEvento::teManifDestConfirmacao;
  man.chNFe = serie920;
  c.GerarXml();
  // The issuer field of this key is 00012345678909; without its three leading zeros it is the CPF
  // 12345678909.
  EXPECT_NE(c.XmlEnvio.find("<CPF>12345678909</CPF>"), std::string::npos) << c.XmlEnvio;
  // Taking the last event isolates the manifestation, so the CPF written for the cancellation
  // cannot satisfy the check.
  const std::string manifestacao = c.XmlEnvio.substr(c.XmlEnvio.rfind("<evento "));
  const std::string doChave = CNPJCPFDaChave(serie920);  // a manifestation keeps the key's own document
  EXPECT_NE(manifestacao.find(doChave.size() == 14 ? "<CNPJ>" + doChave + "</CNPJ>" : "<CPF>" + doChave + "</CPF>"),
            std::string::npos)
      << manifestacao;

  TEventoNFe muitos;
  muitos.Versao = "1.00";
  for (int i = 0; i < 21; ++i) muitos.Evento.New()->InfEvento.chNFe = K;
  // The writer keeps the 21 events and just adds an alert; the refusal of an oversized batch
  // happens in EnviarEvento.
  muitos.GerarXml();
  int total = 0;
  for (size_t p = muitos.XmlEnvio.find("<evento "); p != std::string::npos; p = muitos.XmlEnvio.find("<evento ", p + 1))
    ++total;
  EXPECT_EQ(total, 21);
  bool alerta = false;
  for (const auto &a : muitos.ListaDeAlertas) alerta = alerta || a.find("Máximo 20") != std::string::npos;
  EXPECT_TRUE(alerta);
  // This reset is reached because the test uses EXPECT throughout; an ASSERT that failed would
  // return early and leave -03:00 set for the tests that follow.
  TimeZoneDoPrograma() = TTimeZoneConf{};
}

TEST(EventoWriter, DetailsByType) {
  TimeZoneDoPrograma().ModoDeteccao = TTimeZoneModoDeteccao::tzManual;
  TimeZoneDoPrograma().TimeZoneStr = "-03:00";
  const std::string K65 = "35261212345678000195650010000001011123456785";
  const std::string K55 = "35261212345678000195550010000001011123456787";
  TEventoNFe w;
  w.Versao = "1.00";
  // The order of creation matters: evento(i) below counts from here, with 0 the model 65 EPEC, 1
  // the model 55 EPEC, 2 the failed delivery, 3 the interested party and 4 the correction letter.
  TInfEvento &epec65 = w.Evento.New()->InfEvento;
  epec65.tpEvento = TpcnTpEvento::teEPECNFe;
  epec65.chNFe = K65;
  epec65.detEvento.vNF = Currency::FromInt(10);
  TInfEvento &epec55 = w.Evento.New()->InfEvento;
  epec55.tpEvento = TpcnTpEvento::teEPECNFe;
  epec55.chNFe = K55;
  epec55.detEvento.dest.UF = "SP";
  epec55.detEvento.dest.CNPJCPF = "11222333000181";
  TInfEvento &ins = w.Evento.New()->InfEvento;
  ins.tpEvento = TpcnTpEvento::teInsucessoEntregaNFe;
  ins.chNFe = K55;
  ins.detEvento.nTentativa = 2;
  ins.detEvento.UF = "SP";
  TInfEvento &ator = w.Evento.New()->InfEvento;
  ator.tpEvento = TpcnTpEvento::teAtorInteressadoNFe;
  ator.chNFe = K55;
  // This value leaves out both the authorisation type and the condition text that goes with it.
  ator.detEvento.tpAutorizacao = TAutorizacao::taNaoInformar;
  TInfEvento &cce = w.Evento.New()->InfEvento;
  cce.tpEvento = TpcnTpEvento::teCCe;
  cce.chNFe = K55;
  cce.detEvento.xCorrecao = "Correção do endereço de entrega";
  w.GerarXml();
  const std::string &x = w.XmlEnvio;
  // Cuts out event i up to its closing tag, so a match cannot come from a neighbouring event.
  auto evento = [&](int i) {
    size_t p = 0;
    for (int k = 0; k <= i; ++k) p = x.find("<evento ", p + 1);
    return x.substr(p, x.find("</evento>", p) - p);
  };
  EXPECT_EQ(evento(0).find("<dest>"), std::string::npos) << "an NFC-e EPEC without recipient has no dest";
  // For model 65 the totals close detEvento directly and have no vST; for model 55, checked next,
  // they sit inside dest and end with vST. Amounts not set are written as 0.00.
  EXPECT_NE(evento(0).find("<vNF>10.00</vNF><vICMS>0.00</vICMS></detEvento>"), std::string::npos) << evento(0);
  EXPECT_NE(evento(1).find("<vNF>0.00</vNF><vICMS>0.00</vICMS><vST>0.00</vST></dest>"), std::string::npos) << evento(1);
  EXPECT_NE(evento(2).find("<nTentativa>002</nTentativa>"), std::string::npos) << evento(2);
  EXPECT_EQ(evento(3).find("tpAutorizacao"), std::string::npos);
  EXPECT_EQ(evento(3).find("xCondUso"), std::string::npos);
  EXPECT_NE(evento(4).find("Correção do endereço"), std::string::npos) << "accents kept after an interested-party event";

  EXPECT_EQ(w.ObterNomeArquivo(TpcnTpEvento::teCCe), "0-cce.xml");
  EXPECT_EQ(w.ObterNomeArquivo(TpcnTpEvento::teCancSubst), "0-can-eve.xml");
  // The EPEC name is built from the key of the first event in the batch, K65, while the two names
  // above begin with 0 here.
  EXPECT_EQ(w.ObterNomeArquivo(TpcnTpEvento::teEPECNFe), K65 + "-ped-epec.xml");
  // A type without a file name raises instead of returning an empty name.
  EXPECT_EQ(MensagemDe([&] { w.ObterNomeArquivo(TpcnTpEvento::teConcFinanceira); }),
            "Obter nome do arquivo de Evento não Implementado!");
  TimeZoneDoPrograma() = TTimeZoneConf{};
}

}  // namespace

namespace {

TEST(EnvioEvento, AnNFCeEpecInSaoPauloGoesToTheEpecService) {
  Eventos t;
  TInfEvento &e = t.NFe.EventoNFe().Evento.New()->InfEvento;
  e.tpEvento = TpcnTpEvento::teEPECNFe;
  e.chNFe = "35261212345678000195650010000001019123456780";
  e.dhEvento = DfeDateTime::Encode(2026, 12, 15, 11, 0, 0);
  // The stand-in's table has no EPEC address: the lookup names the service and the section it looked in.
  const std::string erro = MensagemDe([&] { t.NFe.EnviarEvento(1); });
  // The failed lookup itself proves the route: nothing is sent, and the message tells which
  // service was sought and in which section.
  EXPECT_NE(erro.find("\"EventoEPEC\""), std::string::npos) << erro;
  EXPECT_NE(erro.find("NFCe_SP_H"), std::string::npos) << erro;
  // A confirmation of receipt goes to the national environment.
  t.NFe.EventoNFe().Evento[0].InfEvento.tpEvento = TpcnTpEvento::teManifDestConfirmacao;
  // The same queued event is turned into a manifestation, and the configured model changes
  // together with the key, from 65 to 55, so that they agree.
  t.NFe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFe);
  t.NFe.EventoNFe().Evento[0].InfEvento.chNFe = "35261212345678000195550010000001011123456787";
  const std::string an = MensagemDe([&] { t.NFe.EnviarEvento(1); });
  // Just the arrival of the batch is checked, not the outcome; the message in an is printed if it
  // fails. The empty test comes first because back() on an empty list is undefined.
  EXPECT_EQ(t.Servidor.Requests().empty() ? std::string() : t.Servidor.Requests().back().Root, "envEvento") << "[" << an << "]";
}

}  // namespace
