// The DANFCe receipt report: PDFs read back with pdftotext and zbarimg, page widths, file names, a CUPS queue.
#include "danfe/danfce_fortes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "danfe_fixture.h"
#include "dfe/dfe_util.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/exception.h"
#include "platform/print/report_printer.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_pdf.h"
#include "platform/report/report_fixture.h"
#include "platform/report/report_controls.h"
#include "support/cups_server.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using reporttest::PdfInfo;
using reporttest::PdfText;

// Substring search over UTF-8 bytes, so an accented part matches only when the text holds the same
// byte sequence.
bool Tem(const std::string &texto, const std::string &parte) { return texto.find(parte) != std::string::npos; }

// A receipt report writing its PDFs into a temporary folder.
struct Recibo {
  // Runs after both members exist. The path is handed over with a trailing slash, and the tests
  // then expect the files directly inside this folder.
  Recibo() { danfe.SetPathPDF(pasta.Path().string() + "/"); }
  // Declared before danfe, so the folder is created first and outlives the report that writes into
  // it.
  testsupport::TempDir pasta;
  ZIZUzIVeDANFCeFortes danfe;
};

// Follows one authorised sale from the printed file back to its content: name, text order, page
// size and creator from the PDF, then the QR code from a rendered image of page 1.
TEST(DanfceFortes, SaleReceiptPdfReadsBackWithItsQrCode) {
  Recibo r;
  TNFe nfe = danfetest::NFCeAutorizada();
  // Replaces the sample's message with a known sentence, so that finding it in the PDF proves this
  // field is printed.
  nfe.procNFe.xMsg = "Mensagem da SEFAZ ao contribuinte";
  r.danfe.ImprimirDANFEPDF(&nfe);
  const fs::path pdf = r.danfe.ArquivoPDF();
  EXPECT_EQ(pdf, r.pasta / (danfetest::Chave(nfe) + "-nfe.pdf"));
  ASSERT_TRUE(fs::exists(pdf));
  const std::string texto = PdfText(pdf);
  // Only the first 19 characters are looked for, the length of four groups of four digits with
  // three separators, so a line break later in the key does not matter.
  const std::string chave = AgruparChaveAcesso(danfetest::Chave(nfe));
  EXPECT_TRUE(Tem(texto, chave.substr(0, 19))) << texto;
  // The amounts belong together: 50,00 in cash plus 30,00 by card make 80,00, and 80,00 less the
  // total of 72,50 gives the change of 7,50. InOrder ties each label to the value that follows it.
  EXPECT_TRUE(reporttest::InOrder(texto, {"DOCUMENTO AUXILIAR DA NOTA FISCAL", "REFRIGERANTE COLA 2L", "PAO DE QUEIJO",
                                          "QTD. TOTAL DE ITENS", "002", "VALOR TOTAL R$", "72,50",
                                          "FORMA DE PAGAMENTO", "Dinheiro", "50,00", "Cartão de Crédito", "30,00",
                                          "Troco R$", "7,50", "Consulte pela Chave de Acesso em",
                                          "www.homologacao.nfce.fazenda.sp.gov.br/consulta"}))
      << texto;
  EXPECT_TRUE(Tem(texto, "Protocolo de Autorização: 135260000123456"));
  EXPECT_TRUE(Tem(texto, "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"));
  EXPECT_TRUE(Tem(texto, "Mensagem da SEFAZ ao contribuinte"));
  EXPECT_FALSE(Tem(texto, "NFC-E NÃO ENVIADA"));
  // A point is 1/72 inch, so 80 mm is 80 / 25.4 * 72 = 226.8, shown as 227, and 400 mm is 1133.9,
  // shown as 1134.
  EXPECT_EQ(PdfInfo(pdf, "Page size"), "227 x 1134 pts") << "302 pixels give an 80 mm page, 400 mm long";
  EXPECT_EQ(PdfInfo(pdf, "Creator"), "Projeto VUDi");

  // The image goes to the artifact folder instead of the temporary one, so it is still there after
  // the receipt's folder is gone.
  const fs::path png = testsupport::ArtifactDir() / "danfce_venda.png";
  fs::create_directories(png.parent_path());
  reporttest::PdfPageToPng(pdf, 1, png);
  ASSERT_TRUE(fs::exists(png));
  // Comparing the whole output, line end included, also proves that the QR code is the only
  // barcode read from the page.
  EXPECT_EQ(reporttest::Barcodes(png), nfe.infNFeSupl.qrCode + "\n");
}

