// The DANFCe on the POS printer: tag text of every block, widths, page mode, copies, and the bytes on a network printer.
#include "danfe/danfe_escpos.h"

#include <gtest/gtest.h>

#include "danfe_fixture.h"
#include "dfe/dfe_util.h"
#include "devices/pos_printer.h"
#include "devices/pos_printer_fixture.h"
#include "nfe/sefaz/evento_nfe.h"
#include "nfe/sefaz/evento_writer.h"
#include "nfe/sefaz/inut_nfe.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/exception.h"

namespace {

using M = TVUDiPosPrinterModelo;

// An Epson whose tag text reaches the capture as it was written (no translation, UTF-8).
struct TagPrinter {
  // Captures the printer p, so p must already be constructed when cap is initialised.
  explicit TagPrinter(int colunas = 48) : cap(p) {
    p.SetModelo(M::ppEscPosEpson);
    p.SetColunasFonteNormal(colunas);
    // With translation off the tags stay readable in the output, which lets the tests search for
    // them literally.
    p.SetTraduzirTags(false);
    p.SetPaginaDeCodigo(TVUDiPosPaginaCodigo::pcUTF8);
    // The receipt keeps a pointer to the p of this very object, so a copied TagPrinter would still
    // print through the original.
    danfe.PosPrinter = &p;
    danfe.SuportaCondensado = false;
  }
  // Prints one document and takes the captured text out, so that the next call sees only its own
  // receipt.
  std::string Imprimir(TNFe &nfe) {
    danfe.ImprimirDANFE(&nfe);
    return cap.Tirar();
  }
  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse, so the printer outlives the capture and the receipt that use it.
  TVUDiPosPrinter p;
  pptest::Captura cap;
  ZIZUzIVeDANFeESCPOS danfe;
};

// Splits at line feeds only; a carriage return stays at the end of its line. The loop runs while i
// <= size, so "a\n" gives "a" and an empty last line, and an empty text gives one empty line.
std::vector<std::string> Linhas(const std::string &texto) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i <= texto.size()) {
    size_t f = texto.find('\n', i);
    if (f == std::string::npos) f = texto.size();
    r.push_back(texto.substr(i, f - i));
    i = f + 1;
  }
  return r;
}

bool Tem(const std::string &texto, const std::string &parte) { return texto.find(parte) != std::string::npos; }

// Every part occurs, each after the previous one.
bool EmOrdem(const std::string &texto, std::initializer_list<std::string> partes) {
  // The search resumes behind the previous match, so parts cannot overlap and a part listed twice
  // must occur twice. An empty list is in order.
  size_t at = 0;
  for (const auto &p : partes) {
    at = texto.find(p, at);
    if (at == std::string::npos) return false;
    at += p.size();
  }
  return true;
}

// Fixes the text helpers on their own, since the receipt tests below build their expected lines
// with them.
TEST(DanfeEscPosText, LayoutRules) {
  using namespace escpos_texto;
  EXPECT_EQ(Justify("a|b|c", 10), "a   b    c") << "the remainder goes to the last separators";
  // The two parts take 8 and 4 characters, so the single separator grows to 8 blanks.
  EXPECT_EQ(Justify("Troco R$|7,50", 20), "Troco R$        7,50");
  EXPECT_EQ(Justify("sem separador", 15), "sem separador  ");
  // The parts have 9 and 4 characters, one more than the width of 12, and the result still must
  // not exceed 12.
  EXPECT_EQ(Len(Justify("Descrição|Qtde", 12)), 12);
  // The text has 10 characters, blanks included, which leaves 6 to fill, three on each side.
  EXPECT_EQ(Center(" Pendente ", 16, '='), "=== Pendente ===");
  EXPECT_EQ(Zero(7, 3), "007");
  // A number with too many digits is cut to the width from the left: 12345 in three places gives
  // 123.
  EXPECT_EQ(Zero(12345, 3), "123");
  // "aaa bbb" is exactly 7 long and still fits, so the break comes after it.
  EXPECT_EQ(Wrap("aaa bbb ccc", 7), "aaa bbb\r\nccc");
  EXPECT_EQ(Wrap("abcdefghij", 4), "abcd\r\nefgh\r\nij") << "a word longer than the line is cut";
  EXPECT_EQ(Wrap("um\r\ndois tres", 4), "um\r\ndois\r\ntres");
}

