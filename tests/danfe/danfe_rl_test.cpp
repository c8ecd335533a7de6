// The A4 DANFE printer: PDFs read back with pdftotext, pdfinfo and zbarimg, layout vectors, events, voiding, CUPS.
#include "danfe/danfe_rl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>
#include <sstream>

#include "danfe/danfe_rl_retrato.h"
#include "danfe_fixture.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_samples.h"
#include "nfe/sefaz/evento_writer.h"
#include "nfe/sefaz/inut_nfe.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/print/report_printer.h"
#include "platform/report/report_controls.h"
#include "platform/report/report_fixture.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "support/cups_server.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using reporttest::InOrder;
using reporttest::PdfInfo;
using reporttest::PdfText;

// An empty part is found in any text, so a check that a text is absent must skip an empty string,
// as StatusVariants does with its homologation row.
bool Tem(const std::string &texto, const std::string &parte) { return texto.find(parte) != std::string::npos; }

// The normal-regime sample with a key, a protocol and enough items for three pages.
TNFe NFeLonga(int itens = 70) {
  // itens is the number of items to reach, not to add: the loop only fills up, so a sample that
  // already holds that many keeps its own items. Each new item repeats the first one except for
  // its number, code and name; the 70th gets nItem 70, cProd "2070" and the name ending in 70.
  TNFe nfe = AmostraNFeRegimeNormal();
  nfe.Ide.nNF = 2001;
  nfe.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
  // Held by value, so the template does not depend on a collection that grows while the loop runs.
  const TDetCollectionItem modelo = *nfe.Det.Items(0);
  while (nfe.Det.Count() < itens) {
    TDetCollectionItem &i = *nfe.Det.New();
    i = modelo;
    i.Prod.nItem = nfe.Det.Count();
    i.Prod.cProd = std::to_string(2000 + nfe.Det.Count());
    i.Prod.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(nfe.Det.Count());
  }
  // The key is built from the document's fields, so this must come after nNF is set. A test that
  // later changes the number or the emission type has to build the ID again, or the printed key
  // and the PDF's file name would belong to the earlier values.
  nfe.infNFe.ID = "NFe" + ChaveDaAmostra(nfe);
  nfe.procNFe.cStat = 100;
  nfe.procNFe.nProt = "135260000654321";
  nfe.procNFe.dhRecbto = DfeDateTime::Encode(2026, 12, 15, 11, 0, 0);
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
  return nfe;
}

// Dropping the "NFe" prefix leaves the bare key, the form found in the bar codes and in the PDF
// file names.
std::string Chave(const TNFe &nfe) { return SomenteDigitosDFe(nfe.infNFe.ID); }

// Every text on the laid-out pages (optionally of one page), one per line.
std::string Textos(const ReportDocument &doc, int pagina = -1) {
  // Each text ends in a line feed, so a test can match a whole caption or the end of one:
  // "\nCNPJ\n" does not match "CNPJ / CPF", and "Nº 2001\n" does not match a longer number.
  std::string r;
  for (int p = 0; p < doc.PageCount(); ++p) {
    if (pagina >= 0 && p != pagina) continue;
    // Only controls placed in bands are visited. The landscape stub strip lies in the page's
    // Background, so its texts do not appear in the result.
    for (const auto &b : doc.Pages()[p].Bands)
      for (const auto &c : b.Controls)
        if (const auto *t = dynamic_cast<const ReportText *>(c.Control.get())) r += t->Text.toStdString() + "\n";
  }
  return r;
}

// Searches the bands in page order and returns the first control of that name. Names repeat with
// every item row, so txtQuantidade means the first item on the page. The result points into the
// document and must not be used after it is gone; null means that the page has no such control.
const ReportPlacedControl *Controle(const ReportDocument &doc, const QString &nome, int pagina = 0) {
  for (const auto &b : doc.Pages().at(pagina).Bands)
    for (const auto &c : b.Controls)
      if (c.Control->Name == nome) return &c;
  return nullptr;
}

struct Impressora {
  // Each test writes its PDFs into a directory of its own. The directory is declared before the
  // printer, so it is also destroyed after it.
  Impressora() { danfe.SetPathPDF(pasta.Path().string() + "/"); }
  testsupport::TempDir pasta;
  ZIZUzIVeDANFeRL danfe;
  // The form of one document, laid out.
  ReportDocument Layout(TNFe &nfe, std::unique_ptr<TfrlDANFeRL> &form) {
    // The form is handed to the caller, who decides how long it lives; the document is built from
    // its RLNFe report.
    form = danfe.CriarFormulario(nfe);
    return ReportDocument::Build(form->RLNFe);
  }
  ReportDocument Layout(TNFe &nfe) {
    // The form dies when this overload returns while the document lives on, so tests using it may
    // read only what the document itself holds.
    std::unique_ptr<TfrlDANFeRL> form;
    return Layout(nfe, form);
  }
};

// Keeps what the printer hands to the output service.
struct SaidaGravada : ReportOutputService {
  // The output service is one global slot. The recorder occupies it for its own lifetime and the
  // destructor empties it, so two recorders must not overlap and a test limits the recording by
  // scope.
  SaidaGravada() { ReportOutputService::Install(this); }
  ~SaidaGravada() override { ReportOutputService::Install(nullptr); }
  void Print(const ReportDocument &document, const ReportPrintOptions &options) override {
    // Stored as a copy, because the reference is only known to be good during the call and the
    // tests look at the pages afterwards.
    documentos.push_back(document);
    titulos.push_back(options.JobTitle.toStdString());
  }
  void Preview(const ReportDocument &document, const ReportPrintOptions &options, const ReportPdfFilter &) override {
    documentos.push_back(document);
    // Print records the job title and Preview the preview title, so the title a test can expect
    // depends on which of the two the printer took.
    titulos.push_back(options.PreviewTitle.toStdString());
  }
  std::vector<ReportDocument> documentos;
  std::vector<std::string> titulos;
};

// Goes the whole way from document to file and reads the result with outside tools. The 70 items
// matter: they fill exactly the three pages that the page captions, the form feed count and the
// continuation headings rely on.
TEST(DanfeRL, PortraitPdfOfThreePagesWithKeyStubBlocksAndBarCode) {
  Impressora i;
  TNFe nfe = NFeLonga();
  i.danfe.ImprimirDANFEPDF(&nfe);
  const fs::path pdf = i.danfe.ArquivoPDF();
  EXPECT_EQ(pdf, i.pasta / (Chave(nfe) + "-nfe.pdf"));
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(PdfInfo(pdf, "Pages"), "3");
  EXPECT_EQ(PdfInfo(pdf, "Title"), "DANFE - Nota fiscal nº 000.002.001");
  EXPECT_EQ(PdfInfo(pdf, "Creator"), "Projeto VUDi (Componente NF-e)");
  EXPECT_TRUE(Tem(PdfInfo(pdf, "Keywords"), "Destinatário: COMERCIAL CAMPINEIRA LTDA; CNPJ: 11444777000161"))
      << PdfInfo(pdf, "Keywords");
  const std::string texto = PdfText(pdf);
  const std::string grupos = AgruparChaveAcesso(Chave(nfe));
  // The order is part of the check. The continuation heading has to follow "fl. 2/3", which shows
  // that the items ran over to page 2 and that the heading is not on page 1.
  EXPECT_TRUE(InOrder(texto, {"RECEBEMOS DE", "DANFE", "fl. 1/3", "DESTINATÁRIO / REMETENTE", "FATURA", "DUPLICATAS",
                              "CÁLCULO DO IMPOSTO", "TRANSPORTADOR / VOLUMES TRANSPORTADOS",
                              "DADOS DO PRODUTO / SERVIÇOS", "DADOS ADICIONAIS", "fl. 2/3",
                              "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS", "fl. 3/3"}))
      << texto;
  EXPECT_TRUE(Tem(texto, grupos.substr(0, 24))) << texto;
  EXPECT_TRUE(Tem(texto, "135260000654321 15/12/2026 11:00:00"));
  EXPECT_TRUE(Tem(texto, "COMERCIAL CAMPINEIRA LTDA"));
  EXPECT_TRUE(Tem(texto, "PRODUTO DE TESTE NUMERO 70"));
  // pdftotext closes every page with a form feed, the last one too, so three pages give three of
  // them.
  EXPECT_EQ(std::count(texto.begin(), texto.end(), '\f'), 3);
  // Runs from the first form feed to the end of the text, so the absence checks below cover page 3
  // as well as page 2.
  const std::string pagina2 = texto.substr(texto.find('\f') + 1);
  EXPECT_FALSE(Tem(pagina2, "RECEBEMOS DE")) << "the stub prints on page 1 only";
  EXPECT_FALSE(Tem(pagina2, "CÁLCULO DO IMPOSTO"));

  // Written to the artifact directory and not to the temporary one, so the picture is still there
  // to look at after the test. The bar code is then read from this picture, which proves that it
  // can be scanned as drawn.
  const fs::path png = testsupport::ArtifactDir() / "danfe_retrato.png";
  fs::create_directories(png.parent_path());
  reporttest::PdfPageToPng(pdf, 1, png);
  EXPECT_TRUE(Tem(reporttest::Barcodes(png), Chave(nfe))) << reporttest::Barcodes(png);
}

