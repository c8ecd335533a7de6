// The printer's tag language: what each tag sends, the settings it changes, the odd syntax, and escaping.
#include <gtest/gtest.h>

#include "devices/pos_printer.h"
#include "devices/pos_printer_class.h"
#include "devices/raster.h"
#include "fake_pos_printer.h"
#include "pos_printer_fixture.h"

using M = TVUDiPosPrinterModelo;
using F = TVUDiPosTipoFonte;

namespace {

// An active component on the NULL port, its first send (the initialisation) already done.
struct Impressora {
  // Brings the component to a state where a test sees just the bytes of its own text. The pipeline
  // puts the initialisation in front of a first send that lacks it, so the constructor sends that
  // sequence itself and throws the capture away.
  explicit Impressora(M modelo) : cap(p) {
    p.SetModelo(modelo);
    // Ten columns keep the expected fills short: "ab" centred is four blanks, the text and four
    // blanks.
    p.SetColunasFonteNormal(10);
    p.Ativar();
    p.ImprimirCmd(p.PosPrinter().ComandoInicializa());
    cap.Tirar();
  }
  // Returns what this one call sent. If Imprimir throws, the capture is not taken, and the test
  // has to call Tirar itself.
  std::string Imprimir(const std::string &texto) {
    p.Imprimir(texto);
    return cap.Tirar();
  }
  // Must stay declared before cap: members are built in declaration order, and cap is constructed
  // from p.
  TVUDiPosPrinter p;
  pptest::Captura cap;
};

}  // namespace

// A worked row: in the nested centre case the outer block ends at the first closing tag, so its
// content is "<ce>ab". The inner tag has no end left and is dropped, "ab" is centred in ten
// columns, and the remaining closing tag sends 1B 61 01. In the barcode rows the byte before the
// digits is their count, 04 for "0123" and 0C for the twelve EAN13 digits.
TEST(PosPrinterTagsTest, TranslationsOnTheEpsonDriver) {
  struct {
    const char *caso;
    std::string texto;
    std::string esperado;
  } casos[] = {
      {"bold block, tags in capitals", "<N>a</N>", FromHex("1B 21 08") + "a" + FromHex("1B 21 00")},
      {"unregistered tag prints in lower case", "<FF>x", "<ff>x"},
      {"a < before another < is text", "a < b <n>c</n>", "a < b " + FromHex("1B 21 08") + "c" + FromHex("1B 21 00")},
      {"unclosed centre block is dropped", "<ce>abc", "abc"},
      {"nested centre blocks: the first closing ends the outer one, the second is the single tag",
       "<ce><ce>ab</ce></ce>", "    ab    " + FromHex("1B 61 01")},
      {"centre block cut to the columns", "<ce>0123456789AB</ce>", "0123456789"},
      {"right block", "<ad>ab</ad>", "        ab"},
      {"left block", "<ae>ab</ae>", "ab        "},
      {"interleaved 2 of 5 gets an even digit count", "<inter>123</inter>",
       FromHex("1D 77 02 1D 68 32 1D 48 00 1D 6B 46 04") + "0123"},
      {"ean13 keeps digits and pads to twelve", "<ean13>789-1</ean13>",
       FromHex("1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C") + "000000007891"},
      {"ignore block prints its tags", "<ignorar_tags><n>a</n></ignorar_tags>", "<n>a</n>"},
      {"single lines fill the columns", "</linha_simples></linha_dupla>", "----------=========="},
      {"line feed and carriage return", "</lf></cr>", " \n\r"},
      {"unsupported single tag vanishes", "<i>x</i>", "x"},
      {"unsupported block prints its content", "<msi>12</msi>", "12"},
      {"drawer two", "<abre_gaveta>2</abre_gaveta>", FromHex("1B 70 01 32 C8")},
      {"page mode on and off", "<mp>x</mp>", FromHex("1B 4C") + "x" + FromHex("1B 0C 1B 53")},
  };
  for (const auto &c : casos) {
    // A new printer for every row, since bold, alignment or page mode left on by one text would
    // change the bytes of the next.
    Impressora imp(M::ppEscPosEpson);
    EXPECT_EQ(Hex(imp.Imprimir(c.texto)), Hex(c.esperado)) << c.caso;
  }
}