// Runs the same document at 48 and 32 columns; a new printer for each width keeps the captures
// apart.
TEST(DanfeEscPos, AuthorisedReceiptOnBothPaperWidths) {
  for (int colunas : {48, 32}) {
    TagPrinter t(colunas);
    TNFe nfe = danfetest::NFCeAutorizada();
    const std::string texto = t.Imprimir(nfe);
    SCOPED_TRACE(colunas);
    EXPECT_FALSE(Tem(texto, "<c>")) << "without condensed font no line carries the tag";
    const auto linhas = Linhas(texto);
    // Without this flag the width check in the loop would pass unnoticed if no line started with
    // the item legend.
    bool legenda = false;
    for (const auto &l : linhas) {
      if (l.rfind("</ae>#", 0) == 0) {
        legenda = true;
        // Drops the five characters of the alignment tag, which take no room on paper, before the
        // width is compared.
        EXPECT_EQ(escpos_texto::Len(l.substr(5)), colunas) << l;
      }
    }
    EXPECT_TRUE(legenda);
    EXPECT_TRUE(Tem(texto, "Consulte pela Chave de Acesso em"));
    // Twenty-four characters are five groups of four digits with four separators.
    EXPECT_TRUE(Tem(texto, AgruparChaveAcesso(danfetest::Chave(nfe)).substr(0, 24)));
    EXPECT_TRUE(Tem(texto, "<qrcode>" + nfe.infNFeSupl.qrCode + "</qrcode>"));
    EXPECT_TRUE(Tem(texto, "Protocolo de Autorização:"));
    EXPECT_TRUE(Tem(texto, "135260000123456"));
    EXPECT_TRUE(Tem(texto, "NFC-e nº 000000101 Série 001"));
    EXPECT_FALSE(Tem(texto, "Via Empresa")) << "an authorised receipt states no copy";
    EXPECT_TRUE(Tem(texto, "HOMOLOGAÇÃO - SEM VALOR"));
    EXPECT_FALSE(Tem(texto, "Valor a Pagar R$")) << "no discount, additions or freight";
    EXPECT_TRUE(Tem(texto, "Troco R$"));
    EXPECT_TRUE(Tem(texto, "</corte>"));
    if (colunas == 48)
      EXPECT_TRUE(Tem(texto, "<e>Valor total R$")) << "48 columns: the total in the expanded font";
    else
      EXPECT_FALSE(Tem(texto, "<e>Valor total R$"));
  }
}

TEST(DanfeEscPos, ContingencyReceiptWithoutProtocol) {
  TagPrinter t;
  TNFe nfe = danfetest::NFCeContingencia();
  // Turns off the zero filling of the document number: 101 instead of 000000101. The series keeps
  // its three digits.
  t.danfe.FormatarNumeroDocumento = false;
  const std::string texto = t.Imprimir(nfe);
  EXPECT_TRUE(Tem(texto, "EMITIDA EM CONTINGÊNCIA"));
  EXPECT_TRUE(Tem(texto, "=== Pendente de autorização ==="));
  EXPECT_TRUE(Tem(texto, "NFC-e nº 101 Série 001"));
  EXPECT_TRUE(Tem(texto, "10:30:00</n>\nVia Empresa")) << "the copy on the number line, wrapped";
  EXPECT_FALSE(Tem(texto, "Protocolo de Autorização"));
}