TEST(DanfeRL, FsdaContingencyKeyInTheSecondBarCode) {
  Impressora i;
  TNFe nfe = NFeLonga(3);
  // The access key contains the emission type, so the ID is built again after this change. The
  // protocol is emptied as well, since in this case the document has not been authorised yet.
  nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
  nfe.Ide.dhCont = DfeDateTime::Encode(2026, 12, 15, 9, 0, 0);
  nfe.Ide.xJust = "Falha de comunicacao com a SEFAZ autorizadora";
  nfe.infNFe.ID = "NFe" + ChaveDaAmostra(nfe);
  nfe.procNFe = TProcNFe();
  i.danfe.ImprimirDANFEPDF(&nfe);
  const std::string texto = PdfText(i.danfe.ArquivoPDF());
  EXPECT_TRUE(Tem(texto, "DADOS DA NF-E")) << texto;
  EXPECT_TRUE(Tem(texto, "DANFE em Contingência - Impresso em decorrência de problemas técnicos"));
  EXPECT_TRUE(Tem(texto, "Data / Hora da entrada em contingência: 15/12/2026 09:00:00 Motivo contingência: Falha"));
  const std::string dados = ZIZUzIVe::GerarChaveContingencia(nfe);
  // Asserted before the search below: an empty code would be found in any scan result and the
  // check would pass without a second bar code.
  ASSERT_EQ(dados.size(), 36u);
  const fs::path png = i.pasta / "fsda.png";
  reporttest::PdfPageToPng(i.danfe.ArquivoPDF(), 1, png);
  const std::string codigos = reporttest::Barcodes(png);
  EXPECT_TRUE(Tem(codigos, Chave(nfe))) << codigos;
  EXPECT_TRUE(Tem(codigos, dados)) << codigos;
}

TEST(DanfeRL, StatusVariants) {
  // One row for each status. presente must occur in the laid-out texts, ausente must not (empty
  // means nothing to check), and banner tells whether page 1 carries the band for cancelled or
  // denied documents.
  struct Caso {
    const char *nome;
    int cStat;
    TpcnTipoAmbiente amb;
    const char *presente;
    const char *ausente;
    bool banner;
  } casos[] = {
      {"authorised", 100, TpcnTipoAmbiente::taProducao, "135260000654321", "NF-e CANCELADA", false},
      {"150 prints like 100, with the protocol", 150, TpcnTipoAmbiente::taProducao, "135260000654321",
       "Autorizado o uso", false},
      {"cancelled by status", 101, TpcnTipoAmbiente::taProducao, "NF-e CANCELADA", "NF-e DENEGADA", true},
      {"denied", 110, TpcnTipoAmbiente::taProducao, "NF-e DENEGADA", "NF-e CANCELADA", true},
      {"other status shows the reason, no protocol", 999, TpcnTipoAmbiente::taProducao, "Autorizado o uso",
       "135260000654321", false},
      {"not sent", 0, TpcnTipoAmbiente::taProducao, "NF-E NÃO ENVIADA PARA SEFAZ", "135260000654321", false},
      {"homologation", 100, TpcnTipoAmbiente::taHomologacao, "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL", "",
       false},
  };
  for (const auto &c : casos) {
    Impressora i;
    TNFe nfe = NFeLonga(3);
    // Only the status and the environment change; protocol number and reason stay those of
    // NFeLonga. That is why status 999 is expected to show "Autorizado o uso": it is the unchanged
    // reason text, printed where 100 and 150 print the protocol.
    nfe.procNFe.cStat = c.cStat;
    nfe.Ide.tpAmb = c.amb;
    const ReportDocument doc = i.Layout(nfe);
    const std::string t = Textos(doc);
    EXPECT_TRUE(Tem(t, c.presente)) << c.nome << "\n" << t;
    if (*c.ausente) EXPECT_FALSE(Tem(t, c.ausente)) << c.nome;
    EXPECT_EQ(doc.Pages()[0].FindBand("rlbCanceladaDenegada") != nullptr, c.banner) << c.nome;
  }
  // The cancelled print: banner on every page, flag cleared afterwards.
  SaidaGravada saida;
  Impressora i;
  TNFe nfe = NFeLonga();
  // The document still has status 100, so the banner can only come from this call. The flag behind
  // it must be off again afterwards, or the next ordinary print from the same printer would come
  // out as cancelled.
  i.danfe.ImprimirDANFECancelado(&nfe);
  EXPECT_FALSE(i.danfe.Cancelada());
  ASSERT_EQ(saida.documentos.size(), 1u);
  const ReportDocument &doc = saida.documentos[0];
  ASSERT_EQ(doc.PageCount(), 3);
  for (int p = 0; p < 3; ++p) EXPECT_NE(doc.Pages()[p].FindBand("rlbCanceladaDenegada"), nullptr) << p;
  EXPECT_TRUE(Tem(Textos(doc, 2), "NF-e CANCELADA"));
  EXPECT_EQ(saida.titulos[0], "DANFe");
}

