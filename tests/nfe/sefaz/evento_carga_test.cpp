// Events loaded from INI text and from a stored processed event; the component's event print and mail operations.
#include <gtest/gtest.h>

#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/danfe_interface.h"
#include "nfe/sefaz/evento_writer.h"
#include "nfe/sefaz/nfe_component.h"
#include "platform/mail.h"
#include "sefaz_fixture.h"
#include "support/smtp_server.h"

namespace {

// The 44 digits are a document key: state 35, year and month 2612, CNPJ 12345678000195, model 65,
// series 001, number 000000101, emission type 1, code 12345678 and check digit 5. The INI rows,
// the stored event and the attachment name below are built from it, so a change here reaches them
// together.
const std::string K = "35261212345678000195650010000001011123456785";

// A row pairs an INI text with the checks on the event list it must give; cce is handed on as the
// second argument of LerFromIni. The same loop runs the rows, so a new case needs no code of its
// own.
TEST(EventoIni, EventsTheirDefaultsAndTheirLists) {
  struct {
    const char *caso;
    std::string ini;
    bool cce;
    std::function<void(const TEventoNFe &)> conferir;
  } casos[] = {
      {"a cancellation with the defaults",
       "[EVENTO]\nidLote=7\n[EVENTO001]\nchNFe=" + K + "\ntpEvento=110111\nnProt=135260000000001\nxJust=erro de digitacao\n",
       false,
       [](const TEventoNFe &w) {
         // ASSERT inside a lambda leaves just that lambda. That keeps Evento[0] from being read on
         // an empty list, while the loop still goes on to the next row.
         ASSERT_EQ(w.Evento.Count(), 1);
         const TInfEvento &e = w.Evento[0].InfEvento;
         EXPECT_EQ(w.idLote, 7);
         EXPECT_EQ(e.tpEvento, TpcnTpEvento::teCancelamento);
         // The INI gives no sequence, event version or application version, so the next three
         // values come from the reader's defaults.
         EXPECT_EQ(e.nSeqEvento, 1);
         EXPECT_EQ(e.versaoEvento, "1.00");
         EXPECT_EQ(e.detEvento.verAplic, "1.0");
         EXPECT_EQ(e.detEvento.nProt, "135260000000001");
       }},
      {"the list starts at EVENTO001", "[EVENTO002]\nchNFe=" + K + "\n", false,
       [](const TEventoNFe &w) { EXPECT_EQ(w.Evento.Count(), 0); }},
      {"CCe forces correction letters with the condition text",
       "[CCE]\nidLote=3\n[EVENTO001]\nchNFe=" + K + "\ntpEvento=110111\nxCorrecao=endereco corrigido\n", true,
       [](const TEventoNFe &w) {
         ASSERT_EQ(w.Evento.Count(), 1);
         EXPECT_EQ(w.idLote, 3);
         // tpEvento=110111 in the INI is the cancellation code, yet the result is a correction
         // letter: in this mode the type read from the text loses.
         EXPECT_EQ(w.Evento[0].InfEvento.tpEvento, TpcnTpEvento::teCCe);
         // The INI carries no condition text, so the standard one is filled in. size() counts
         // bytes, so a change of wording or of encoding moves the 525.
         EXPECT_EQ(w.Evento[0].InfEvento.detEvento.xCondUso().size(), 525u);
       }},
      {"a failed delivery defaults its authority to 92", "[EVENTO001]\nchNFe=" + K + "\ntpEvento=110192\n", false,
       [](const TEventoNFe &w) { EXPECT_EQ(w.Evento[0].InfEvento.detEvento.cOrgaoAutor, 92); }},
      {"one payment of 150.00",
       "[EVENTO001]\nchNFe=" + K + "\ntpEvento=110750\n[detPag001]\nvPag=150.00\ntPag=03\n", false,
       [](const TEventoNFe &w) {
         ASSERT_EQ(w.Evento[0].InfEvento.detEvento.detPag.Count(), 1);
         EXPECT_EQ(w.Evento[0].InfEvento.detEvento.detPag[0].vPag, Currency::FromInt(150));
         EXPECT_EQ(w.Evento[0].InfEvento.detEvento.detPag[0].tPag, TpcnFormaPagamento::fpCartaoCredito);
       }},
      {"an empty vPag gives no payment", "[EVENTO001]\nchNFe=" + K + "\ntpEvento=110750\n[detPag001]\nvPag=\n", false,
       [](const TEventoNFe &w) { EXPECT_EQ(w.Evento[0].InfEvento.detEvento.detPag.Count(), 0); }},
      {"authorised documents keep their digits",
       "[EVENTO001]\nchNFe=" + K + "\ntpEvento=110150\n[autXML01]\nCNPJCPF=11.222.333/0001-81\n", false,
       [](const TEventoNFe &w) {
         ASSERT_EQ(w.Evento[0].InfEvento.detEvento.autXML.Count(), 1);
         // Points, slash and hyphen are dropped: 11.222.333/0001-81 is kept as its 14 digits.
         EXPECT_EQ(w.Evento[0].InfEvento.detEvento.autXML[0].CNPJCPF, "11222333000181");
         EXPECT_EQ(w.Evento[0].InfEvento.detEvento.tpAutorizacao, TAutorizacao::taNaoInformar);
       }},
  };
  for (const auto &c : casos) {
    // A fresh object per row keeps events of one row out of the counts of the next.
    TEventoNFe w;
    EXPECT_TRUE(w.LerFromIni(c.ini, c.cce)) << c.caso;
    c.conferir(w);
  }
  TEventoNFe w;
  // With nothing to read the call raises instead of returning false. A text that is a path is
  // treated as a file name, so a missing file gets a message of its own.
  EXPECT_EQ(MensagemDe([&] { w.LerFromIni(""); }), "String INI informada não é válida.");
  EXPECT_EQ(MensagemDe([&] { w.LerFromIni("/nao/existe.ini"); }), "Arquivo: /nao/existe.ini não encontrado.");
}

TEST(EventoXml, AStoredProcessedEventKeepsItsAnswerAndSignature) {
  // The text holds two protocol numbers: the one ending in 1 is the authorisation being cancelled,
  // inside detEvento, and the one ending in 2 is the answer to the event, inside retEvento. The Id
  // joins "ID", the type 110111, the key and the sequence 01, and the signature's Reference
  // repeats it.
  const std::string proc =
      "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento "
      "Id=\"ID110111" + K + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>" + K +
      "</chNFe><dhEvento>2026-12-15T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
      "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135260000000001"
      "</nProt><xJust>erro de digitacao</xJust></detEvento></infEvento><Signature xmlns=\"http://www.w3.org/2000/09/"
      "xmldsig#\"><SignedInfo><Reference URI=\"#ID110111" + K + "01\"><DigestValue>AAAA</DigestValue></Reference>"
      "</SignedInfo><SignatureValue>BBBB</SignatureValue><KeyInfo><X509Data><X509Certificate>CCCC</X509Certificate>"
      "</X509Data></KeyInfo></Signature></evento><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><nProt>"
      "135260000000002</nProt></infEvento></retEvento></procEventoNFe>";
  TEventoNFe w;
  EXPECT_TRUE(w.LerXMLFromString(proc));
  ASSERT_EQ(w.Evento.Count(), 1);
  EXPECT_EQ(w.Evento[0].RetInfEvento.cStat, 135);
  // Must be the number ending in 2; the one ending in 1 would mean that the request's field was
  // read in place of the answer's.
  EXPECT_EQ(w.Evento[0].RetInfEvento.nProt, "135260000000002");
  EXPECT_EQ(w.Evento[0].InfEvento.detEvento.xJust, "erro de digitacao");
  // A text that cannot be parsed returns false, yet the count goes from 1 to 2, so the return
  // value and not Count() tells whether the read worked.
  EXPECT_FALSE(w.LerXMLFromString("nao e xml"));
  EXPECT_EQ(w.Evento.Count(), 2) << "appended all the same";
}

class ImpressoraDeEventos : public TDANFeInterface {
 public:
  explicit ImpressoraDeEventos(std::filesystem::path pdf) : FPdf(std::move(pdf)) {}
  // Ignores the document, writes fixed bytes that the mail test can recognise, and leaves the path
  // in FArquivoPDF, the base class's field for the file produced.
  void ImprimirEVENTOPDF(TNFe *) override {
    testsupport::WriteFile(FPdf, "%PDF evento");
    FArquivoPDF = FPdf.string();
  }
  std::filesystem::path FPdf;
};

TEST(EventoComponente, PrintNeedsAPrinterAndMailCarriesTheXmlAndThePdf) {
  ComponenteDeTeste t;
  // These two calls must come before SetDANFE, as they check the error raised while no printer is
  // linked.
  EXPECT_EQ(MensagemDe([&] { t.NFe.ImprimirEvento(); }), "Componente DANFE não associado.");
  EXPECT_EQ(MensagemDe([&] { t.NFe.ImprimirInutilizacaoPDF(); }), "Componente DANFE não associado.");
  ImpressoraDeEventos p(t.Pasta / "evento.pdf");
  t.NFe.SetDANFE(&p);
  EXPECT_EQ(MensagemDe([&] { t.NFe.ImprimirInutilizacao(); }),
            "ImprimirINUTILIZACAO não implementado em: TVUDiDFeDANFeReport");

  TInfEvento &e = t.NFe.EventoNFe().Evento.New()->InfEvento;
  e.chNFe = K;
  e.tpEvento = TpcnTpEvento::teCCe;
  e.nSeqEvento = 1;
  std::stringstream s;
  EXPECT_TRUE(t.NFe.GravarStream(s));
  EXPECT_NE(s.str().find("<envEvento"), std::string::npos);

  SmtpServer servidor({});
  TVUDiMail mail;
  mail.Host = "127.0.0.1";
  mail.Port = servidor.PortText();
  mail.From = "loja@exemplo.com.br";
  t.NFe.SetMAIL(&mail);
  t.NFe.EnviarEmailEvento("cliente@exemplo.com.br", "Carta de correção");
  // Stops here when no mail arrived, because the lines below index Messages()[0].
  ASSERT_EQ(servidor.Messages().size(), 1u);
  // The name is the event's Id without its "ID" prefix: type 110110 for teCCe, the key, and
  // nSeqEvento 1 as two digits, 01.
  EXPECT_EQ(servidor.Messages()[0].Attachment("110110" + K + "01-procEventoNFe.xml"), t.NFe.EventoNFe().XmlEnvio);
  EXPECT_EQ(servidor.Messages()[0].Attachment("evento.pdf"), "%PDF evento");
}

}  // namespace