// Two receipts without an authorisation protocol, which must carry different notices: one was not
// sent at all, the other was issued in contingency.
TEST(DanfceFortes, NotSentAndContingencyTexts) {
  Recibo r;
  TNFe naoEnviada = danfetest::NFCeAutorizada();
  // An empty protocol record is what turns the authorised sample into a document that was not
  // sent.
  naoEnviada.procNFe = TProcNFe();
  std::stringstream stream;
  // The stream overload hands the PDF bytes to the caller. They are written to a file here because
  // PdfText reads from a path.
  r.danfe.ImprimirDANFEPDF(stream, &naoEnviada);
  const fs::path pdf = r.pasta / "stream.pdf";
  testsupport::WriteFile(pdf, stream.str());
  std::string texto = PdfText(pdf);
  EXPECT_TRUE(Tem(texto, "NFC-E NÃO ENVIADA PARA SEFAZ")) << texto;
  // The two words of the copy line are separate parts, so the check holds even when the extracted
  // text puts them on different lines.
  EXPECT_TRUE(reporttest::InOrder(texto, {"NFC-e nº 000000101 Série 001 15/12/2026 10:30:00", "Via", "Empresa"}))
      << texto;

  TNFe contingencia = danfetest::NFCeContingencia();
  // The roll width is given in pixels and is changed between two prints of the same report object,
  // so the second PDF must come out narrower than the first.
  r.danfe.LarguraBobina = 280;
  r.danfe.ImprimirDANFEPDF(&contingencia);
  texto = PdfText(r.danfe.ArquivoPDF());
  EXPECT_TRUE(Tem(texto, "EMITIDA EM CONTINGÊNCIA")) << texto;
  EXPECT_TRUE(Tem(texto, "Pendente de Autorização"));
  // Fourteen characters are three groups of four digits with two separators.
  EXPECT_TRUE(Tem(texto, AgruparChaveAcesso(danfetest::Chave(contingencia)).substr(0, 14)))
      << "a contingency document prints its key";
  EXPECT_FALSE(Tem(texto, "Protocolo de Autorização"));
  EXPECT_EQ(PdfInfo(r.danfe.ArquivoPDF(), "Page size"), "210 x 1134 pts") << "280 pixels give 74 mm";
  // Both results agree with 96 pixels per inch, rounded to whole millimetres: 302 / 96 * 25.4 =
  // 79.9 gives 80, and 280 / 96 * 25.4 = 74.1 gives 74.
  EXPECT_EQ(LarguraPapelMm(302), 80);
  EXPECT_EQ(LarguraPapelMm(280), 74);
}

// Without a document argument the report works through the component's list. The test covers two
// documents, an empty list and no component, in that order on the same report object.
TEST(DanfceFortes, EveryDocumentOfTheComponentGetsItsOwnPdf) {
  Recibo r;
  ZIZUzIVe componente;
  r.danfe.SetVUDiNFe(&componente);
  TNFe a = danfetest::NFCeAutorizada();
  TNFe b = danfetest::NFCeAutorizada();
  b.Ide.nNF = 102;
  // The key has to follow the new number. With the old ID both documents would share one key and
  // so one file name, and the second PDF would replace the first.
  b.infNFe.ID = "NFe" + ChaveDaAmostra(b);
  componente.NotasFiscais().Add().NFe() = a;
  componente.NotasFiscais().Add().NFe() = b;
  r.danfe.ImprimirDANFEPDF();
  EXPECT_TRUE(fs::exists(r.pasta / (danfetest::Chave(a) + "-nfe.pdf")));
  EXPECT_TRUE(fs::exists(r.pasta / (danfetest::Chave(b) + "-nfe.pdf")));
  // After several documents the property holds the path of the last one written.
  EXPECT_EQ(r.danfe.ArquivoPDF(), (r.pasta / (danfetest::Chave(b) + "-nfe.pdf")).string());
  EXPECT_EQ(r.danfe.IndexImpressaoIndividual, 0);

  componente.NotasFiscais().Clear();
  // The previous run left the path of document b behind, so an empty result here shows that a run
  // without documents resets it.
  r.danfe.ImprimirDANFEPDF();
  EXPECT_EQ(r.danfe.ArquivoPDF(), "") << "no documents: nothing written";
  r.danfe.SetVUDiNFe(nullptr);
  // FAIL leaves the test when nothing is thrown, so passing requires an Exception with exactly
  // this text.
  try {
    r.danfe.ImprimirDANFE();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Componente VUDiNFe não atribuído");
  }
}

// The component's file settings add subfolders below the PDF path: first the CNPJ, then the model
// name, then the file.
TEST(DanfceFortes, PdfFolderComposedByTheComponentsFileSettings) {
  Recibo r;
  ZIZUzIVe componente;
  r.danfe.SetVUDiNFe(&componente);
  componente.Configuracoes().Arquivos().SetSepararPorCNPJ(true);
  componente.Configuracoes().Arquivos().SetSepararPorModelo(true);
  // Set together with the two component options above; the test covers the combination of all
  // three.
  r.danfe.UsaSeparadorPathPDF = true;
  TNFe nfe = danfetest::NFCeAutorizada();
  componente.NotasFiscais().Add().NFe() = nfe;
  r.danfe.ImprimirDANFEPDF();
  EXPECT_EQ(r.danfe.ArquivoPDF(), (r.pasta / "11222333000181" / "NFCe" / (danfetest::Chave(nfe) + "-nfe.pdf")).string());
}