TEST(DanfeRL, LayoutVectors) {
  // Heights follow from the rows: the frame is 27 for one row and 13 more for each further one,
  // and the band is 17 higher than the frame. Five duplicates at four per row make two rows, so 27
  // + 13 = 40 and a band of 57. Sixty make fifteen rows, so 14 * 13 + 27 = 209 and a band of 226.
  // A negative height or an empty band name leaves that check out.
  struct Caso {
    const char *nome;
    int duplicatas;
    TpcnImprimeDescAcrescItem desconto;
    const char *controle;
    double largura, altura;  // of the control; < 0: not checked
    const char *banda;
    double alturaBanda;
  } casos[] = {
      {"five duplicates: two rows", 5, TpcnImprimeDescAcrescItem::idaiSempre, "rllDupQuadro", 740, 40, "rlbFatura", 57},
      {"four duplicates: one row", 4, TpcnImprimeDescAcrescItem::idaiSempre, "rllDupQuadro", 740, 27, "rlbFatura", 44},
      {"sixty-one duplicates: sixty printed", 61, TpcnImprimeDescAcrescItem::idaiSempre, "rllDupQuadro", 740,
       14 * 13 + 27, "rlbFatura", 14 * 13 + 27 + 17},
      {"no discount column: quantity 61", 2, TpcnImprimeDescAcrescItem::idaiComValor, "txtQuantidade", 61, -1, "", 0},
      {"no discount column: unit value 61", 2, TpcnImprimeDescAcrescItem::idaiComValor, "txtValorUnitario", 61, -1, "",
       0},
      {"no discount column: total 64", 2, TpcnImprimeDescAcrescItem::idaiComValor, "txtValorTotal", 64, -1, "", 0},
      {"discount column: quantity 45", 2, TpcnImprimeDescAcrescItem::idaiSempre, "txtQuantidade", 45, -1, "", 0},
  };
  for (const auto &c : casos) {
    Impressora i;
    i.danfe.ImprimeDescAcrescItem = c.desconto;
    TNFe nfe = NFeLonga(3);
    // With no discount in the totals, the idaiComValor rows are laid out without the discount
    // column and its space goes to the other value columns; the quantity grows from 45 to 61. The
    // idaiSempre rows keep the column all the same.
    nfe.Total.ICMSTot.vDesc = Currency();
    nfe.Cobr.Dup.Clear();
    for (int d = 0; d < c.duplicatas; ++d) {
      auto *dup = nfe.Cobr.Dup.New();
      // Zero-padded to three digits: d = 0 gives "001" and d = 60 gives "061".
      dup->nDup = QStringLiteral("%1").arg(d + 1, 3, 10, QChar('0')).toStdString();
      // The remainder keeps the day between 1 and 28, valid in any month; d = 28 starts again at
      // day 1.
      dup->dVenc = DfeDateTime::Encode(2027, 1, 1 + d % 28);
      dup->vDup = Currency::FromDouble(10);
    }
    const ReportDocument doc = i.Layout(nfe);
    const ReportPlacedControl *ctl = Controle(doc, c.controle);
    // An assertion and not an expectation, because the lines below dereference the pointer.
    ASSERT_NE(ctl, nullptr) << c.nome;
    EXPECT_NEAR(ctl->Rect.width(), c.largura, 0.01) << c.nome;
    if (c.altura >= 0) EXPECT_NEAR(ctl->Rect.height(), c.altura, 0.01) << c.nome;
    if (*c.banda) {
      const ReportPlacedBand *b = doc.Pages()[0].FindBand(c.banda);
      ASSERT_NE(b, nullptr) << c.nome;
      EXPECT_NEAR(b->Rect.height(), c.alturaBanda, 0.01) << c.nome;
    }
    if (c.duplicatas == 61) {
      // The number in the control's name counts duplicates from 1, so 60 is the last one printed
      // and 61 the first one dropped.
      EXPECT_NE(Controle(doc, "rllDup60_0"), nullptr);
      EXPECT_EQ(Controle(doc, "rllDup61_0"), nullptr) << "the 61st duplicate is not printed";
    }
  }
  // The grid rule and the transport frame growing with the volumes.
  EXPECT_EQ(TfrlDANFeRLRetrato::CalcularAlturaQuadro(17, 4), 4 * 13 + 27);
  Impressora i;
  TNFe nfe = NFeLonga(3);
  while (nfe.Transp.Vol.Count() < 3) *nfe.Transp.Vol.New() = *nfe.Transp.Vol.Items(0);
  const ReportDocument doc = i.Layout(nfe);
  // One volume needs 3 * 30 + 1 = 91, and each further volume adds a line of 13; three volumes
  // give 91 + 26 = 117.
  EXPECT_NEAR(Controle(doc, "rliTransp")->Rect.height(), 3 * 30 + 1 + 2 * 13, 0.01);
  EXPECT_NE(Controle(doc, "rllTransEspecie2"), nullptr);
}

// The words carry running numbers, so the cut can be checked without knowing where it falls: if
// the box ends with observacao80, the continuation has to start with observacao81. A lost,
// repeated or split word breaks that sequence.
TEST(DanfeRL, AdditionalDataSplitsAtAWordAndContinuesOnPageTwo) {
  Impressora i;
  TNFe nfe = NFeLonga(3);
  std::string longo;
  for (int n = 0; n < 150; ++n) longo += "observacao" + std::to_string(n) + " ";
  nfe.InfAdic.infCpl = longo;
  std::unique_ptr<TfrlDANFeRL> form;
  const ReportDocument doc = i.Layout(nfe, form);
  // The continuation is looked up on the second page next, so the page has to exist first.
  ASSERT_EQ(doc.PageCount(), 2);
  const auto *caixa = dynamic_cast<const ReportMemo *>(Controle(doc, "rlmDadosAdicionais")->Control.get());
  const ReportPlacedControl *cont = Controle(doc, "rlmContinuacaoDadosAdicionais", 1);
  ASSERT_NE(cont, nullptr) << "the continuation starts on page 2";
  // Takes the last word in the box. A trailing blank would make it empty and fail the prefix check
  // below.
  const QString fim = caixa->Text.section(' ', -1);
  const QString inicio = dynamic_cast<const ReportMemo *>(cont->Control.get())->Text.section(' ', 0, 0);
  EXPECT_TRUE(fim.startsWith("observacao")) << fim.toStdString();
  // "observacao" has ten letters, so mid(10) leaves just the number of the word.
  EXPECT_EQ(fim.mid(10).toInt() + 1, inicio.mid(10).toInt()) << "cut between two words, none lost";

  i.danfe.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = true;
  // Cut down to words 0 to 94: still too long for the box, but short enough for the remainder to
  // fit below the items on page 1.
  nfe.InfAdic.infCpl = longo.substr(0, longo.find("observacao95 "));
  EXPECT_NE(Controle(i.Layout(nfe), "rlmContinuacaoDadosAdicionais", 0), nullptr) << "right after the items";
  // The continuation option stays on, so its absence from page 1 now comes from the box having
  // grown past 136 to take in the text.
  i.danfe.ExpandirDadosAdicionaisAuto = true;
  const ReportDocument expandido = i.Layout(nfe);
  EXPECT_EQ(Controle(expandido, "rlmContinuacaoDadosAdicionais", 0), nullptr);
  EXPECT_GT(Controle(expandido, "rliDadosAdicionais")->Rect.height(), 136);
}

TEST(DanfeRL, ComponentDocumentsChainIntoOneJobAndOnePdfEach) {
  Impressora i;
  ZIZUzIVe componente;
  i.danfe.SetVUDiNFe(&componente);
  TNFe a = NFeLonga();
  TNFe b = NFeLonga(3);
  // A new number needs a new key; otherwise both documents would produce the same PDF file name.
  b.Ide.nNF = 2002;
  b.infNFe.ID = "NFe" + ChaveDaAmostra(b);
  componente.NotasFiscais().Add().NFe() = a;
  componente.NotasFiscais().Add().NFe() = b;
  {
    // The recorder lives only in this block, so the output service slot is empty again before the
    // PDF calls below.
    SaidaGravada saida;
    i.danfe.MostraPreview = false;
    i.danfe.ImprimirDANFE();
    ASSERT_EQ(saida.documentos.size(), 1u);
    const ReportDocument &doc = saida.documentos[0];
    // The two documents become one job of 3 + 1 pages. Number and Count restart with the second
    // document: index 2 is page 3 of 3, index 3 is page 1 of 1.
    ASSERT_EQ(doc.PageCount(), 4);
    EXPECT_EQ(doc.Pages()[2].Number, 3);
    EXPECT_EQ(doc.Pages()[2].Count, 3);
    EXPECT_EQ(doc.Pages()[3].Number, 1);
    EXPECT_EQ(doc.Pages()[3].Count, 1) << "each document counts its own pages";
  }
  i.danfe.ImprimirDANFEPDF();
  // ArquivoPDF joins the paths with CR LF in printing order, with none after the last one. Code
  // that handles several documents must split it, as the event test does.
  const std::string esperado = (i.pasta / (Chave(a) + "-nfe.pdf")).string() + "\r\n" +
                               (i.pasta / (Chave(b) + "-nfe.pdf")).string();
  EXPECT_EQ(i.danfe.ArquivoPDF(), esperado);
  EXPECT_EQ(PdfInfo(i.pasta / (Chave(b) + "-nfe.pdf"), "Pages"), "1");
  std::stringstream stream;
  i.danfe.ImprimirDANFEPDF(stream);
  EXPECT_EQ(stream.str().substr(0, 5), "%PDF-");
  const fs::path ultimo = i.pasta / "ultimo.pdf";
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // pdfinfo opens it.
  std::ofstream(ultimo, std::ios::binary) << stream.str();
  EXPECT_EQ(PdfInfo(ultimo, "Title"), "DANFE - Nota fiscal nº 000.002.002") << "the stream holds the last document";
  // componente was declared after the printer and is destroyed before it, so the link is cut while
  // both still exist.
  i.danfe.SetVUDiNFe(nullptr);
}

