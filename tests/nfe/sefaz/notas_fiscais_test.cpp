// The document list: signing with the NFC-e supplement, schema and signature checks, loaders, names, saves, mail and print.
#include "nfe/sefaz/notas_fiscais.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/danfe_interface.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "platform/mail.h"
#include "sefaz_fixture.h"
#include "support/smtp_server.h"

namespace {

// Follows notes through the document list from creation to signing, validation, loading, saving,
// printing and mailing. Most tests start from Lista, whose constructor loads the consultation
// addresses that signing needs for the QR code. Nova adds a copy of a sample document, and the
// test then signs or generates it, since the key, the file name and the XML exist only after that
// step. Configuration, handlers, printer and mailer belong to the component, so changing them
// there affects the notes already in the list. Failures are checked by their exact message, which
// MensagemDe captures.
const std::string kBaseSP = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx";

// Both QR code versions get the same base address, so tests can tell them apart by the query part
// alone. The consultation address has no version in its key. CarregarParametrosServicos must
// follow SetParams for the lines to take effect.
void TabelaDeTeste(ZIZUzIVe &nfe) {
  nfe.Configuracoes().WebServices().SetParams(
      {"[NFCe_SP_H]", "URL-QRCode_1.00=" + kBaseSP, "URL-QRCode_2.00=" + kBaseSP,
       "URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"});
  nfe.CarregarParametrosServicos(false);
}

struct Lista : ComponenteDeTeste {
  Lista() { TabelaDeTeste(NFe); }
  TNotasFiscais &Notas() { return NFe.NotasFiscais(); }
  // Returns a reference into the list. Tests keep such references while adding further notes, so
  // the list must not move its notes when it grows.
  NotaFiscal &Nova(const TNFe &doc = NFCeDeTeste()) {
    NotaFiscal &n = Notas().Add();
    n.NFe().Assign(doc);
    return n;
  }
};

// Records what it was asked to print; its PDF is a small file of its own.
class ImpressoraDeTeste : public TDANFeInterface {
 public:
  explicit ImpressoraDeTeste(std::filesystem::path pdf) : FPdf(std::move(pdf)) {}
  std::string ClassName() const override { return "ImpressoraDeTeste"; }
  // Stores the pointer as received. A null entry therefore records a request to print the whole
  // list, as opposed to one note.
  void ImprimirDANFE(TNFe *ANFe) override { Impressos.push_back(ANFe); }
  // Mail takes the attachment from the path left in FArquivoPDF, so the file is written first and
  // its path published afterwards.
  void ImprimirDANFEPDF(TNFe *ANFe) override {
    Impressos.push_back(ANFe);
    testsupport::WriteFile(FPdf, "%PDF-1.4 danfe");
    FArquivoPDF = FPdf.string();
  }
  // The pointers are not owned. They are compared with the address of a note's document, never
  // read.
  std::vector<TNFe *> Impressos;