// An item with a discount and freight gets one extra line for each, and only the last of them
// states the net value: 17,00 - 2,00 + 1,00 = 16,00.
TEST(DanfeEscPos, ItemAdjustmentsAndTotals) {
  TagPrinter t;
  TNFe nfe = danfetest::NFCeAutorizada();
  TProd &p = nfe.Det[0].Prod;
  p.vDesc = Currency::FromInt(2);
  p.vFrete = Currency::FromInt(1);
  nfe.Total.ICMSTot.vDesc = Currency::FromInt(2);
  nfe.Total.ICMSTot.vFrete = Currency::FromInt(1);
  // The document total has to match the adjustments above: minus 2 for the discount and plus 1 for
  // freight, so 1 less than the products.
  nfe.Total.ICMSTot.vNF = nfe.Total.ICMSTot.vProd - Currency::FromInt(1);
  const std::string texto = t.Imprimir(nfe);
  const auto linhas = Linhas(texto);
  std::string desconto, frete;
  // A later match replaces an earlier one, so the lines compared below are the last ones with
  // these prefixes.
  for (const auto &l : linhas) {
    if (l.rfind("</ae>Desconto ", 0) == 0) desconto = l;
    if (l.rfind("</ae>Frete ", 0) == 0) frete = l;
  }
  EXPECT_EQ(desconto, "</ae>" + escpos_texto::Justify("Desconto " + escpos_texto::PadL("-2,00", 15), 48))
      << "no net value on the discount line when freight follows";
  EXPECT_EQ(frete, "</ae>" + escpos_texto::Justify("Frete " + escpos_texto::PadL("+1,00", 15) + "|16,00", 48));
  EXPECT_TRUE(Tem(texto, "Valor a Pagar R$"));
  EXPECT_TRUE(Tem(texto, "Desconto total"));
}

// Places the QR code beside the texts. Page mode needs 48 columns or more, and the left margin
// depends on the height computed for the code.
TEST(DanfeEscPos, LateralQrCodeUsesPageModeAboveFortySevenColumns) {
  struct Case {
    const char *behaviour;
    size_t tamanhoQR;
    int colunas;
    bool modoPagina;
    int esquerda;
  } cases[] = {
      {"248-dot QR code: Left 73", 14, 48, true, 73},
      {"600-dot QR code: Left 0", 400, 48, true, 0},
      {"47 columns never use page mode", 14, 47, false, 0},
  };
  for (const auto &c : cases) {
    TagPrinter t(c.colunas);
    t.danfe.SuportaCondensado = true;
    t.danfe.ImprimeQRCodeLateral = true;
    TNFe nfe = danfetest::NFCeAutorizada();
    // The address prefix is 13 characters long, so filling up with digits gives exactly the
    // requested length: 1 digit for 14, 387 for 400.
    nfe.infNFeSupl.qrCode = "https://q/?p=" + std::string(c.tamanhoQR - 13, '1');
    const std::string texto = t.Imprimir(nfe);
    EXPECT_EQ(Tem(texto, "<mp>"), c.modoPagina) << c.behaviour;
    // The checks that follow concern page-mode regions, which the 47-column case does not have;
    // its left value is therefore unused.
    if (!c.modoPagina) continue;
    const int hq = t.p.CalcularAlturaQRCodeAlfaNumM(nfe.infNFeSupl.qrCode);
    EXPECT_TRUE(Tem(texto, "<mp_esquerda>" + std::to_string(c.esquerda) + "</mp_esquerda>")) << c.behaviour;
    // The code's region ends where the text region starts, at 270, so its width is 270 - 73 = 197
    // for the small code and the full 270 for the large one.
    EXPECT_TRUE(Tem(texto, "<mp_largura>" + std::to_string(270 - c.esquerda) + "</mp_largura>")) << c.behaviour;
    EXPECT_TRUE(Tem(texto, "<mp_esquerda>270</mp_esquerda>"));
    // Ties the case to its label: 600 dots for the code that starts at 0, and 248 for the one that
    // starts at 73.
    EXPECT_EQ(hq, c.esquerda == 0 ? 600 : 248);
    EXPECT_TRUE(Tem(texto, "<c>"));
  }
}