TEST(DanfeRL, OptionsAndCaptions) {
  Impressora i;
  // The GTIN option is tied to the landscape layout. Setting it under portrait has no effect and
  // is not remembered, so it is still off after the switch to landscape; going back to portrait
  // clears it. The layout must therefore be chosen before the option.
  i.danfe.SetExibeEAN(true);
  EXPECT_FALSE(i.danfe.ExibeEAN()) << "never under portrait";
  i.danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
  EXPECT_FALSE(i.danfe.ExibeEAN());
  i.danfe.SetExibeEAN(true);
  EXPECT_TRUE(i.danfe.ExibeEAN());
  i.danfe.SetTipoDANFE(TpcnTipoImpressao::tiRetrato);
  EXPECT_FALSE(i.danfe.ExibeEAN());

  TNFe nfe = NFeLonga(3);
  i.danfe.FormatarNumeroDocumento = false;
  i.danfe.ExibeResumoCanhoto = false;
  i.danfe.LarguraCodProd = 120;
  i.danfe.Usuario = "OPERADOR 1";
  const ReportDocument doc = i.Layout(nfe);
  const std::string t = Textos(doc);
  EXPECT_TRUE(Tem(t, "Nº 2001\n"));
  EXPECT_TRUE(Tem(t, "CÓDIGO DO PRODUTO / SERVIÇO"));
  EXPECT_TRUE(Tem(t, "DATA / HORA DA IMPRESSÃO: "));
  EXPECT_TRUE(Tem(t, " - OPERADOR 1"));
  EXPECT_FALSE(Tem(t, "EMISSÃO: ")) << "no stub summary";
  const ReportPlacedBand *stub = doc.Pages()[0].FindBand("rlbReciboHeader");
  ASSERT_NE(stub, nullptr);
  // Without the summary, the middle of the rliCanhoto1 line lies 15 below the top of the stub
  // band.
  EXPECT_NEAR(Controle(doc, "rliCanhoto1")->Rect.center().y() - stub->Rect.top(), 15, 0.01);

  // The stub at the foot of page 1.
  i.danfe.PosCanhoto = TPosRecibo::prRodape;
  const ReportDocument rodape = i.Layout(nfe);
  const ReportPage &p1 = rodape.Pages()[0];
  // At the foot the order from top to bottom is additional data, dividing line, stub; the dividing
  // line therefore has to lie above the stub.
  EXPECT_GT(p1.FindBand("rlbReciboHeader")->Rect.top(), p1.FindBand("rlbDadosAdicionais")->Rect.top());
  EXPECT_GT(p1.FindBand("rlbReciboHeader")->Rect.top(), p1.FindBand("rlbDivisaoRecibo")->Rect.top());
}

TEST(DanfeRL, LandscapeLayout) {
  Impressora i;
  i.danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
  TNFe nfe = NFeLonga(60);
  i.danfe.ImprimirDANFEPDF(&nfe);
  const fs::path pdf = i.danfe.ArquivoPDF();
  EXPECT_EQ(PdfInfo(pdf, "Page size"), "842 x 595 pts (A4)");
  // The number of pages is read from the file and put into the expected captions. Only the lower
  // bound of three is fixed, so small changes in row height do not break the test.
  const int paginas = std::stoi(PdfInfo(pdf, "Pages"));
  EXPECT_GE(paginas, 3);
  const std::string texto = PdfText(pdf);
  const std::string n = std::to_string(paginas);
  EXPECT_TRUE(Tem(texto, "RECEBEMOS DE MERCEARIA BOA VISTA LTDA")) << texto;
  EXPECT_TRUE(InOrder(texto, {"FL. 1/" + n, "NOME / RAZÃO SOCIAL", "Nº DUPLICATA", "BASE DE CÁLCULO DO ICMS",
                              "FRETE POR CONTA", "INFORMAÇÕES COMPLEMENTARES", "FL. 2/" + n,
                              "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS"}))
      << texto;
  for (const char *titulo : {"DESTINATÁRIO", "/ REMETENTE", "CÁLCULO", "DO IMPOSTO", "TRANSPORTADOR", "VOL. TRANSP."})
    EXPECT_TRUE(Tem(texto, titulo)) << titulo;
  EXPECT_TRUE(Tem(texto, "SÉRIE 1\n")) << "the series is not padded";
  EXPECT_FALSE(Tem(texto.substr(texto.find('\f')), "RECEBEMOS DE")) << "the strip prints on page 1 only";
  const fs::path png = testsupport::ArtifactDir() / "danfe_paisagem.png";
  reporttest::PdfPageToPng(pdf, 1, png);
  EXPECT_TRUE(Tem(reporttest::Barcodes(png), Chave(nfe)));

  // Duplicates five per row under "DUPL" or "DUPLICATA".
  for (const auto &[quantas, caixa, banda, titulo] :
       {std::tuple{4, 27.0, 28.0, "DUPL"}, std::tuple{11, 51.0, 52.0, "DUPLICATA"}}) {
    TNFe doc = NFeLonga(3);
    while (doc.Cobr.Dup.Count() < quantas) *doc.Cobr.Dup.New() = *doc.Cobr.Dup.Items(0);
    // Four duplicates fill one row, 27 high. Eleven need three rows at five per row, 27 + 2 * 12 =
    // 51. The band is 1 higher than the frame in both cases, and the longer title is used only in
    // the taller one.
    const ReportDocument l = i.Layout(doc);
    EXPECT_NEAR(l.Pages()[0].FindBand("rlbFatura")->Rect.height(), banda, 0.01) << quantas;
    EXPECT_NEAR(Controle(l, "rllDupQuadro")->Rect.height(), caixa, 0.01) << quantas;
    EXPECT_EQ(dynamic_cast<const ReportLabel *>(Controle(l, "rllDupTitulo")->Control.get())->Text.toStdString(), titulo);
  }
  // Net totals: an item of 100,00 with 10,00 off prints 10,00 and 90,00.
  TNFe doc = NFeLonga(1);
  doc.Det.Items(0)->Prod.vDesc = Currency::FromDouble(10);
  // The discount is set on the item and in the totals alike, so the two stay consistent.
  doc.Total.ICMSTot.vDesc = Currency::FromDouble(10);
  i.danfe.ImprimeTotalLiquido = true;
  const ReportDocument l = i.Layout(doc);
  const auto texto0 = [&](const ReportDocument &d, const char *nome) {
    return dynamic_cast<const ReportText *>(Controle(d, nome)->Control.get())->Text.toStdString();
  };
  // With the net total switched on, the two controls hold other values than their names suggest:
  // txtValorTotal shows the discount of 10,00 and txtDesconto the net value, 100,00 - 10,00 =
  // 90,00.
  EXPECT_EQ(texto0(l, "txtValorTotal"), "10,00");
  EXPECT_EQ(texto0(l, "txtDesconto"), "90,00");
  EXPECT_TRUE(Tem(Textos(l), "VALOR\nLÍQUIDO"));
  i.danfe.ImprimeDescPorPercentual = true;
  const ReportDocument perc = i.Layout(doc);
  // Laying out a document changes the printer's own option here. A later layout that wants the net
  // total must turn off the percentage and set ImprimeTotalLiquido again.
  EXPECT_FALSE(i.danfe.ImprimeTotalLiquido) << "a percent discount turns the net total off for good";
  EXPECT_EQ(texto0(perc, "txtDesconto"), "10,00") << "10 of 100 is 10 %";
  EXPECT_TRUE(Tem(Textos(perc), "PERC.(%)"));
  // The GTIN column: 70 wide, the description ending where it did.
  const double fimDescricao = Controle(l, "txtDescricao")->Rect.right();
  i.danfe.SetExibeEAN(true);
  const ReportDocument ean = i.Layout(doc);
  // The text sits 1 inside its column on both sides, so the 70 wide column leaves 68.
  EXPECT_NEAR(Controle(ean, "txtEAN")->Rect.width(), 68, 0.01);
  EXPECT_EQ(texto0(ean, "txtEAN"), doc.Det.Items(0)->Prod.cEAN);
  EXPECT_NEAR(Controle(ean, "txtDescricao")->Rect.right(), fimDescricao, 0.01);
  EXPECT_TRUE(Tem(Textos(ean), "EAN\n"));
  // A cancelled status without the cancelled print: red text, no banner.
  TNFe cancelada = NFeLonga(1);
  // In portrait the same status does bring the banner, as StatusVariants shows; the landscape
  // layout leaves the band out and only prints the words.
  cancelada.procNFe.cStat = 101;
  i.danfe.ImprimeDescPorPercentual = false;
  const ReportDocument c = i.Layout(cancelada);
  EXPECT_TRUE(Tem(Textos(c), "NF-e CANCELADA"));
  EXPECT_EQ(c.Pages()[0].FindBand("rlbCanceladaDenegada"), nullptr);
}