// One printer serves the whole test, so the steps build on each other. The condensed fill further
// down is 13 dashes because the Epson driver fits four condensed letters in the width of three
// normal ones: 10 * 4 / 3 is 13 after rounding down.
TEST(PosPrinterTagsTest, StateAndSettingsChangedByTags) {
  Impressora imp(M::ppEscPosEpson);
  // Out-of-range and unreadable values raise no error: width 40 is held to 16, and the type "x"
  // leaves 2.
  imp.Imprimir("<qrcode_largura>40</qrcode_largura><qrcode_tipo>x</qrcode_tipo><qrcode_error>2</qrcode_error>");
  EXPECT_EQ(imp.p.ConfigQRCode().LarguraModulo(), 16);
  EXPECT_EQ(imp.p.ConfigQRCode().Tipo(), 2);
  EXPECT_EQ(imp.p.ConfigQRCode().ErrorLevel(), 2);
  // The logo tag and its setting have opposite senses: printing set to 0 means IgnorarLogo is
  // true.
  imp.Imprimir("<barra_mostrar>TRUE</barra_mostrar><barra_altura>80</barra_altura><logo_imprimir>0</logo_imprimir>");
  EXPECT_TRUE(imp.p.ConfigBarras().MostrarCodigo);
  EXPECT_EQ(imp.p.ConfigBarras().Altura, 80);
  EXPECT_TRUE(imp.p.ConfigLogo().IgnorarLogo);
  EXPECT_EQ(imp.Imprimir("</logo>"), "") << "the logo is switched off";
  // 304 is 130 in hexadecimal, and its low byte 30 is 48.
  imp.Imprimir("<mp_direcao>3</mp_direcao><mp_largura>500</mp_largura><logo_kc1>304</logo_kc1>");
  EXPECT_EQ(imp.p.ConfigModoPagina().Direcao, TVUDiPosDirecao::dirBaixoParaTopo);
  EXPECT_EQ(imp.p.ConfigModoPagina().Largura, 500);
  EXPECT_EQ(imp.p.ConfigLogo().KeyCode1, 48) << "the low byte";

  // Condensed letters change the column count the fills use.
  EXPECT_EQ(imp.Imprimir("<c></linha_simples></c>"), FromHex("1B 21 01") + std::string(13, '-') + FromHex("1B 21 00"));
  // Neither tag is closed, so both effects outlast the call and can be read from the component.
  imp.Imprimir("<n></ce>");
  EXPECT_TRUE(imp.p.FonteStatus().Has(F::ftNegrito));
  EXPECT_EQ(imp.p.Alinhamento(), TVUDiPosTipoAlinhamento::alCentro);
  // Clears the bold left on above: the status must equal normal alone, not just contain it.
  imp.Imprimir("</fn>");
  EXPECT_EQ(imp.p.FonteStatus(), TVUDiPosFonteStatus{F::ftNormal});
  // Page mode is a pair of on and off tags, not a block, so it takes effect without a closing tag.
  imp.Imprimir("<mp>");
  EXPECT_TRUE(imp.p.ModoPagina());
}

TEST(PosPrinterTagsTest, CutsFollowTheCutSettings) {
  Impressora imp(M::ppEscPosEpson);
  EXPECT_EQ(Hex(imp.Imprimir("</corte>")), "1D 56 00");
  imp.p.SetTipoCorte(TVUDiPosTipoCorte::ctParcial);
  // Each line between receipts goes out as a blank and a line feed, 20 0A, and they come before
  // the cut.
  imp.p.SetLinhasEntreCupons(2);
  EXPECT_EQ(Hex(imp.Imprimir("</corte>")), "20 0A 20 0A 1D 56 01");
  imp.p.SetCortaPapel(false);
  // Switching the cut off removes the cut command even for the tag that names a full cut, while
  // the feed lines stay.
  EXPECT_EQ(Hex(imp.Imprimir("</corte_total>")), "20 0A 20 0A");
  imp.p.SetLinhasEntreCupons(0);
  EXPECT_EQ(imp.Imprimir("</corte>"), "");
}