 private:
  std::filesystem::path FPdf;
};

// Signing a model 65 note yields three things that must agree on one key: the QR code, the
// signature's reference and the ID. The signature refers to infNFe alone, which is why the
// supplement can stand between infNFe and Signature without breaking it.
TEST(NotaFiscal, SignedNFCeGetsItsSupplementVerifiesWithXmlsec1AndValidates) {
  Lista t;
  NotaFiscal &n = t.Nova();
  n.Assinar();
  const std::string K = n.NumID();
  ASSERT_EQ(K.size(), 44u);
  // Searching backwards from position 0 is a starts-with test, so the rest of the QR code is left
  // open.
  EXPECT_EQ(n.NFe().infNFeSupl.qrCode.rfind(kBaseSP + "?p=" + K + "|2|2|1|", 0), 0u) << n.NFe().infNFeSupl.qrCode;
  EXPECT_EQ(n.NFe().infNFeSupl.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
  EXPECT_EQ(n.NFe().signature.URI, "#NFe" + K);
  // 28 characters is the Base64 length of a 20-byte digest: seven groups of four.
  EXPECT_EQ(n.NFe().signature.DigestValue.size(), 28u);
  EXPECT_EQ(n.XMLAssinado(), n.XMLOriginal());
  EXPECT_NE(n.XMLAssinado().find("</infNFe><infNFeSupl><qrCode>"), std::string::npos);
  EXPECT_NE(n.XMLAssinado().find("</infNFeSupl><Signature"), std::string::npos);
  EXPECT_NO_THROW(n.Validar());
  EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
  // The xmlsec1 check is a second opinion, independent of the component's own verification.
  EXPECT_TRUE(XmlSec1Aceita(n.XMLAssinado()));
  EXPECT_TRUE(t.Pasta.Path().empty() || std::filesystem::is_empty(t.Pasta.Path())) << "Arquivos.Salvar off: no file";
}

// The signed NFC-e is what the writer gives for the note as signed, whichever way its end was written.
TEST(NotaFiscal, SignedNFCeIsTheWholeWritingOfTheSignedNote) {
  struct {
    const char *nome;
    TSSLXmlSignLib signer;
    bool identar, contingencia, layout310, duasVezes;
  } casos[] = {
      {"QR code without the digest, xmlsec", TSSLXmlSignLib::xsXmlSec, false, false, false, false},
      {"QR code without the digest, libxml2", TSSLXmlSignLib::xsLibXml2, false, false, false, false},
      {"contingency: the digest is in the QR code", TSSLXmlSignLib::xsXmlSec, false, true, false, false},
      {"layout 3.10: QR code version 1", TSSLXmlSignLib::xsXmlSec, false, false, true, false},
      {"indented", TSSLXmlSignLib::xsXmlSec, true, false, false, false},
      {"indented, in contingency", TSSLXmlSignLib::xsLibXml2, true, true, false, false},
      {"signed again", TSSLXmlSignLib::xsXmlSec, false, false, false, true},
      {"signed again in contingency", TSSLXmlSignLib::xsXmlSec, false, true, false, true},
  };
  for (const auto &c : casos) {
    Lista t;
    t.NFe.Configuracoes().Geral().SetSSLXmlSignLib(c.signer);
    t.NFe.Configuracoes().Geral().SetIdentarXML(c.identar);
    // A note with ten items makes the signed part longer than the usual sample.
    TNFe doc = NFCeDezItens();
    doc.infNFe.Versao = c.layout310 ? 3.10 : 4.00;
    if (c.contingencia) doc.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
    NotaFiscal &n = t.Nova(doc);
    n.Assinar();
    if (c.duasVezes) {
      // The new number changes the key, so the second signing must replace the first supplement
      // and signature. Keeping the old QR code would fail the search for NumID below.
      n.NFe().Ide.nNF += 1;
      n.Assinar();
    }
    const std::string assinado = n.XMLAssinado();
    EXPECT_NE(n.NFe().infNFeSupl.qrCode.find(n.NumID()), std::string::npos) << c.nome;
    // The QR code carries the digest as the hexadecimal of its Base64 characters, not of the
    // decoded bytes: the letter A becomes 41, and 28 characters become 56 digits.
    std::string digestHex;
    // The unsigned type matters for %02x: a negative char would be widened and print more than two
    // digits.
    for (unsigned char b : n.NFe().signature.DigestValue) {
      // Two digits and the closing null.
      char h[3];
      std::snprintf(h, sizeof h, "%02x", b);
      digestHex += h;
    }
    // Compares two conditions, so the digest must be present in contingency or layout 3.10 and
    // absent otherwise.
    EXPECT_EQ(n.NFe().infNFeSupl.qrCode.find(digestHex) != std::string::npos, c.contingencia || c.layout310)
        << c.nome << ": " << n.NFe().infNFeSupl.qrCode;
    // An indented text keeps its line breaks where the signed one had none.
    if (!c.identar) EXPECT_TRUE(n.VerificarAssinatura()) << c.nome << ": " << n.ErroValidacao();
    // Writing the note afresh after signing must give the identical text, including supplement and
    // signature, and must leave the signed text as it was.
    EXPECT_EQ(n.GerarXML(), assinado) << c.nome;
    EXPECT_EQ(n.XMLAssinado(), assinado) << c.nome;
  }
}

// The supplement depends on model and layout. Model 55 gets none, while a 3.10 NFC-e gets a QR
// code with named parameters but no consultation address.
TEST(NotaFiscal, ModelAndLayoutDecideTheSupplement) {
  Lista t;
  TNFe nfe55 = NFCeDeTeste();
  nfe55.Ide.modelo = 55;
  NotaFiscal &a = t.Nova(nfe55);
  a.Assinar();
  EXPECT_TRUE(a.NFe().infNFeSupl.qrCode.empty());
  EXPECT_EQ(a.XMLAssinado().find("infNFeSupl"), std::string::npos);

  TNFe v310 = NFCeDeTeste();
  v310.infNFe.Versao = 3.10;
  NotaFiscal &b = t.Nova(v310);
  b.Assinar();
  EXPECT_NE(b.NFe().infNFeSupl.qrCode.find("&nVersao=100&"), std::string::npos) << "layout 3.10: version 1";
  EXPECT_TRUE(b.NFe().infNFeSupl.urlChave.empty());
}

// The issuer's CNPJ is changed so that it no longer matches the certificate. Without a handler
// this stops the signing, and with one set the same note signs.
TEST(NotaFiscal, CertificateCnpjIsCheckedOnlyWithoutTheBeforeSigningHandler) {
  Lista t;
  TNFe outro = NFCeDeTeste();
  outro.Emit.CNPJCPF = "11222333000181";
  NotaFiscal &n = t.Nova(outro);
  EXPECT_EQ(MensagemDe([&] { n.Assinar(); }), "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");

  bool chamado = false;
  t.NFe.SetOnAntesDeAssinar([&](std::string &, const std::string &, const std::string &, const std::string &,
                                const std::string &, const std::string &) { chamado = true; });
  EXPECT_NO_THROW(n.Assinar());
  EXPECT_TRUE(chamado);
}

// A signing that fails leaves the note as it was written, without a supplement it never got.
TEST(NotaFiscal, AFailedSigningLeavesNoSupplement) {
  Lista t;
  NotaFiscal &n = t.Nova();
  // The exception leaves through Assinar with its text unchanged.
  t.NFe.SetOnAntesDeAssinar([](std::string &, const std::string &, const std::string &, const std::string &,
                               const std::string &, const std::string &) { throw std::runtime_error("sem assinatura"); });
  EXPECT_EQ(MensagemDe([&] { n.Assinar(); }), "sem assinatura");
  EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.empty());
  EXPECT_EQ(n.XMLOriginal().find("infNFeSupl"), std::string::npos);
  // The blank after the name keeps the search from matching infNFeSupl.
  EXPECT_NE(n.XMLOriginal().find("<infNFe "), std::string::npos);
}

// Saving is on in both runs. When just processed documents are to be kept, a signed note without
// an authorisation must not reach the disk.
TEST(NotaFiscal, SigningSavesUnlessOnlyProcessedDocumentsAreKept) {
  for (bool apenasProcessadas : {false, true}) {
    Lista t;
    t.NFe.Configuracoes().Arquivos().SetSalvar(true);
    t.NFe.Configuracoes().Arquivos().SetSalvarApenasNFeProcessadas(apenasProcessadas);
    NotaFiscal &n = t.Nova();
    n.Assinar();
    const std::string arquivo = n.CalcularNomeArquivoCompleto();
    EXPECT_EQ(std::filesystem::exists(arquivo), !apenasProcessadas) << arquivo;
    EXPECT_TRUE(n.NomeArq().empty()) << "the computed name is not kept";
    if (!apenasProcessadas) EXPECT_EQ(testsupport::ReadFile(arquivo), n.XMLAssinado());
  }
}

// Walks through the failure messages. Signing does not stop on an invalid note: it collects
// alerts, and Validar is what throws. With ExibirErroSchema off the exception carries the short
// heading and the alerts, and with it on the complete text.
TEST(NotaFiscal, SchemaAndSignatureFailuresKeepTheirTexts) {
  Lista t;
  TNFe ruim = NFCeDeTeste();
  // An empty issuer name is enough to break the schema.
  ruim.Emit.xNome = "";
  NotaFiscal &n = t.Nova(ruim);
  n.Assinar();
  EXPECT_FALSE(n.Alertas().empty());
  t.NFe.Configuracoes().Geral().SetExibirErroSchema(false);
  EXPECT_EQ(MensagemDe([&] { n.Validar(); }), "Falha na validação dos dados da nota: 101\r\n" + n.Alertas());
  EXPECT_EQ(n.ErroValidacaoCompleto().rfind(n.ErroValidacao() + "\r\n", 0), 0u);
  // The 2 accounts for the CRLF between the short text and the detail, so something must come
  // after it.
  EXPECT_GT(n.ErroValidacaoCompleto().size(), n.ErroValidacao().size() + 2) << "the validator's message follows";
  t.NFe.Configuracoes().Geral().SetExibirErroSchema(true);
  EXPECT_EQ(MensagemDe([&] { n.Validar(); }), n.ErroValidacaoCompleto());

  NotaFiscal &semNFe = t.Notas().Add();
  // A text without an NFe element fails before any schema can be applied to it.
  semNFe.SetXMLOriginal("<outro>nada</outro>");
  EXPECT_THROW(semNFe.Validar(), EVUDiNFeException);
  EXPECT_NE(semNFe.ErroValidacaoCompleto().find("NFe não encontrada no XML"), std::string::npos);

  NotaFiscal &boa = t.Nova();
  boa.Assinar();
  std::string adulterado = boa.XMLAssinado();
  // One letter changes within the 13 characters of the description. The XML stays well formed and
  // the same length, but the digest no longer matches.
  adulterado.replace(adulterado.find("PAO DE QUEIJO"), 13, "PAO DE QUEIJX");
  boa.SetXMLAssinado(adulterado);
  EXPECT_FALSE(boa.VerificarAssinatura());
  EXPECT_EQ(boa.ErroValidacao().rfind("Falha na validação da assinatura da nota: 101\r\n", 0), 0u);

  std::string erros;
  // The list's check gathers the notes' errors into the argument and fails if one note fails.
  EXPECT_FALSE(t.Notas().VerificarAssinatura(erros));
  EXPECT_NE(erros.find("Falha na validação da assinatura da nota: 101"), std::string::npos);
  t.Notas().Clear();
  EXPECT_FALSE(t.Notas().VerificarAssinatura(erros));
  // erros still held the previous failure, so equality shows that the text is replaced, not
  // appended to. The model configured in the component chooses the word NFCe.
  EXPECT_EQ(erros, "Nenhuma NFCe carregada");
}

// Text with markup characters is escaped once on writing and unescaped once on reading. Doing
// either twice would alter the values or the regenerated XML, which must equal the source exactly.
TEST(NotaFiscal, ReadingKeepsEscapedTextAndRoundTrips) {
  Lista t;
  TNFe doc = NFCeDeTeste();
  doc.Det[1].Prod.xProd = "A & B";  // the first item carries the homologation text
  doc.InfAdic.infCpl = "<M6> lacre";
  NotaFiscal &origem = t.Nova(doc);
  const std::string xml = origem.GerarXML();
  ASSERT_NE(xml.find("A &amp; B"), std::string::npos) << xml;
  ASSERT_NE(xml.find("&lt;M6&gt;"), std::string::npos);

  NotaFiscal &lida = t.Notas().Add();
  EXPECT_TRUE(lida.LerXML(xml));
  EXPECT_EQ(lida.NFe().Det[1].Prod.xProd, "A & B");
  EXPECT_EQ(lida.NFe().InfAdic.infCpl, "<M6> lacre");
  EXPECT_EQ(lida.GerarXML(), xml);
}

// Loads the same notes in several wrappings: inside nfeProc with its protocol, two in one text,
// from a file and from a stream. In each case the loader has to cut out the single documents and
// give each its own note.
TEST(TNotasFiscais, LoadersSplitProcessedAndPlainDocuments) {
  Lista t;
  NotaFiscal &a = t.Nova();
  a.Assinar();
  TNFe segundo = NFCeDeTeste();
  segundo.Ide.nNF = 102;
  NotaFiscal &b = t.Nova(segundo);
  b.Assinar();
  // Dropping what precedes the NFe element removes the XML declaration, which may not appear in
  // the middle of a text.
  const std::string nfeA = a.XMLAssinado().substr(a.XMLAssinado().find("<NFe"));
  const std::string nfeB = b.XMLAssinado().substr(b.XMLAssinado().find("<NFe"));
  // The protocol repeats the note's key and digest, so it belongs to this very document. Its cStat
  // 100 is what makes the loaded note count as confirmed.
  const std::string proc = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nfeA +
                           "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>" +
                           a.NumID() + "</chNFe><dhRecbto>2026-12-15T10:31:00-03:00</dhRecbto><nProt>135260000000001"
                           "</nProt><digVal>" + a.NFe().signature.DigestValue +
                           "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>"
                           "</nfeProc>";
  // Clear destroys the notes that a and b refer to, so the key is copied beforehand.
  const std::string chaveA = a.NumID();
  t.Notas().Clear();

  EXPECT_TRUE(t.Notas().LoadFromString(proc));
  ASSERT_EQ(t.Notas().Count(), 1);
  EXPECT_EQ(t.Notas()[0].cStat(), 100);
  EXPECT_TRUE(t.Notas()[0].Confirmada());
  EXPECT_EQ(t.Notas()[0].NFe().procNFe.nProt, "135260000000001");
  EXPECT_EQ(t.Notas()[0].NumID(), chaveA);

  t.Notas().Clear();
  // A byte order mark, a declaration and a line break between the documents must not end up in the
  // pieces.
  EXPECT_TRUE(t.Notas().LoadFromString("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfeA + "\r\n" + nfeB));
  ASSERT_EQ(t.Notas().Count(), 2);
  EXPECT_EQ(t.Notas()[0].NFe().Ide.nNF, 101);
  EXPECT_EQ(t.Notas()[1].NFe().Ide.nNF, 102);
  EXPECT_TRUE(t.Notas()[1].VerificarAssinatura()) << "the pieces keep their signature";

  EXPECT_TRUE(t.Notas().LoadFromString("<nada/>")) << "nothing added, the list already held documents";
  EXPECT_EQ(t.Notas().Count(), 2);
  t.Notas().Clear();
  EXPECT_FALSE(t.Notas().LoadFromString("<nada/>"));

  // A file without a declaration; every document loaded gets the file's name.
  const auto arquivo = t.Pasta / "lote.xml";
  testsupport::WriteFile(arquivo, nfeA + nfeB);
  EXPECT_TRUE(t.Notas().LoadFromFile(arquivo.string()));
  ASSERT_EQ(t.Notas().Count(), 2);
  EXPECT_EQ(t.Notas()[1].NomeArq(), arquivo.string());
  // The file had no declaration, so the one found here was added by the loader.
  EXPECT_EQ(t.Notas()[1].XMLOriginal().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  EXPECT_THROW(t.Notas().LoadFromFile((t.Pasta / "falta.xml").string()), EVUDiNFeException);

  std::stringstream s(proc);
  t.Notas().Clear();
  EXPECT_TRUE(t.Notas().LoadFromStream(s));
  EXPECT_EQ(t.Notas().Count(), 1);
}

TEST(NotaFiscal, FileNamesAndSaves) {
  Lista t;
  NotaFiscal &n = t.Nova();
  // The key names the file, and a new note has none until its XML is generated.
  EXPECT_EQ(MensagemDe([&] { n.CalcularNomeArquivoCompleto(); }), "ID Inválido. Impossível Salvar XML");
  n.GerarXML();
  const std::string K = n.NumID();
  struct {
    const char *caso;
    std::string nome, pasta, esperado;
  } casos[] = {
      {"a name with its own folder is kept", "/outra/pasta/x.xml", "/ignorada", "/outra/pasta/x.xml"},
      {"a folder without separator gets one", "x.xml", "/pasta", "/pasta/x.xml"},
      {"nothing given: the document folder and the key", "", "",
       t.NFe.Configuracoes().Arquivos().GetPathNFe(DfeDateTime{}, n.NFe().Emit.CNPJCPF, n.NFe().Emit.IE, 65) + K +
           "-nfe.xml"},
  };
  for (const auto &c : casos) EXPECT_EQ(n.CalcularNomeArquivoCompleto(c.nome, c.pasta), c.esperado) << c.caso;

  // Unlike CalcularNomeArquivoCompleto, a real save stores the name in NomeArq.
  EXPECT_TRUE(n.GravarXML("", t.Pasta.Path().string()));
  EXPECT_EQ(std::filesystem::path(n.NomeArq()), t.Pasta / (K + "-nfe.xml"));
  EXPECT_EQ(testsupport::ReadFile(n.NomeArq()), n.XMLOriginal());

  // A new key moves the remembered name into the same folder.
  n.NFe().Ide.nNF = 555;
  n.GerarXML();
  EXPECT_EQ(std::filesystem::path(n.NomeArq()), t.Pasta / (n.NumID() + "-nfe.xml"));

  // The stream already holds text, and saving must replace it instead of writing over its
  // beginning.
  std::stringstream s("lixo anterior");
  EXPECT_TRUE(n.GravarStream(s));
  EXPECT_EQ(s.str(), n.XMLOriginal());

  NotaFiscal &m = t.Nova();
  m.NFe().Ide.nNF = 777;
  // No XML was generated for m and the folder sub does not exist yet, so saving the list has to do
  // both.
  EXPECT_TRUE(t.Notas().GravarXML((t.Pasta / "sub").string() + "/"));
  EXPECT_TRUE(std::filesystem::exists(t.Pasta / "sub" / (m.NumID() + "-nfe.xml")));
}

TEST(NotaFiscal, PrintGoesThroughTheLinkedPrinter) {
  Lista t;
  NotaFiscal &n = t.Nova();
  // A single note names the printer after its own model, 65, whereas the list uses the general
  // word DANFE.
  EXPECT_EQ(MensagemDe([&] { n.Imprimir(); }), "Componente DANFCe não associado.");
  EXPECT_EQ(MensagemDe([&] { t.Notas().Imprimir(); }), "Componente DANFE não associado.");
  ImpressoraDeTeste p(t.Pasta / "danfe.pdf");
  p.SetTipoDANFE(TpcnTipoImpressao::tiNFCe);
  t.NFe.SetDANFE(&p);
  n.Imprimir();
  t.Notas().Imprimir();
  // The note passes its own document and the list passes null, leaving the printer to take the
  // whole list.
  EXPECT_EQ(p.Impressos, (std::vector<TNFe *>{&n.NFe(), nullptr}));
  // The test printer does not override the summary, so the base class throws and puts ClassName in
  // the message.
  EXPECT_EQ(MensagemDe([&] { t.Notas().ImprimirResumido(); }),
            "ImprimirDANFEResumido não implementado em: ImpressoraDeTeste");
  EXPECT_EQ(t.Notas().Add().NFe().Ide.tpImp, TpcnTipoImpressao::tiNFCe) << "a new document takes the printer's layout";
}

TEST(NotaFiscal, MailCarriesTheXmlAndThePdf) {
  Lista t;
  NotaFiscal &n = t.Nova();
  n.GerarXML();
  // A missing mailer is reported before anything is sent.
  EXPECT_EQ(MensagemDe([&] { n.EnviarEmail("cliente@exemplo.com.br", "NFC-e"); }), "Componente VUDiMail não associado");

  SmtpServer servidor({});
  TVUDiMail mail;
  mail.Host = "127.0.0.1";
  mail.Port = servidor.PortText();
  mail.From = "loja@exemplo.com.br";
  t.NFe.SetMAIL(&mail);
  ImpressoraDeTeste p(t.Pasta / "danfe.pdf");
  t.NFe.SetDANFE(&p);
  std::vector<TStatusVUDiNFe> estados;
  // The handler reads the status at each change, which records the order as well as the number of
  // changes.
  t.NFe.SetOnStatusChange([&] { estados.push_back(t.NFe.Status()); });

  // The true argument asks for the PDF, which the printer produces during the call and which is
  // attached under its file name. The copy address appears among the server's recipients after the
  // main one.
  n.EnviarEmail("cliente@exemplo.com.br", "Sua NFC-e", {"Segue a nota."}, true, {"copia@exemplo.com.br"});
  auto msgs = servidor.Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].To, (std::vector<std::string>{"cliente@exemplo.com.br", "copia@exemplo.com.br"}));
  EXPECT_EQ(msgs[0].Attachment(n.NumID() + "-nfe.xml"), n.XMLOriginal());
  EXPECT_EQ(msgs[0].Attachment("danfe.pdf"), "%PDF-1.4 danfe");
  EXPECT_EQ(msgs[0].Text(), "Segue a nota.");
  EXPECT_EQ(estados, (std::vector<TStatusVUDiNFe>{TStatusVUDiNFe::stNFeEmail, TStatusVUDiNFe::stIdle}));

  // A failing send still puts the status back.
  estados.clear();
  // Nothing is expected to listen on port 1, so the connection fails, and the time limit keeps the
  // test short.
  mail.Port = "1";
  mail.TimeOutMs = 2000;
  EXPECT_NE(MensagemDe([&] { n.EnviarEmail("cliente@exemplo.com.br", "x", {}, false); }), "");
  EXPECT_EQ(t.NFe.Status(), TStatusVUDiNFe::stIdle);
  // Two changes again: into sending and back to idle.
  EXPECT_EQ(estados.size(), 2u);
}

TEST(TNotasFiscais, OwnerIsTheComponent) {
  // The constructor itself rejects a null owner, so no list can exist without its component.
  EXPECT_EQ(MensagemDe([] { TNotasFiscais l(nullptr); }), "AOwner deve ser do tipo ZIZUzIVe");
}

TEST(NotaFiscal, NewDocumentsTakeTheConfiguredDefaults) {
  Lista t;
  // The emission form must be set before Add, as the defaults are taken when the note is created.
  t.NFe.Configuracoes().Geral().SetFormaEmissao(TpcnTipoEmissao::teOffLine);
  NotaFiscal &n = t.Notas().Add();
  EXPECT_EQ(n.NFe().Ide.modelo, 65);
  EXPECT_DOUBLE_EQ(n.NFe().infNFe.Versao, 4.0);
  EXPECT_EQ(n.NFe().Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(n.NFe().Ide.tpEmis, TpcnTipoEmissao::teOffLine);
  EXPECT_EQ(n.NFe().Ide.verProc, "VUDiNFe");
  EXPECT_EQ(n.NFe().Emit.EnderEmit.nro, "SEM NUMERO");
  // Nova neither generates nor signs, so the signature found below comes from the read itself.
  NotaFiscal &s = t.Nova();
  EXPECT_NE(s.XMLAssinado().find("<Signature"), std::string::npos) << "reading the signed text signs first";
}

}  // namespace