// An exception halfway through a receipt must remove the lines already added, keep what was
// waiting in the buffer before, and send nothing. Two calls that are refused outright follow.
TEST(DanfeEscPos, FailureWhileBuildingLeavesTheBufferAsItWas) {
  TagPrinter t;
  t.p.Ativar();
  t.p.Buffer().Add("linha pendente");
  TNFe nfe = danfetest::NFCeAutorizada();
  nfe.infNFeSupl.urlChave.clear();  // needs the component, which is not linked
  try {
    t.danfe.ImprimirDANFE(&nfe);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Componente VUDiNFe não atribuído");
  }
  ASSERT_EQ(t.p.Buffer().Count(), 1);
  EXPECT_EQ(t.p.Buffer()[0], "linha pendente");
  EXPECT_EQ(t.cap.Tirar(), "");

  ZIZUzIVeDANFeESCPOS semImpressora;
  try {
    // The document still lacks its address, yet the message names the printer, so that check comes
    // before the receipt is built.
    semImpressora.ImprimirDANFE(&nfe);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Componente PosPrinter não associado");
  }
  try {
    // The POS receipt has no PDF form of the event; the error names the concrete class.
    t.danfe.ImprimirEVENTOPDF();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "ImprimirEVENTOPDF não implementado em: ZIZUzIVeDANFeESCPOS");
  }
}

TEST(DanfeEscPos, FreeTextReportAndSummaryReceipt) {
  TagPrinter t;
  t.p.Ativar();  // the free-text report relies on the printer's own activation
  t.danfe.ImprimirRelatorio({"linha 1", "linha 2"}, 1, false, false);
  const std::string relatorio = t.cap.Tirar();
  // Compares from the reset tag on, since output of the activation may precede it. If the tag were
  // absent, substr would throw and the test would fail.
  EXPECT_EQ(relatorio.substr(relatorio.find("</zera>")), "</zera></ae>\nlinha 1\nlinha 2\n</pular_linhas>\n\n")
      << "no logo, no cut: reset, left alignment, the lines and the feed";
  TNFe nfe = danfetest::NFCeAutorizada();
  t.danfe.ImprimirDANFEResumido(&nfe);
  const std::string texto = t.cap.Tirar();
  EXPECT_FALSE(Tem(texto, "REFRIGERANTE")) << "the summary has no items";
  EXPECT_TRUE(Tem(texto, "Qtde. total de itens"));
  EXPECT_TRUE(t.danfe.ImprimeItens) << "restored afterwards";
}