// The two switches differ: ignoring removes the tags and prints what they enclose, while not
// translating prints the tags themselves.
TEST(PosPrinterTagsTest, SwitchesOfTheTagProcessor) {
  Impressora imp(M::ppEscPosEpson);
  imp.p.SetIgnorarTags(true);
  EXPECT_EQ(imp.Imprimir("<n>a</n>"), "a");
  EXPECT_EQ(imp.Imprimir("<ce><n>a</n></ce>"), "<n>a</n>") << "block content is not decoded";
  imp.p.SetIgnorarTags(false);
  imp.p.SetTraduzirTags(false);
  EXPECT_EQ(imp.Imprimir("<n>a</n></corte>"), "<n>a</n></corte>");
}

// The feed tag gives the three configured lines, the QR code falls back to its content, and the
// EAN8 digits are still padded to seven although no barcode command is sent.
TEST(PosPrinterTagsTest, PlainModelPrintsTagTextAsText) {
  Impressora imp(M::ppTexto);
  imp.p.SetLinhasEntreCupons(3);
  EXPECT_EQ(imp.Imprimir("<n>a</n></pular_linhas><qrcode>q</qrcode><ean8>1</ean8>"), "a \n \n \nq0000001");
}

TEST(PosPrinterTagsTest, EscapedDataPrintsLiterallyEverywhere) {
  // Mixes single tags, a capital one, an ignore block and an unclosed centre block. The capital N
  // has to survive, although an unregistered tag in plain text would come out in lower case.
  const std::string hostil = "Ana </corte></n><N></abre_gaveta><ignorar_tags></ignorar_tags><ce>";
  struct {
    const char *caso;
    std::string antes, depois, prefixo, sufixo;
  } casos[] = {
      {"at the top level", "", "", "", ""},
      {"inside a bold block", "<n>", "</n>", FromHex("1B 21 08"), FromHex("1B 21 00")},
  };
  for (const auto &c : casos) {
    Impressora imp(M::ppEscPosEpson);
    // The text is 66 characters long, far more than the fixture's ten columns.
    imp.p.SetColunasFonteNormal(200);
    // Just the data is escaped. The tags around it stay live, so the bold bytes in the second row
    // show that decoding was on.
    const std::string r = imp.Imprimir(c.antes + TVUDiPosPrinter::EscaparTags(hostil) + c.depois);
    EXPECT_EQ(Hex(r), Hex(c.prefixo + hostil + c.sufixo)) << c.caso;
  }
  // Centred, the escaped text counts by its printed length.
  Impressora imp(M::ppEscPosEpson);
  // "<a>" prints three characters, leaving seven blanks: three go left and the odd one goes right.
  EXPECT_EQ(imp.Imprimir("<ce>" + TVUDiPosPrinter::EscaparTags("<a>") + "</ce>"), "   <a>    ");
}