// The landscape item grid: the right panel's columns from 363, the ICMS substitution columns among them.
TEST(DanfeRL, LandscapeItemGrid) {
  Impressora i;
  i.danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
  TNFe nfe = NFeLonga(3);
  // The substitution values go on item 0 because Controle returns the first row of the page, and
  // that is the row read below.
  nfe.Det.Items(0)->Imposto.ICMS.vBCST = Currency::FromDouble(150);
  nfe.Det.Items(0)->Imposto.ICMS.vICMSST = Currency::FromDouble(12.5);
  nfe.Det.Items(0)->Prod.vDesc = Currency::FromDouble(1);
  const auto borda = [](const ReportDocument &d, const char *nome) {
    const ReportPlacedControl *c = Controle(d, nome);
    // Edges are measured from the left of the items band, so neither the page margin nor the stub
    // strip enters the expected numbers.
    const double esquerda = d.Pages()[0].FindBand("rlbItens")->Rect.left();
    return std::pair{c->Rect.left() - esquerda, c->Rect.right() - esquerda};
  };
  const auto texto = [](const ReportDocument &d, const char *nome) {
    return dynamic_cast<const ReportText *>(Controle(d, nome)->Control.get())->Text.toStdString();
  };
  for (const bool desconto : {true, false}) {
    i.danfe.ImprimeDescAcrescItem =
        desconto ? TpcnImprimeDescAcrescItem::idaiSempre : TpcnImprimeDescAcrescItem::idaiNunca;
    const ReportDocument doc = i.Layout(nfe);
    // Value memos sit 1 inside their column; the quantity, unit value and total follow the discount rule.
    const std::vector<std::tuple<const char *, double, double>> colunas =
        desconto ? std::vector<std::tuple<const char *, double, double>>{{"txtQuantidade", 489, 540},
                                                                         {"txtValorUnitario", 545, 607},
                                                                         {"txtValorTotal", 610, 653},
                                                                         {"txtDesconto", 656, 711}}
                 : std::vector<std::tuple<const char *, double, double>>{{"txtQuantidade", 489, 558},
                                                                         {"txtValorUnitario", 562, 631},
                                                                         {"txtValorTotal", 635, 709}};
    for (const auto &[nome, esquerda, direita] : colunas) {
      EXPECT_NEAR(borda(doc, nome).first, esquerda, 0.01) << nome << desconto;
      EXPECT_NEAR(borda(doc, nome).second, direita, 0.01) << nome << desconto;
    }
    // These columns must stay where they are whether or not the discount column is printed; only
    // quantity, unit value and total share out its space.
    for (const auto &[nome, esquerda, direita] :
         {std::tuple{"txtNCM", 364.0, 407.0}, std::tuple{"txtCST", 409.0, 433.0}, std::tuple{"txtCFOP", 435.0, 457.0},
          std::tuple{"txtBaseICMS", 713.0, 770.0}, std::tuple{"txtValorICMS", 772.0, 810.0},
          std::tuple{"txtBaseICMSST", 812.0, 862.0}, std::tuple{"txtValorICMSST", 864.0, 904.0},
          std::tuple{"txtValorIPI", 906.0, 943.0}, std::tuple{"txtAliqIPI", 970.0, 995.0},
          std::tuple{"rliItemFrame", 0.0, 997.0}, std::tuple{"LinhaItemST1", 810.5, 811.5}}) {
      EXPECT_NEAR(borda(doc, nome).first, esquerda, 0.01) << nome;
      EXPECT_NEAR(borda(doc, nome).second, direita, 0.01) << nome;
    }
    EXPECT_EQ(Controle(doc, "txtDesconto") != nullptr, desconto);
    EXPECT_EQ(texto(doc, "txtBaseICMSST"), "150,00");
    EXPECT_EQ(texto(doc, "txtValorICMSST"), "12,50");
    const std::string t = Textos(doc);
    EXPECT_TRUE(Tem(t, "BASE CALC\nICMS S.T.\n") && Tem(t, "VALOR\nICMS S.T.\n")) << t;
  }
  // The strip on page 1 only; from page 2 the header boxes, the items header and the rows take its width.
  TNFe longa = NFeLonga(90);
  for (const TPosRecibo pos : {TPosRecibo::prCabecalho, TPosRecibo::prRodape}) {
    i.danfe.PosCanhoto = pos;
    const ReportDocument doc = i.Layout(longa);
    ASSERT_GE(doc.PageCount(), 3);
    // Taken from page 2, where the strip is gone and the header starts at the margin itself. On
    // page 1 the strip may stand in between.
    const double margem = doc.Pages()[1].FindBand("rlbEmitente")->Rect.left();
    const double pagina = margem + 997 + 73 + margem;  // the widened boxes' right edge is margem + 1070
    // The strip and its divider are placed in the page's Background, which Controle does not
    // search, so they need a lookup of their own.
    const auto fundo = [&](int p, const char *nome) -> const ReportPlacedControl * {
      for (const auto &c : doc.Pages()[p].Background)
        if (c.Control->Name == nome) return &c;
      return nullptr;
    };
    const bool direita = pos == TPosRecibo::prRodape;
    ASSERT_NE(fundo(0, "pnlCanhoto"), nullptr);
    // The strip takes 73 in all. On the left the divider lies at 57 and the grid starts 16 further
    // on, at 73. On the right the grid ends at 997 and the strip starts 16 after it, at 1013.
    EXPECT_NEAR(fundo(0, "pnlCanhoto")->Rect.left(), direita ? margem + 997 + 16 : margem, 0.01);
    EXPECT_NEAR(fundo(0, "pnlDivisao")->Rect.left(), direita ? margem + 997 - 0.5 : margem + 57, 1);
    // Left edge of the grid on page 1: pushed in by 73 when the strip stands on the left, at the
    // margin when it stands on the right.
    const double esquerda = direita ? margem : margem + 73;
    // name, page, left, right (page units)
    for (const auto &[nome, p, l, r] :
         {std::tuple{"rliChave", 0, -1.0, esquerda + 997}, std::tuple{"rliChave", 1, -1.0, pagina - margem},
          std::tuple{"rliNatOpe", 2, margem, pagina - margem},
          std::tuple{"rliCabecalhoItens", 0, esquerda, esquerda + 997},
          std::tuple{"rliCabecalhoItens", 1, margem, pagina - margem},
          std::tuple{"rliItemFrame", 2, margem, pagina - margem},
          std::tuple{"txtNCM", 1, margem + 364 + 73, margem + 407 + 73},
          std::tuple{"txtAliqIPI", 2, margem + 970 + 73, margem + 995 + 73}}) {
      const ReportPlacedControl *c = Controle(doc, nome, p);
      ASSERT_NE(c, nullptr) << nome << p;
      // A negative left edge means that only the right one is checked. From page 2 the 73 gained
      // lie to the left of the NCM column, so the columns from there on move as a whole: txtNCM
      // starts at 364 + 73 = 437 from the margin.
      if (l >= 0) EXPECT_NEAR(c->Rect.left(), l, 0.6) << nome << " page " << p + 1;
      EXPECT_NEAR(c->Rect.right(), r, 0.6) << nome << " page " << p + 1;
    }
    for (int p = 1; p < doc.PageCount(); ++p) EXPECT_EQ(fundo(p, "pnlCanhoto"), nullptr) << p;
    // When the key box widens from page 2 on, the bar code has to keep its offset from the middle
    // of the box.
    EXPECT_NEAR(Controle(doc, "rliBarCode", 1)->Rect.center().x() - Controle(doc, "rliChave", 1)->Rect.center().x(),
                Controle(doc, "rliBarCode", 0)->Rect.center().x() - Controle(doc, "rliChave", 0)->Rect.center().x(), 0.6);
  }
  // The loop ended with the stub at the foot; the header checks that follow are made with the
  // strip back on the left.
  i.danfe.PosCanhoto = TPosRecibo::prCabecalho;
  // The header at its landscape places: emitter box to 465, DANFE box to 636, key box to 997; field rows
  // divided at 636 and at 332 and 664; "CNPJ" alone; " CEP:"; two consult lines.
  {
    const ReportDocument doc = i.Layout(nfe);
    const ReportPlacedBand *cab = doc.Pages()[0].FindBand("rlbEmitente");
    const auto caixa = [&](const char *nome) {
      const ReportPlacedControl *c = Controle(doc, nome);
      return std::tuple{c->Rect.left() - cab->Rect.left(), c->Rect.top() - cab->Rect.top(), c->Rect.width(),
                        c->Rect.height()};
    };
    // The field rows take their height from this printer setting, so the expected places are
    // written in terms of it. Neighbouring boxes overlap by 1 to share a border: the emitter box
    // is 105 high and the next one starts at 104.
    const double H = i.danfe.AltLinhaComun;
    for (const auto &[nome, x, y, w, h] :
         {std::tuple{"rliEmitente", 0.0, 0.0, 465.0, 105.0}, std::tuple{"rliChave", 636.0, 0.0, 361.0, 105.0},
          std::tuple{"rliLogo", 8.0, 16.0, 89.0, 81.0}, std::tuple{"rlmEmitente", 116.0, 12.0, 342.0, 26.0},
          std::tuple{"rliNatOpe", 0.0, 104.0, 997.0, 2 * H + 1}, std::tuple{"rliNatOpe2", 635.5, 104.0, 1.0, H},
          std::tuple{"rliInscricao1", 331.5, 104.0 + H, 1.0, H + 1}, std::tuple{"rliInscricao2", 663.5, 104.0 + H, 1.0, H + 1},
          std::tuple{"rllCNPJTit", 667.0, 105.0 + H, 328.0, 9.0}}) {
      const auto [cx, cy, cw, ch] = caixa(nome);
      EXPECT_NEAR(cx, x, 0.01) << nome;
      EXPECT_NEAR(cy, y, 0.01) << nome;
      EXPECT_NEAR(cw, w, 0.01) << nome;
      EXPECT_NEAR(ch, h, 0.01) << nome;
    }
    const std::string t = Textos(doc);
    EXPECT_TRUE(Tem(t, "\nCNPJ\n")) << "without \"/ CPF\"";
    EXPECT_TRUE(Tem(t, " - CENTRO CEP:01001-000 - SAO PAULO")) << t;
    EXPECT_TRUE(Tem(t, "Consulta de autenticidade no portal nacional da NF-e\n"
                       "www.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora\n"));
    EXPECT_FALSE(Tem(t, "ou no site da Sefaz Autorizadora"));
    // The blocks' cells: captions 3 right of their divider.
    const auto esquerda = [&](const char *banda, const char *nome) {
      return Controle(doc, nome)->Rect.left() - doc.Pages()[0].FindBand(banda)->Rect.left();
    };
    for (const auto &[banda, nome, x] :
         {std::tuple{"rlbDestinatario", "rllDestNomeTit", 35.0}, std::tuple{"rlbDestinatario", "rllDestCNPJTit", 741.0},
          std::tuple{"rlbDestinatario", "rllDestCEPTit", 793.0}, std::tuple{"rlbDestinatario", "rllDestFoneTit", 503.0},
          std::tuple{"rlbDestinatario", "rliDestV34", 878.5}, std::tuple{"rlbImposto", "rllValorICMSTit", 185.0},
          std::tuple{"rlbImposto", "rllTotalTributosTit", 641.0}, std::tuple{"rlbImposto", "rllTotalNFTit", 792.0},
          std::tuple{"rlbImposto", "rliImpostoB5", 788.5}, std::tuple{"rlbImposto", "rliTotalNota", 789.0},
          std::tuple{"rlbTransp", "rllTransModFreteTit", 503.0}, std::tuple{"rlbTransp", "rllTransPesoLiquidoTit", 809.0},
          std::tuple{"rlbTransp", "rliTranspC1", 122.5}})
      EXPECT_NEAR(esquerda(banda, nome), x, 0.01) << nome;
    for (const char *legenda : {"BASE CÁLC. ICMS SUBSTITUIÇÃO", "VALOR DO ICMS SUBSTITUIÇÃO",
                                "VALOR APROXIMADO DOS TRIBUTOS", "OUTRAS DESPESAS ACESSÓRIAS"})
      EXPECT_TRUE(Tem(t, legenda)) << legenda;
    // Pickup and delivery in two rows, the phone beside the IE and the city beside the CEP.
    TNFe locais = nfe;
    // The list holds pointers, so both places are filled in the copy itself, and nfe stays without
    // them for the layouts further down.
    for (TLocalNFe *l : std::initializer_list<TLocalNFe *>{&locais.Retirada, &locais.Entrega}) {
      l->xNome = "DEPOSITO CENTRAL", l->xLgr = "RUA DO PORTO", l->nro = "9", l->xBairro = "CAIS";
      l->xMun = "SANTOS", l->UF = "SP", l->CEP = 11010000, l->fone = "1332221111";
    }
    const ReportDocument ld = i.Layout(locais);
    for (const char *banda : {"rlbRetirada", "rlbEntrega"})
      EXPECT_NEAR(ld.Pages()[0].FindBand(banda)->Rect.height(), 2 * 30 + 1 + 2, 0.01) << banda;
    const auto em = [&](const char *banda, const char *nome) {
      const ReportPlacedControl *c = Controle(ld, nome);
      const QRectF b = ld.Pages()[0].FindBand(banda)->Rect;
      return std::pair{c->Rect.left() - b.left(), c->Rect.top() - b.top()};
    };
    // A top of 1 is the first row and 31 the second, one row height of 30 below it.
    for (const auto &[banda, nome, x, y] :
         {std::tuple{"rlbRetirada", "rllRetiradaFoneTit", 911.0, 1.0}, std::tuple{"rlbRetirada", "rllRetiradaCNPJTit", 723.0, 1.0},
          std::tuple{"rlbRetirada", "rllRetiradaCidadeTit", 713.0, 31.0}, std::tuple{"rlbRetirada", "rllRetiradaUFTit", 971.0, 31.0},
          std::tuple{"rlbEntrega", "rllEntregaCNPJTit", 650.0, 1.0}, std::tuple{"rlbEntrega", "rllEntregaCEPTit", 650.0, 31.0}}) {
      EXPECT_NEAR(em(banda, nome).first, x, 0.01) << nome;
      EXPECT_NEAR(em(banda, nome).second, y, 0.01) << nome;
    }
    // Value fields a point larger than the portrait's.
    const auto tamanho = [](const ReportDocument &d, const char *nome) {
      return dynamic_cast<const ReportText *>(Controle(d, nome)->Control.get())->Font.pointSizeF();
    };
    for (const char *nome : {"rllDestNome", "rllNatOperacao", "rllCNPJ"})
      EXPECT_DOUBLE_EQ(tamanho(doc, nome), i.danfe.Fonte.TamanhoFonteDemaisCampos + 1) << nome;
    // The layout type affects only later layouts, so doc keeps its landscape fonts while portrait
    // is measured. Landscape is set again afterwards because the PDF below is read as a landscape
    // one.
    i.danfe.SetTipoDANFE(TpcnTipoImpressao::tiRetrato);
    EXPECT_DOUBLE_EQ(tamanho(i.Layout(nfe), "rllDestNome"), i.danfe.Fonte.TamanhoFonteDemaisCampos);
    i.danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
  }
  // In the PDF, on every page's items header.
  i.danfe.ImprimirDANFEPDF(&nfe);
  const std::string pdf = PdfText(i.danfe.ArquivoPDF());
  EXPECT_TRUE(Tem(pdf, "ICMS S.T.")) << pdf;
  EXPECT_TRUE(Tem(pdf, "150,00") && Tem(pdf, "12,50"));
}