// The PDF of a cancellation carries the plain key name, without the "-cancelado" part that the
// print job title of a cancelled receipt has.
TEST(DanfceFortes, CancellationReceiptIsNamedLikeTheSale) {
  Recibo r;
  TNFe nfe = danfetest::NFCeAutorizada();
  // Eleven digits are taken as a CPF and printed in its punctuated form, 123.456.789-09.
  nfe.Dest.CNPJCPF = "12345678909";
  nfe.Dest.xNome = "MARIA DA SILVA";
  r.danfe.ImprimirEVENTOPDF(&nfe);
  EXPECT_EQ(fs::path(r.danfe.ArquivoPDF()).filename().string(), danfetest::Chave(nfe) + "-nfe.pdf");
  const std::string texto = PdfText(r.danfe.ArquivoPDF());
  EXPECT_TRUE(reporttest::InOrder(texto, {"BOA VISTA", "CNPJ:11222333000181", "DOCUMENTO CANCELADO",
                                          "AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE", "CONSUMIDOR",
                                          "CONSUMIDOR CPF: 123.456.789-09", "MARIA DA SILVA", "Número 000000101",
                                          "CHAVE DE ACESSO", "Consulta via leitor de QR Code"}))
      << texto;
  EXPECT_FALSE(Tem(texto, "NFC-e CANCELADA")) << "only while the printer's Cancelada is set";
  EXPECT_FALSE(Tem(texto, "REFRIGERANTE")) << "no items";
}

// Checks the one-line item layout on the built report, without writing a PDF, and then calls the
// fitting of the description directly with chosen widths.
TEST(DanfceFortes, ItemLineModesAndTheDescriptionFit) {
  Recibo r;
  TNFe nfe = danfetest::NFCeAutorizada();
  nfe.Det[0].Prod.xProd = "REFRIGERANTE COLA 2L COM UMA DESCRICAO LONGA DEMAIS PARA A LINHA DO CUPOM";
  nfe.Det[0].Prod.cProd = "1";
  nfe.Det[1].Prod.cProd = "2";
  r.danfe.MargemEsquerda = r.danfe.MargemDireita = 0;
  r.danfe.FonteLinhaItem.Tamanho = 6;
  r.danfe.SetImprimeEmUmaLinha(true);
  // Returns the filled form without printing it; Build then lays its report out into pages whose
  // bands can be inspected.
  auto form = r.danfe.MontarFormulario(&nfe, false, false);
  const ReportDocument doc = ReportDocument::Build(form->Relatorio());
  std::vector<QString> linhas;
  // The item band is placed once per item, so collecting the memo of each placed band gives the
  // lines in item order. The cast relies on the control named mLinhaItem being a memo.
  for (const auto &band : doc.Pages()[0].Bands)
    if (band.Name == "rlbDetItem")
      for (const auto &c : band.Controls)
        if (c.Control->Name == "mLinhaItem") linhas.push_back(static_cast<const ReportMemo &>(*c.Control).Text);
  // Stops the test on a wrong count, because the checks below index both elements.
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_TRUE(linhas[0].startsWith("001 1 REFRIGERANTE COLA")) << linhas[0].toStdString();
  EXPECT_FALSE(linhas[0].contains("PARA A LINHA DO CUPOM")) << "a long description is cut";
  // Unit price and total survive the cut: two bottles at 8,50 make 17,00. Only the description
  // gives way.
  EXPECT_TRUE(linhas[0].endsWith("8,50 17,00"));
  EXPECT_TRUE(linhas[1].contains("PAO DE QUEIJO KG  ")) << "a short one is followed by blanks";
  // The fitted line is the first length at which it fills the memo less 40 pixels.
  const std::string modelo = "001 X [DesProd] 1 UN X 1,00 1,00";
  // Width 260 leaves 220 pixels for the line and 259 leaves 219. One pixel may or may not cost a
  // character, so the wider memo is only required not to give a shorter text.
  const std::string uma = form->AcomodarDescricao("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", modelo, 260);
  const std::string menos = form->AcomodarDescricao("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", modelo, 259);
  EXPECT_GE(uma.size(), menos.size());
  // A width of 40 less the 40 reserved pixels leaves nothing, and the result is an empty
  // description instead of one letter.
  EXPECT_EQ(form->AcomodarDescricao("A", modelo, 40), "") << "no room";
}