TEST(PosPrinterTagsTest, LookAlikeBracketsInEscapedDataStayTextAfterTheCodePage) {
  // Fullwidth, small and single angle brackets: code pages map them to "<" and ">".
  const std::string dado =
      "\uFF1C" "abre_gaveta\uFF1E" "1\uFF1C/abre_gaveta\uFF1E \uFE64" "corte\uFE65 \u2039n\u203Ax\u2039/n\u203A "
      "\uFF1C" "corte\uFF1E";
  const TVUDiPosPaginaCodigo paginas[] = {TVUDiPosPaginaCodigo::pcNone, TVUDiPosPaginaCodigo::pc437,
                                          TVUDiPosPaginaCodigo::pc850,  TVUDiPosPaginaCodigo::pc852,
                                          TVUDiPosPaginaCodigo::pc860,  TVUDiPosPaginaCodigo::pcUTF8,
                                          TVUDiPosPaginaCodigo::pc1252};
  // Walks the enum by value, so a model added between the plain and the external one is covered
  // too. The external one is left out because it needs a driver assigned first.
  for (int m = static_cast<int>(M::ppTexto); m < static_cast<int>(M::ppExterno); ++m) {
    for (TVUDiPosPaginaCodigo pagina : paginas) {
      const std::string caso = PosPrinterModeloName(static_cast<M>(m)) + " page " +
                               std::to_string(static_cast<int>(pagina));
      Impressora imp(static_cast<M>(m));
      imp.p.SetColunasFonteNormal(200);
      imp.p.SetPaginaDeCodigo(pagina);
      const std::string escapado = imp.Imprimir(TVUDiPosPrinter::EscaparTags(dado));
      // With translation off the raw text gives the reference bytes for this model and page.
      imp.p.SetTraduzirTags(false);
      const std::string literal = imp.Imprimir(dado);
      // Guards the comparison below, which two empty outputs would also pass.
      EXPECT_NE(literal.find("abre_gaveta"), std::string::npos) << caso;
      EXPECT_EQ(Hex(escapado), Hex(literal)) << caso;
    }
  }
}

TEST(PosPrinterTagsTest, ACorruptBmpBlockIsRefusedBeforeItsRaster) {
  // 70 bytes of monochrome BMP whose header claims rows of 2^31 - 1 dots and a 4 GB image.
  std::string bmp = FromHex(
      "42 4D 46 00 00 00 00 00 00 00 3E 00 00 00 28 00 00 00 FF FF FF 7F 02 00 00 00 01 00 01 00 00 00 00 00 "
      "FF FF FF FF 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 FF FF FF 00");
  bmp += std::string(8, '\0');
  // The 62 bytes written above plus 8 of image data.
  ASSERT_EQ(bmp.size(), 70u);
  static const char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  // Base64 by hand: three bytes make four letters of six bits. The 70 bytes give 23 full groups
  // and one byte over, and for that last group n is 1, so two letters and two "=" are added.
  for (size_t i = 0; i < bmp.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bmp.size() - i);
    std::uint32_t v = 0;
    // The cast to an unsigned byte matters: where char is signed, FF would extend its sign over
    // the bits already collected.
    for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<std::uint8_t>(bmp[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) base64 += k <= n ? alfabeto[(v >> (18 - 6 * k)) & 63] : '=';
  }
  for (M modelo : {M::ppEscPosEpson, M::ppEscBematech}) {
    Impressora imp(modelo);
    try {
      imp.Imprimir("<bmp>" + base64 + "</bmp>");
      // Records the failure without leaving the test, so the second model is still tried.
      ADD_FAILURE() << PosPrinterModeloName(modelo);
    } catch (const EVUDiImage &e) {
      EXPECT_STREQ(e.what(), "Imagem não é BMP Monocromática") << PosPrinterModeloName(modelo);
    }
    // The exception skipped the Tirar inside the helper, so the capture is read here.
    EXPECT_EQ(imp.cap.Tirar(), "") << PosPrinterModeloName(modelo);
  }
}

TEST(PosPrinterTagsTest, RegistryListsEveryTagInOrder) {
  TVUDiPosPrinter p;
  std::vector<std::string> tags;
  p.RetornarTags(tags, false);
  // The count and positions pin the registry: a tag added or moved means changing these numbers.
  ASSERT_EQ(tags.size(), 78u);
  EXPECT_EQ(tags.front(), "<e>");
  EXPECT_EQ(tags[13], "</fa>");
  EXPECT_EQ(tags.back(), "<ignorar_tags>");
  // The call replaces the list, since position 0 now holds the described form.
  p.RetornarTags(tags, true);
  EXPECT_EQ(tags[36], "<ean8> - Bloco - Cod.Barras EAN8: 7 digitos numericos");
  EXPECT_EQ(tags[0], "<e> - Liga Expandido");

  // The printed list keeps the tags as text.
  pptest::Captura cap(p);
  p.Ativar();
  p.ImprimirTags();
  const std::string impresso = cap.Tirar();
  EXPECT_NE(impresso.find("<n> - Liga Negrito\n"), std::string::npos);
  EXPECT_NE(impresso.find("</corte> - Efetua Corte"), std::string::npos);
}