TEST(DanfeRL, SimplifiedAndLabelLayouts) {
  // The duplicates band of the simplified DANFE: 22 per row, at most 15 rows.
  for (const auto &[duplicatas, altura] : {std::pair{3, 66.0}, std::pair{20, 330.0}}) {
    Impressora i;
    i.danfe.SetTipoDANFE(TpcnTipoImpressao::tiSimplificado);
    TNFe nfe = NFeLonga(3);
    while (nfe.Cobr.Dup.Count() < duplicatas) *nfe.Cobr.Dup.New() = *nfe.Cobr.Dup.Items(0);
    const ReportDocument doc = i.Layout(nfe);
    ASSERT_NE(doc.Pages()[0].FindBand("rlbFatura"), nullptr);
    // Three duplicates give 3 * 22 = 66. Twenty would need 440 but stop at the limit of 15 rows,
    // 15 * 22 = 330.
    EXPECT_NEAR(doc.Pages()[0].FindBand("rlbFatura")->Rect.height(), altura, 0.01) << duplicatas;
  }
  // largura is the start of pdfinfo's page size in points; 255 is about 90 mm and 312 about 110
  // mm. An empty arquivo sends the picture to the temporary directory, so it is not kept.
  struct Caso {
    const char *nome;
    TpcnTipoImpressao tipo;
    bool etiqueta;
    const char *arquivo;
    const char *largura;
    std::vector<std::string> presentes, ausentes;
  } casos[] = {
      {"simplified", TpcnTipoImpressao::tiSimplificado, false, "danfe_simplificado.png", "255",
       {"DANFE Simplificado da NF-e", "Protocolo de Autorização", "EMISSÃO NORMAL", "Número: 000.002.001 - Série: 001",
        "DESTINATÁRIO", "COMERCIAL CAMPINEIRA LTDA", "Descrição do Produto", "AGUA MINERAL 500ML CX 12",
        "Qtde Total de Itens", "DUPLICATAS", "Valor aprox. dos tributos: ", "Informações Adicionais:"},
       {"VALOR TOTAL DA NOTA FISCAL:"}},
      {"simplified label mode", TpcnTipoImpressao::tiSimplificado, true, "", "255",
       {"DANFE Simplificado - Etiqueta", "VALOR TOTAL DA NOTA FISCAL:", "378,50"},
       {"Descrição do Produto", "AGUA MINERAL", "DUPLICATAS", "Valor aprox. dos tributos"}},
      {"label", TpcnTipoImpressao::tiRetrato, true, "danfe_etiqueta.png", "312",
       {"DANFE Etiqueta", "Chave de Acesso para Consulta", "Destinatário", "Dados Adicionais",
        "Informações Adicionais:"},
       {"AGUA MINERAL"}},
  };
  for (const auto &c : casos) {
    Impressora i;
    i.danfe.SetTipoDANFE(c.tipo);
    // The label option works together with the layout type: with the simplified type it keeps that
    // layout but drops the items and the duplicates, and with portrait it selects the separate,
    // wider label.
    i.danfe.Etiqueta = c.etiqueta;
    TNFe nfe = NFeLonga(3);
    i.danfe.ImprimirDANFEPDF(&nfe);
    const fs::path pdf = i.danfe.ArquivoPDF();
    const std::string t = PdfText(pdf);
    for (const auto &p : c.presentes) EXPECT_TRUE(Tem(t, p)) << c.nome << ": " << p << "\n" << t;
    for (const auto &a : c.ausentes) EXPECT_FALSE(Tem(t, a)) << c.nome << ": " << a;
    EXPECT_TRUE(Tem(PdfInfo(pdf, "Page size"), std::string(c.largura) + " x")) << c.nome << PdfInfo(pdf, "Page size");
    const fs::path png = *c.arquivo ? testsupport::ArtifactDir() / c.arquivo : i.pasta / "etiqueta.png";
    reporttest::PdfPageToPng(pdf, 1, png);
    EXPECT_TRUE(Tem(reporttest::Barcodes(png), Chave(nfe))) << c.nome;
  }
  // Messages: homologation, FS-DA contingency replacing it.
  Impressora i;
  i.danfe.SetTipoDANFE(TpcnTipoImpressao::tiSimplificado);
  TNFe nfe = NFeLonga(3);
  nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
  EXPECT_TRUE(Tem(Textos(i.Layout(nfe)), "HOMOLOGAÇÂO - SEM VALOR FISCAL"));
  // The key is left as it was, since only the message texts are read here. The environment is
  // still homologation, which shows that the contingency message takes the place of the other one.
  nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
  const std::string t = Textos(i.Layout(nfe));
  EXPECT_TRUE(Tem(t, "CONTINGENCIA FS-DA"));
  EXPECT_TRUE(Tem(t, "DANFE em Contingencia - impresso em decorrencia de problemas tecnicos"));
  EXPECT_FALSE(Tem(t, "HOMOLOGAÇÂO"));
}