// Uses one linked component for three kinds of receipt: cancellation without and with event data,
// correction text, and voided numbers. Each step changes the component's data and takes the
// capture before the next print.
TEST(DanfeEscPos, CancellationEventAndVoidingReceipts) {
  TagPrinter t;
  ZIZUzIVe componente;
  // Linking also lets the component find this receipt, which the call to its own ImprimirEvento
  // relies on.
  t.danfe.SetVUDiNFe(&componente);
  TNFe nfe = danfetest::NFCeAutorizada();
  componente.NotasFiscais().Add().NFe() = nfe;

  // No event: header, consumer, QR block and footer, but no event data or justification; the
  // component's own event print reaches the receipt.
  componente.ImprimirEvento();
  std::string texto = t.cap.Tirar();
  EXPECT_FALSE(Tem(texto, "EVENTO</n>"));
  EXPECT_TRUE(Tem(texto, "Consulta via leitor de QR Code"));
  EXPECT_TRUE(Tem(texto, "</corte>"));

  // A reference into the component's event list, so the change made further down takes effect in
  // the next print without adding the event again.
  TInfEventoCollectionItem &ev = *componente.EventoNFe().Evento.New();
  ev.InfEvento.tpEvento = TpcnTpEvento::teCancelamento;
  ev.InfEvento.SetcOrgao(35);
  ev.InfEvento.nSeqEvento = 1;
  ev.InfEvento.versaoEvento = "1.00";
  ev.InfEvento.dhEvento = DfeDateTime::Encode(2026, 12, 15, 11, 0, 0);
  // The tag inside the reason is there to show that free text cannot trigger a paper cut.
  ev.InfEvento.detEvento.xJust = "Erro de digitacao <corte> no valor";
  // Filled together with the justification, which takes precedence. This text comes out only once
  // xJust has been cleared below.
  ev.InfEvento.detEvento.xCorrecao = "nunca impressa";
  ev.RetInfEvento.tpAmb = TpcnTipoAmbiente::taProducao;
  ev.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
  ev.RetInfEvento.nProt = "135260000999999";
  ev.RetInfEvento.dhRegEvento = DfeDateTime::Encode(2026, 12, 15, 11, 0, 3);
  t.danfe.ImprimirDANFECancelado(&nfe);
  texto = t.cap.Tirar();
  EXPECT_TRUE(EmOrdem(texto, {"Nota Fiscal para Consumidor Final", "Número: 000000101 Série: 001",
                                         "CHAVE ACESSO", "</fn><n>EVENTO</n>", "Evento:    110111",
                                         "Orgão:     35", "Ambiente:  PRODUCAO", "Sequencia: 1",
                                         "Protocolo: 135260000999999", "CONSUMIDOR NÃO IDENTIFICADO",
                                         "JUSTIFICATIVA", "Consulta via leitor de QR Code", "<qrcode>",
                                         "Protocolo de Autorização", "</corte>"}))
      << texto;
  EXPECT_FALSE(Tem(texto, "CORREÇÃO")) << "with a justification, only the justification";
  EXPECT_FALSE(Tem(texto, "<corte> no valor")) << "the justification's tags are escaped";
  t.danfe.ImprimirEVENTO(&nfe);
  // The capture was emptied before, so equality means one complete receipt with the same content
  // as the cancellation.
  EXPECT_EQ(t.cap.Tirar(), texto) << "ImprimirEVENTO prints the same receipt";

  ev.InfEvento.detEvento.xJust.clear();
  t.danfe.ImprimirEVENTO(&nfe);
  EXPECT_TRUE(Tem(t.cap.Tirar(), "</fn></ce><n>CORREÇÃO</n>\n</fn></ae>nunca impressa"));

  TRetInutNFe &ret = componente.InutNFe().RetInutNFe;
  ret.cUF = 35;
  ret.tpAmb = TpcnTipoAmbiente::taProducao;
  ret.ano = 26;
  ret.Modelo = 65;
  ret.Serie = 1;
  ret.nNFIni = 10;
  ret.nNFFin = 20;
  ret.cStat = 102;
  ret.xMotivo = "Inutilizacao de numero homologado";
  ret.nProt = "135260000888888";
  ret.dhRecbto = DfeDateTime::Encode(2026, 12, 15, 12, 0, 0);
  ret.xJust = "Falha no sistema de emissao";
  // An empty document list makes the voiding receipt start without emitter data, as the last check
  // of this test confirms.
  componente.NotasFiscais().Clear();
  t.danfe.ImprimirINUTILIZACAO();
  texto = t.cap.Tirar();
  EXPECT_TRUE(EmOrdem(texto, {"INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", "CONSULTE A AUTENTICIDADE",
                                         "</fn></ce><n>INUTILIZAÇÃO</n>", "AMBIENTE:         PRODUÇÃO",
                                         "NUM. INUTILIZADA: 10 a 20", "STATUS:           102 - Inutilizacao",
                                         "NÚM. PROTOCOLO:   135260000888888 15/12/2026 12:00:00", "JUSTIFICATIVA",
                                         "Falha no sistema de emissao", "</corte>"}))
      << texto;
  EXPECT_FALSE(Tem(texto, "CNPJ: 11.222.333")) << "no document: no emitter header";
}