// With the lateral option a single band takes the place of the separate consumer and QR code
// bands, and the code must still be readable in the rendered page.
TEST(DanfceFortes, LateralQrCodeBesideTheConsumerTexts) {
  Recibo r;
  r.danfe.ImprimeQRCodeLateral = true;
  TNFe nfe = danfetest::NFCeAutorizada();
  auto form = r.danfe.MontarFormulario(&nfe, false, false);
  const ReportDocument doc = ReportDocument::Build(form->Relatorio());
  // Refers into doc, as does the band pointer taken from it below, so doc has to stay alive while
  // they are used.
  const ReportPage &page = doc.Pages()[0];
  EXPECT_EQ(page.FindBand("rlbConsumidor"), nullptr);
  EXPECT_EQ(page.FindBand("rlbQRCode"), nullptr);
  const ReportPlacedBand *lateral = page.FindBand("rlbQRLateral");
  ASSERT_NE(lateral, nullptr);
  EXPECT_GE(lateral->Rect.height(), 120);
  r.danfe.ImprimirDANFEPDF(&nfe);
  const std::string texto = PdfText(r.danfe.ArquivoPDF());
  EXPECT_TRUE(reporttest::InOrder(texto, {"CONSUMIDOR NÃO", "NFC-e nº 000000101", "Série 001", "15/12/2026 10:30:00", "Protocolo de Autorização:"})) << texto;
  const fs::path png = r.pasta / "lateral.png";
  reporttest::PdfPageToPng(r.danfe.ArquivoPDF(), 1, png);
  EXPECT_EQ(reporttest::Barcodes(png), nfe.infNFeSupl.qrCode + "\n");
}

// Records what the report printer hands to the output service.
struct SaidaGravada : ReportOutputService {
  // Titles are collected over all prints, while page count and copies are overwritten and so
  // describe the last print only.
  void Print(const ReportDocument &document, const ReportPrintOptions &options) override {
    impressos.push_back(options.JobTitle.toStdString());
    paginas = document.PageCount();
    copias = options.Copies;
  }
  // Notes the title alone; the document and the PDF filter are ignored.
  void Preview(const ReportDocument &, const ReportPrintOptions &options, const ReportPdfFilter &) override {
    previas.push_back(options.PreviewTitle.toStdString());
  }
  std::vector<std::string> impressos, previas;
  int paginas = 0, copias = 0;
};

// Three prints with changing settings: the first goes to the preview, the next two to the printer,
// and each leaves its title in the recorder.
TEST(DanfceFortes, PreviewOrPrintWithTheJobTitle) {
  SaidaGravada saida;
  // The service is installed by address, so it has to be removed again before saida goes out of
  // scope.
  ReportOutputService::Install(&saida);
  Recibo r;
  TNFe nfe = danfetest::NFCeAutorizada();
  r.danfe.ImprimirDANFE(&nfe);
  r.danfe.MostraPreview = false;
  r.danfe.SetNumCopias(2);
  r.danfe.ImprimirDANFECancelado(&nfe);
  // A name set here replaces the one built from the key: "cupom" becomes "cupom.pdf" for the next
  // print.
  r.danfe.SetNomeDocumento("cupom");
  r.danfe.ImprimirDANFEResumido(&nfe);
  ReportOutputService::Install(nullptr);
  const std::string chave = danfetest::Chave(nfe);
  EXPECT_EQ(saida.previas, std::vector<std::string>{chave + "-nfe.xml"});
  EXPECT_EQ(saida.impressos, (std::vector<std::string>{chave + "-cancelado-nfe.xml", "cupom.pdf"}));
  EXPECT_EQ(saida.paginas, 1);
  EXPECT_EQ(saida.copias, 2);
}

TEST(DanfceFortes, PrintingReachesTheBackEndOfACupsQueue) {
  testsupport::CupsServer cups;
  // Start returns an empty string on success and otherwise the reason, which then skips the test
  // instead of failing it.
  const std::string motivo = cups.Start({{"Caixa", true}});
  if (!motivo.empty()) GTEST_SKIP() << motivo;
  ReportPrinterService servico;
  ReportOutputService::Install(&servico);
  Recibo r;
  r.danfe.MostraPreview = false;
  r.danfe.Impressora = "Caixa";
  TNFe nfe = danfetest::NFCeAutorizada();
  // The service is a local object, so it must be uninstalled on the failing path too. The
  // exception is then passed on and still fails the test.
  try {
    r.danfe.ImprimirDANFE(&nfe);
  } catch (...) {
    ReportOutputService::Install(nullptr);
    throw;
  }
  ReportOutputService::Install(nullptr);
  const std::string saida = cups.Output("Caixa", 100);
  EXPECT_GT(saida.size(), 100u) << "the job reached the queue's back end";
  EXPECT_EQ(cups.Jobs("Caixa"), 1);
}

}  // namespace