// Builds an event that was answered with status 135. The id is made of the enum's integer value,
// the key and the sequence number as "01"; its digits later name the PDF. The answer is dated five
// seconds after the event, so a report shows which of the two times it prints.
TInfEventoCollectionItem Evento(const TNFe &nfe, TpcnTpEvento tipo) {
  TInfEventoCollectionItem e;
  e.InfEvento.chNFe = Chave(nfe);
  e.InfEvento.tpEvento = tipo;
  e.InfEvento.id = "ID" + std::to_string(static_cast<int>(tipo)) + Chave(nfe) + "01";
  e.InfEvento.nSeqEvento = 1;
  e.InfEvento.versaoEvento = "1.00";
  e.InfEvento.dhEvento = DfeDateTime::Encode(2026, 12, 15, 12, 0, 0);
  e.RetInfEvento.cStat = 135;
  e.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
  e.RetInfEvento.nProt = "135260000777777";
  e.RetInfEvento.dhRegEvento = DfeDateTime::Encode(2026, 12, 15, 12, 0, 5);
  return e;
}

// Two events belong to the document held by the component and the third to one that is not. The
// reports must find the matching document by key for the first two and, for the third, manage with
// what the event itself carries.
TEST(DanfeRL, EventReportsPairedWithTheirDocuments) {
  Impressora i;
  ZIZUzIVe componente;
  i.danfe.SetVUDiNFe(&componente);
  TNFe nfe = NFeLonga(3);
  componente.NotasFiscais().Add().NFe() = nfe;
  TInfEventoCollectionItem canc = Evento(nfe, TpcnTpEvento::teCancelamento);
  canc.InfEvento.detEvento.xJust = "Pedido cancelado pelo cliente";
  TInfEventoCollectionItem cce = Evento(nfe, TpcnTpEvento::teCCe);
  cce.InfEvento.detEvento.xCorrecao = "Corrigir o endereco do destinatario";
  cce.InfEvento.detEvento.SetxCondUso("");
  TNFe outra = NFeLonga(1);
  outra.Ide.nNF = 3000;
  outra.infNFe.ID = "NFe" + ChaveDaAmostra(outra);
  TInfEventoCollectionItem epec = Evento(outra, TpcnTpEvento::teEPECNFe);
  // Value and recipient are set in the event because outra is never added to the component, so the
  // report has no document to take them from.
  epec.InfEvento.detEvento.vNF = Currency::FromDouble(1234.5);
  epec.InfEvento.detEvento.dest.CNPJCPF = "11444777000161";
  epec.RetInfEvento = TRetInfEvento();
  // The order of insertion is the order of the files, so nomes[0] is the cancellation, nomes[1]
  // the correction and nomes[2] the EPEC.
  for (auto *e : {&canc, &cce, &epec}) *componente.EventoNFe().Evento.New() = *e;

  i.danfe.ImprimirEVENTOPDF();
  const std::string arquivos = i.danfe.ArquivoPDF();
  std::vector<std::string> nomes;
  // Splits at CR LF. The last part has no separator, so q becomes the size and p moves to size +
  // 2, which ends the loop.
  for (size_t p = 0, q; p <= arquivos.size(); p = q + 2) {
    q = arquivos.find("\r\n", p);
    if (q == std::string::npos) q = arquivos.size();
    nomes.push_back(arquivos.substr(p, q - p));
  }
  ASSERT_EQ(nomes.size(), 3u) << arquivos;
  EXPECT_EQ(nomes[0], (i.pasta / (SomenteDigitosDFe(canc.InfEvento.id) + "-procEventoNFe.pdf")).string());
  const std::string tc = PdfText(nomes[0]);
  // The title is expected twice, as the heading and again after the document number, so finding it
  // once is not enough.
  EXPECT_TRUE(InOrder(tc, {"CANCELAMENTO DE NF-E", "NOTA FISCAL ELETRÔNICA", "55", "000.002.001", "CANCELAMENTO DE NF-E",
                           "135 - Evento registrado", "15/12/2026 12:00:05", "JUSTIFICATIVA",
                           "Pedido cancelado pelo cliente", "EMITENTE", "DESTINATÁRIO / REMETENTE",
                           "COMERCIAL CAMPINEIRA LTDA"}))
      << tc;
  EXPECT_FALSE(Tem(tc, "CONDIÇÕES DE USO"));
  EXPECT_EQ(PdfInfo(nomes[0], "Title"), "Evento - Nota fiscal nº 000.002.001");
  const std::string tcce = PdfText(nomes[1]);
  EXPECT_TRUE(InOrder(tcce, {"CARTA DE CORREÇÃO ELETRÔNICA", "CONDIÇÕES DE USO", "CORREÇÃO",
                             "Corrigir o endereco do destinatario"}))
      << tcce;
  EXPECT_FALSE(Tem(tcce, "JUSTIFICATIVA"));
  const std::string tepec = PdfText(nomes[2]);
  EXPECT_TRUE(InOrder(tepec, {"EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC", "DESCRIÇÃO",
                              "Destinatário", "11444777000161", "Valor da Nota", "1.234,50"}))
      << tepec;
  EXPECT_FALSE(Tem(tepec, "EMITENTE")) << "its document is not held: no issuer block";
  EXPECT_FALSE(Tem(tepec, "Evento registrado")) << "no answer: no status";
  EXPECT_TRUE(Tem(tepec, "000.003.000")) << "the number comes from the key";
  const fs::path png = i.pasta / "evento.png";
  reporttest::PdfPageToPng(nomes[0], 1, png);
  EXPECT_TRUE(Tem(reporttest::Barcodes(png), Chave(nfe)));

  // Fixed document name: every event of the call gets it, the last one stays.
  i.danfe.SetNomeDocumento("evento");
  i.danfe.ImprimirEVENTOPDF();
  EXPECT_TRUE(Tem(PdfText(i.pasta / "evento.pdf"), "EPEC"));
  std::stringstream stream;
  i.danfe.ImprimirEVENTOPDF(stream, &nfe);
  EXPECT_EQ(stream.str().substr(0, 5), "%PDF-");
  i.danfe.SetVUDiNFe(nullptr);
}