// Three calls that are refused in different states: no component, a component without documents,
// and the component removed again. The last check shows that none of them printed a line.
TEST(DanfeEscPos, EventAndVoidingReceiptsNeedTheComponent) {
  TagPrinter t;
  try {
    t.danfe.ImprimirEVENTO();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Componente VUDiNFe não atribuído");
  }
  ZIZUzIVe componente;
  t.danfe.SetVUDiNFe(&componente);
  try {
    // The component is linked, but its list is empty and no document is passed, so the error is
    // about the missing XML and not the component.
    t.danfe.ImprimirDANFECancelado();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "XML da NFe não informado, obrigatório para o modelo ESCPOS");
  }
  t.danfe.SetVUDiNFe(nullptr);
  try {
    t.danfe.ImprimirINUTILIZACAO();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Componente VUDiNFe não atribuído");
  }
  EXPECT_EQ(t.cap.Tirar(), "");
}

// Keeps tag translation on, so real ESC/POS commands arrive. Tags from document data must come
// through as plain text, while the receipt's own tags become commands.
TEST(DanfeEscPos, BytesOnANetworkPrinter) {
  pptest::LoopbackPrinter impressora;
  TVUDiPosPrinter p;
  p.SetModelo(M::ppEscPosEpson);
  p.SetPorta(impressora.Porta());
  ZIZUzIVeDANFeESCPOS danfe;
  danfe.PosPrinter = &p;
  danfe.SetNumCopias(2);
  TNFe nfe = danfetest::NFCeAutorizada();
  // Cut and drawer tags inside an item description: if they were translated, the counts of
  // commands below would change.
  nfe.Det[0].Prod.xProd = "X</corte></abre_gaveta>";
  nfe.Dest.xNome = "ZÉ <n>";
  nfe.Dest.CNPJCPF = "12345678909";
  danfe.ImprimirDANFE(&nfe);
  const std::string bytes = impressora.Read(1 << 20, 1500);
  const std::string qr = nfe.infNFeSupl.qrCode;
  // The ESC/POS command that stores QR data: its two length bytes, low byte first, count the data
  // plus the three bytes "1P0". For 300 characters that is 303, sent as 47 and 1. The bytes are
  // built as one-character strings because a length byte may be zero, which would end a C string.
  const std::string nativo = "\x1d(k" + std::string(1, static_cast<char>((qr.size() + 3) % 256)) +
                             std::string(1, static_cast<char>((qr.size() + 3) / 256)) + "1P0" + qr;
  ASSERT_FALSE(bytes.empty());
  // Both copies are expected to be equally long, so cutting the output in the middle gives one
  // receipt per half.
  const size_t meio = bytes.size() / 2;
  const std::string primeira = bytes.substr(0, meio), segunda = bytes.substr(meio);
  EXPECT_TRUE(Tem(primeira, nativo)) << "the native QR command carries exactly the document's qrCode";
  EXPECT_TRUE(Tem(segunda, nativo)) << "two copies";
  EXPECT_TRUE(Tem(bytes, "X</corte></abre_gaveta>")) << "the item's tags are printed as text";
  EXPECT_TRUE(Tem(bytes, "<n>"));
  // ESC p is the pulse that opens the cash drawer.
  EXPECT_FALSE(Tem(bytes, "\x1bp")) << "no drawer kick";
  size_t cortes = 0;
  // Counts the GS V cut commands; starting one byte behind each match finds the next one.
  for (size_t i = bytes.find("\x1dV"); i != std::string::npos; i = bytes.find("\x1dV", i + 1)) ++cortes;
  EXPECT_EQ(cortes, 2u) << "one cut per copy, none from the item";
  EXPECT_TRUE(Tem(bytes, "CONSUMIDOR - CPF 123.456.789-09"));
}

}  // namespace