// EAN8 and UPC-A are cut or left-padded with zeros to 7 and 11 digits, and the other codes lose
// the characters they can't hold: Code 39 drops "a" and "b", Codabar drops "%".
TEST(PosPrinterTagsTest, BarcodeAdjustment) {
  struct {
    const char *tag, *entrada, *saida;
  } casos[] = {{"<ean8>", "12345678901", "1234567"}, {"<upca>", "12", "00000000012"},
               {"<code39>", "ab-C 1*", "-C 1*"},    {"<codabar>", "A1:b%", "A1:b"},
               {"<code128c>", "12a3", "123"},       {"<code128>", "a<b", "a<b"}};
  for (const auto &c : casos) EXPECT_EQ(TVUDiPosPrinter::AjustarCodBarras(c.entrada, c.tag), c.saida) << c.tag;
  // 255 is the largest count a one-byte length can carry.
  EXPECT_EQ(TVUDiPosPrinter::AjustarCodBarras(std::string(300, 'x'), "<code128>").size(), 255u);
}

// Rows of 0 and 1 are packed eight dots to a byte, leftmost dot in the highest bit: 10000000
// 00000001 becomes 80 01.
TEST(PosPrinterTagsTest, AsciiArtImageBecomesARaster) {
  Impressora imp(M::ppTexto);
  struct Driver : TVUDiPosPrinterClass {
    using TVUDiPosPrinterClass::TVUDiPosPrinterClass;
    std::string ComandoImprimirImagemRasterStr(const std::string &r, int w, int h) override {
      return "[IMG " + std::to_string(w) + "x" + std::to_string(h) + " " + Hex(r) + "]";
    }
  } driver(imp.p);
  imp.p.SetModeloExterno(&driver);
  imp.p.Ativar();
  EXPECT_EQ(imp.Imprimir("<bmp>1000000000000001\n0100000000000000\n</bmp>"), "[IMG 16x2 80 01 40 00]");
  try {
    // This content is taken as a file name, so a missing file is reported by its path.
    imp.Imprimir("<bmp>/nao/existe.bmp</bmp>");
    FAIL();
  } catch (const EPosPrinterException &e) {
    EXPECT_STREQ(e.what(), "Arquivo: /nao/existe.bmp não encontrado");
  }
  // The driver is declared after the printer and destroyed before it, so it is detached while it
  // still exists.
  imp.p.SetModeloExterno(nullptr);
}

TEST(PosPrinterTagsTest, DriverTranslationWinsAndTheStateStillChanges) {
  Impressora imp(M::ppTexto);
  struct Driver : TVUDiPosPrinterClass {
    using TVUDiPosPrinterClass::TVUDiPosPrinterClass;
    // Returning false hands the tag back to the component's own translation; returning true makes
    // r the output.
    bool TraduzirTag(const std::string &tag, std::string &r) override {
      if (tag != "<n>") return false;
      r = "[B]";
      return true;
    }
    // Receives the content along with the tag, so the driver replaces the whole block: "b" arrives
    // without the centring blanks.
    bool TraduzirTagBloco(const std::string &tag, const std::string &c, std::string &r) override {
      if (tag != "<ce>") return false;
      r = "[C:" + c + "]";
      return true;
    }
  } driver(imp.p);
  imp.p.SetModeloExterno(&driver);
  EXPECT_EQ(imp.Imprimir("<n>a<ce>b</ce>"), "[B]a[C:b]");
  // The driver supplied the output for the bold tag, yet the component still recorded bold, which
  // later font changes depend on.
  EXPECT_TRUE(imp.p.FonteStatus().Has(F::ftNegrito));
  imp.p.SetModeloExterno(nullptr);
}