// The report is filled from the component's voiding object alone; no document is added. The file
// name comes from the digits of the request's ID, and the printed range, status, protocol and
// reason come from the answer.
TEST(DanfeRL, VoidingReport) {
  Impressora i;
  ZIZUzIVe componente;
  i.danfe.SetVUDiNFe(&componente);
  TinutNFe &inut = componente.InutNFe();
  inut.ID = "ID35261122233300018155001000000010000000015";
  // A reference, so the assignments below fill the component's own answer, the one that the
  // printer reads.
  TRetInutNFe &ret = inut.RetInutNFe;
  ret.tpAmb = TpcnTipoAmbiente::taHomologacao;
  ret.cUF = 35;
  ret.ano = 26;
  ret.Modelo = 55;
  ret.Serie = 1;
  ret.nNFIni = 10;
  ret.nNFFin = 15;
  ret.cStat = 102;
  ret.xMotivo = "Inutilizacao de numero homologado";
  ret.nProt = "135260000888888";
  ret.dhRecbto = DfeDateTime::Encode(2026, 12, 15, 13, 0, 0);
  ret.xJust = "Falha no sistema ao emitir a sequencia";
  i.danfe.Usuario = "CAIXA 2";
  // With the system line empty the footer shows the user instead, so both settings are needed for
  // the check on "CAIXA 2".
  i.danfe.Sistema.clear();
  i.danfe.ImprimirINUTILIZACAOPDF();
  const fs::path pdf = i.danfe.ArquivoPDF();
  EXPECT_EQ(pdf, i.pasta / (SomenteDigitosDFe(inut.ID) + "-procInutNFe.pdf"));
  const std::string t = PdfText(pdf);
  EXPECT_TRUE(InOrder(t, {"INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", "HOMOLOGAÇÃO - SEM VALOR FISCAL", "10 a 15",
                          "102 - Inutilizacao de numero homologado", "135260000888888 15/12/2026 13:00:00",
                          "Falha no sistema", "DATA E HORA DA IMPRESSÃO: "}))
      << t;
  EXPECT_TRUE(Tem(t, "CAIXA 2")) << "no system line: the user";
  EXPECT_EQ(PdfInfo(pdf, "Title"), "") << "without a document no title is set";
  i.danfe.SetVUDiNFe(nullptr);
}

TEST(DanfeRL, PrintingReachesTheBackEndOfACupsQueue) {
  testsupport::CupsServer cups;
  // Start returns an empty text when the server is running and otherwise the reason why not. The
  // test is then skipped with that reason, so a machine without CUPS does not count as a failure.
  const std::string motivo = cups.Start({{"A4", true}});
  if (!motivo.empty()) GTEST_SKIP() << motivo;
  ReportPrinterService servico;
  ReportOutputService::Install(&servico);
  Impressora i;
  i.danfe.MostraPreview = false;
  // Has to match the name of the queue started above.
  i.danfe.Impressora = "A4";
  TNFe nfe = NFeLonga(3);
  try {
    i.danfe.ImprimirDANFE(&nfe);
  } catch (...) {
    // The service is a local object, so the global slot must be emptied before it goes out of
    // scope, also when printing throws. The exception is passed on afterwards so that the test
    // still fails.
    ReportOutputService::Install(nullptr);
    throw;
  }
  ReportOutputService::Install(nullptr);
  EXPECT_GT(cups.Output("A4", 100).size(), 100u);
  // Exactly one job: the document must not be sent twice or split over several jobs.
  EXPECT_EQ(cups.Jobs("A4"), 1);
}

}  // namespace
