// Epson ESC/POS driver: command table, fonts, barcodes, QR, code pages, drawer, logos, images, page mode,
// cheques, status and identification.
#include "devices/escpos_epson.h"

#include <gtest/gtest.h>

#include <sstream>

#include "devices/fake_pos_printer.h"
#include "devices/raster.h"

namespace {

using F = TVUDiPosTipoFonte;
using S = TVUDiPosTipoStatus;
using C = TVUDiPosComandos;

// Ten bytes long, which the QR test relies on: its store command announces 0D, the ten bytes of
// text plus three of its own.
const std::string kTexto = "0123456789";

}  // namespace

TEST(EscPosEpsonTest, CommandTable) {
  FakePosPrinter pos;
  TVUDiEscPosEpson d(pos);
  EXPECT_EQ(d.ModeloStr(), "EscPosEpson");
  // Italic is listed as unsupported and its two table entries below are empty, so the two facts
  // have to change together.
  EXPECT_EQ(d.TagsNaoSuportadas(), (std::vector<std::string>{"<msi>", "<i>", "</i>"}));
  // Each row names a field, points to the member and gives its bytes in hexadecimal; an empty text
  // means the printer has no such command. Expanded and double height share GS ! and the same off
  // command, 1D 21 00, so either one sent off from this table also ends the other. This is why
  // ComandoFonte builds combinations differently.
  struct Linha {
    const char *campo;
    std::string C::*membro;
    const char *bytes;
  } tabela[] = {
      {"Zera", &C::Zera, "1B 40"},
      {"PuloDeLinha", &C::PuloDeLinha, "0A"},
      {"PuloDePagina", &C::PuloDePagina, "0C"},
      {"EspacoEntreLinhasPadrao", &C::EspacoEntreLinhasPadrao, "1B 32"},
      {"EspacoEntreLinhas", &C::EspacoEntreLinhas, "1B 33"},
      {"FonteNormal", &C::FonteNormal, "1B 21 00"},
      {"FonteA", &C::FonteA, "1B 4D 00"},
      {"FonteB", &C::FonteB, "1B 4D 01"},
      {"LigaNegrito", &C::LigaNegrito, "1B 45 01"},
      {"DesligaNegrito", &C::DesligaNegrito, "1B 45 00"},
      {"LigaExpandido", &C::LigaExpandido, "1D 21 10"},
      {"DesligaExpandido", &C::DesligaExpandido, "1D 21 00"},
      {"LigaAlturaDupla", &C::LigaAlturaDupla, "1D 21 01"},
      {"DesligaAlturaDupla", &C::DesligaAlturaDupla, "1D 21 00"},
      {"LigaSublinhado", &C::LigaSublinhado, "1B 2D 01"},
      {"DesligaSublinhado", &C::DesligaSublinhado, "1B 2D 00"},
      {"LigaInvertido", &C::LigaInvertido, "1D 42 01"},
      {"DesligaInvertido", &C::DesligaInvertido, "1D 42 00"},
      {"LigaCondensado", &C::LigaCondensado, "0F"},
      {"DesligaCondensado", &C::DesligaCondensado, "12"},
      {"AlinhadoEsquerda", &C::AlinhadoEsquerda, "1B 61 00"},
      {"AlinhadoCentro", &C::AlinhadoCentro, "1B 61 01"},
      {"AlinhadoDireita", &C::AlinhadoDireita, "1B 61 02"},
      {"CorteTotal", &C::CorteTotal, "1D 56 00"},
      {"CorteParcial", &C::CorteParcial, "1D 56 01"},
      {"Beep", &C::Beep, "1B 28 41 05 00 61 64 01 32 32"},
      {"LigaModoPagina", &C::LigaModoPagina, "1B 4C"},
      {"DesligaModoPagina", &C::DesligaModoPagina, "1B 53"},
      {"ImprimePagina", &C::ImprimePagina, "1B 0C"},
      {"LigaItalico", &C::LigaItalico, ""},
      {"DesligaItalico", &C::DesligaItalico, ""},
  };
  for (const auto &l : tabela) EXPECT_EQ(Hex(d.Cmd().*l.membro), l.bytes) << l.campo;
}

// ESC ! sets several attributes at once and clears those it does not name, so the driver has to
// start from the set already in force. Bold is 08, expanded 20 and underline 80: adding bold to
// the other two gives A8, and removing expanded from all three gives 88. Inverted has no bit
// there, so its GS B command must follow the ESC !.
TEST(EscPosEpsonTest, FontCombinationsGoInOneEscExclamation) {
  struct Caso {
    const char *comportamento;
    TVUDiPosFonteStatus antes;
    F fonte;
    bool ligar;
    const char *bytes;
  } casos[] = {
      {"bold on while expanded and underlined are on", {F::ftExpandido, F::ftSublinhado}, F::ftNegrito, true,
       "1B 21 A8"},
      {"expanded off keeps bold and underline", {F::ftExpandido, F::ftSublinhado, F::ftNegrito}, F::ftExpandido,
       false, "1B 21 88"},
      {"condensed is font B's bit", {F::ftNormal}, F::ftCondensado, true, "1B 21 01"},
      {"double height", {}, F::ftAlturaDupla, true, "1B 21 10"},
      {"inverted and italic in the set follow the ESC !", {F::ftInvertido, F::ftItalico}, F::ftNegrito, true,
       "1B 21 08 1D 42 01"},
      {"inverted itself uses the table", {}, F::ftInvertido, true, "1D 42 01"},
      {"italic is not supported", {}, F::ftItalico, true, ""},
      {"font B on", {}, F::ftFonteB, true, "1B 4D 01"},
      {"font B off gives font A", {F::ftFonteB}, F::ftFonteB, false, "1B 4D 00"},
      {"normal gives nothing", {}, F::ftNormal, true, ""},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    // The set before the change is given to the component, because the driver reads it from there
    // and receives only the one font that changes.
    pos.fonteStatus = c.antes;
    TVUDiEscPosEpson d(pos);
    EXPECT_EQ(Hex(d.ComandoFonte(c.fonte, c.ligar)), c.bytes) << c.comportamento;
    // The driver returns bytes and must not update the set; if it did, the component and the
    // driver could both apply the same change.
    EXPECT_EQ(pos.fonteStatus, c.antes) << "the component keeps its own set";
  }
}

// The prefix is width, height and text position, then the type, a length byte and the data. Zero
// means the default: width 2 and height 50, or 32 in hexadecimal. Other values are clamped, so
// width 9 becomes 4, height 300 becomes 255 and negatives become 1. In Code 128 C an odd count
// gains a leading zero: 12345 is sent as 01, 23, 45, and with the two selector bytes the length is
// 5.
TEST(EscPosEpsonTest, Barcodes) {
  struct Caso {
    const char *comportamento;
    std::string tag;
    std::string codigo;
    int largura, altura;
    bool mostrar;
    std::string bytes;
  } casos[] = {
      {"Code 128 C packs digit pairs", "<code128c>", "12345", 0, 0, false,
       "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 43 01 17 2D"},
      {"Code 128 gets the B selector", "<code128>", "AB", 0, 0, true, "1D 77 02 1D 68 32 1D 48 02 1D 6B 49 04 7B 42 41 42"},
      {"Code 128 A gets the A selector", "<code128a>", "AB", 0, 0, false,
       "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 7B 41 41 42"},
      {"a code that has its selector gets no second one", "<code128b>", "{CAB", 0, 0, false,
       "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 7B 43 41 42"},
      {"EAN-13", "<ean13>", "789", 0, 0, false, "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 03 37 38 39"},
      {"width 9 is limited to 4, height 300 to 255", "<ean8>", "1", 9, 300, false,
       "1D 77 04 1D 68 FF 1D 48 00 1D 6B 44 01 31"},
      {"height -5 becomes 1, width -1 becomes 1", "<upca>", "1", -1, -5, false,
       "1D 77 01 1D 68 01 1D 48 00 1D 6B 41 01 31"},
      {"MSI", "<msi>", "1", 0, 0, false, "1D 77 02 1D 68 32 1D 48 00 1D 6B 52 01 31"},
      {"Code 11 is unknown: the code prints as text", "<code11>", "123", 0, 0, false, "31 32 33"},
      {"STD is unknown", "<std>", "9", 0, 0, false, "39"},
      {"data that its length byte cannot hold prints as text", "<code128>", std::string(254, 'A'), 0, 0, false,
       Hex(std::string(254, 'A'))},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    pos.barras.LarguraLinha = c.largura;
    pos.barras.Altura = c.altura;
    pos.barras.MostrarCodigo = c.mostrar;
    TVUDiEscPosEpson d(pos);
    // The last row shows the limit: 254 characters plus the two-byte selector make 256, one more
    // than a length byte can hold. The code is then returned as plain text without any barcode
    // prefix, the same result as for an unknown tag.
    EXPECT_EQ(Hex(d.ComandoCodBarras(c.tag, c.codigo)), c.bytes) << c.comportamento;
  }
}

TEST(EscPosEpsonTest, Code128WithoutSelector) {
  // Removing the selector also has to lower the length byte: ABC would be sent as five bytes with
  // it and is sent as three here, after 49 03.
  EXPECT_EQ(Hex(ComandoCodBarrasCode128Puro("<code128>", "ABC", false, 0, 0)),
            "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 41 42 43");
  EXPECT_EQ(Hex(ComandoCodBarrasCode128Puro("<code128a>", "ABC", false, 0, 0)),
            "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 41 42 43");
  // Height 123 is the byte '{': only the data loses its selector.
  EXPECT_EQ(Hex(ComandoCodBarrasCode128Puro("<code128>", "ABC", false, 0, 123)),
            "1D 77 02 1D 68 7B 1D 48 00 1D 6B 49 03 41 42 43");
  // Types other than Code 128 carry no selector, so the result is the same as the driver's own.
  EXPECT_EQ(Hex(ComandoCodBarrasCode128Puro("<ean13>", "789", false, 0, 0)),
            "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 03 37 38 39");
}

TEST(EscPosEpsonTest, QrCodeCodePageAndDrawer) {
  FakePosPrinter pos;
  TVUDiEscPosEpson d(pos);
  // Five commands in a fixed order: model, module size, error level, store and print. Each carries
  // a two-byte length, low byte first, that counts what follows it. The text must be stored before
  // the last command can print it.
  EXPECT_EQ(Hex(d.ComandoQrCode(kTexto)),
            "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 0D 00 31 50 30 " +
                Hex(kTexto) + " 1D 28 6B 03 00 31 51 30");
  // The driver reads these settings at each call, so changing them on the component affects the
  // same driver object. Module width 40 is limited to 16, sent as 10.
  pos.qrcode.SetTipo(1);
  pos.qrcode.SetLarguraModulo(40);
  pos.qrcode.SetErrorLevel(3);
  // The first 25 bytes are the three setting commands, of 9, 8 and 8 bytes, so the store and print
  // parts stay out of this check.
  EXPECT_EQ(Hex(d.ComandoQrCode("").substr(0, 25)),
            "1D 28 6B 04 00 31 41 31 00 1D 28 6B 03 00 31 43 10 1D 28 6B 03 00 31 45 33");

  struct Pagina {
    TVUDiPosPaginaCodigo pc;
    const char *bytes;
  } paginas[] = {{TVUDiPosPaginaCodigo::pc437, "1B 74 00"}, {TVUDiPosPaginaCodigo::pc850, "1B 74 02"},
                 {TVUDiPosPaginaCodigo::pc852, "1B 74 12"}, {TVUDiPosPaginaCodigo::pc860, "1B 74 03"},
                 {TVUDiPosPaginaCodigo::pc1252, "1B 74 10"}, {TVUDiPosPaginaCodigo::pcUTF8, ""},
                 {TVUDiPosPaginaCodigo::pcNone, ""}};
  // UTF-8 and pcNone have no code page number, so they give an empty command, not a wrong page.
  for (const auto &p : paginas) EXPECT_EQ(Hex(d.ComandoPaginaCodigo(p.pc)), p.bytes) << static_cast<int>(p.pc);

  // Initialisation sets the line spacing and then the code page. Spacing 0 means the printer's
  // default, ESC 2; any number such as 30 is sent with ESC 3 as 1E.
  EXPECT_EQ(Hex(d.ComandoInicializa()), "1B 32 1B 74 02");
  pos.espacoEntreLinhas = 30;
  EXPECT_EQ(Hex(d.ComandoInicializa()), "1B 33 1E 1B 74 02");

  // The pin is counted from 0, so drawer 1 sends 00 and drawer 2 sends 01; drawer 0 is treated as
  // the first. The two last bytes are the on and off times, 50 and 200 unless changed.
  EXPECT_EQ(Hex(d.ComandoGaveta(1)), "1B 70 00 32 C8");
  EXPECT_EQ(Hex(d.ComandoGaveta(2)), "1B 70 01 32 C8");
  pos.gaveta.TempoON = 10;
  pos.gaveta.TempoOFF = 20;
  EXPECT_EQ(Hex(d.ComandoGaveta(0)), "1B 70 00 0A 14");
}

// KeyCode2 chooses the command family: 0 selects the older FS p and other values the NV graphics.
// In FS p the character '1' becomes the number 1, while a key that is no digit goes out as it is.
// Its mode byte adds 1 for a width factor above 1 and 2 for a height factor above 1, so 2 by 2
// gives 03 and 3 by 1 gives 01.
TEST(EscPosEpsonTest, Logos) {
  struct Caso {
    const char *comportamento;
    int kc1, kc2, fx, fy;
    std::string bytes;
  } casos[] = {
      {"NV graphics with the default keys", 32, 32, 1, 1, "1D 28 4C 06 00 30 45 20 20 01 01"},
      {"FS p with key '1'", '1', 0, 1, 1, "1C 70 01 00"},
      {"FS p doubled both ways", '1', 0, 2, 2, "1C 70 01 03"},
      {"FS p with a key that is no digit", 7, 0, 3, 1, "1C 70 07 01"},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    pos.logo.KeyCode1 = static_cast<std::uint8_t>(c.kc1);
    pos.logo.KeyCode2 = static_cast<std::uint8_t>(c.kc2);
    pos.logo.FatorX = static_cast<std::uint8_t>(c.fx);
    pos.logo.FatorY = static_cast<std::uint8_t>(c.fy);
    TVUDiEscPosEpson d(pos);
    EXPECT_EQ(Hex(d.ComandoLogo()), c.bytes) << c.comportamento;
  }

  FakePosPrinter pos;
  TVUDiEscPosEpson d(pos);
  EXPECT_EQ(Hex(d.ComandoApagarLogo()), "1D 28 4C 04 00 30 42 20 20");
  // The length 0D is 13: one byte of image and twelve of parameters.
  EXPECT_EQ(Hex(d.ComandoGravarLogoRasterStr(FromHex("FF"), 8, 1)),
            "1D 28 4C 0D 00 30 43 30 20 20 01 08 00 01 00 31 FF 01");
  // 560 dots are 70 bytes a row, and 1000 rows make 70000 bytes. With the twelve parameter bytes
  // that is 70012, beyond the 65535 a two-byte length can hold, so the driver must change to GS 8
  // L, whose length is 7C 11 01 00 with the low byte first.
  const std::string grande(70000, '\x55');
  const std::string nv = d.ComandoGravarLogoRasterStr(grande, 560, 1000);
  EXPECT_EQ(Hex(nv.substr(0, 7)), "1D 38 4C 7C 11 01 00") << "70012 bytes need the four-byte length";

  // 20 and 127 lie outside the accepted range on either side. Each is paired with a valid partner
  // so that the message must name the right key, and both printing and erasing have to check.
  for (auto [kc1, kc2, nome] : {std::tuple{20, 32, "KeyCode1"}, std::tuple{32, 127, "KeyCode2"}}) {
    pos.logo.KeyCode1 = static_cast<std::uint8_t>(kc1);
    pos.logo.KeyCode2 = static_cast<std::uint8_t>(kc2);
    for (auto cmd : {&TVUDiEscPosEpson::ComandoLogo, &TVUDiEscPosEpson::ComandoApagarLogo}) {
      try {
        (d.*cmd)();
        // ADD_FAILURE lets the loop go on, so one missing exception does not hide the other
        // combinations.
        ADD_FAILURE() << nome;
      } catch (const EPosPrinterException &e) {
        EXPECT_EQ(std::string(e.what()), std::string(nome) + " deve estar entre 32 a 126");
      }
    }
  }

  pos.logo.KeyCode1 = '1';
  pos.logo.KeyCode2 = 0;
  // In the older mode erasing means storing a blank logo in position 1. The size 1 by 1 calls for
  // 1 x 1 x 8 data bytes, hence the eight zeros.
  EXPECT_EQ(Hex(d.ComandoApagarLogo()), "1C 71 01 01 00 01 00 " + Hex(std::string(8, '\0')));
  // The header gives 8 by 1, which calls for 8 x 1 x 8 = 64 bytes. The image supplies one, so 63
  // zeros must follow, or the printer would take the next commands as image data.
  EXPECT_EQ(Hex(d.ComandoGravarLogoRasterStr(FromHex("80"), 8, 1)),
            "1C 71 01 08 00 01 00 80 " + Hex(std::string(63, '\0')));
  pos.logo.KeyCode1 = '2';
  try {
    d.ComandoApagarLogo();
    ADD_FAILURE();
  } catch (const EPosPrinterException &e) {
    EXPECT_STREQ(e.what(), "VUDiPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\"");
  }
}

TEST(EscPosEpsonTest, RasterImages) {
  FakePosPrinter pos;
  TVUDiEscPosEpson d(pos);
  // Two commands are needed: the first loads the image into the printer's buffer and the second,
  // ending in 30 32, prints it.
  EXPECT_EQ(Hex(d.ComandoImprimirImagemRasterStr(FromHex("FF"), 8, 1)),
            "1D 28 4C 0B 00 30 70 30 01 01 31 08 00 01 00 FF 1D 28 4C 02 00 30 32");

  // Without NV keys: ESC * bands of 24 dots, with the spacing set to 16 and put back.
  pos.logo.KeyCode2 = 0;
  pos.espacoEntreLinhas = 40;
  // The input is in rows, two bytes for each ten-dot line, but ESC * wants columns of 24 dots,
  // three bytes each. The single dot at the top left therefore becomes the high bit of the first
  // of 30 bytes. Spacing is set to 16 first and returned to 40, or 28, at the end.
  const std::string colunas = d.ComandoImprimirImagemRasterStr(FromHex("80 00 00 00 00 00"), 10, 3);
  std::string fatia(30, '\0');
  fatia[0] = '\x80';
  EXPECT_EQ(Hex(colunas), "1B 33 10 1B 2A 21 0A 00 " + Hex(fatia) + " 0A 1B 33 28")
      << "a 10-dot image announces 10 columns and sends them, 3 bytes each";

  // Thirty rows make two bands.
  const std::string alto = ComandoImprimirImagemColunas(d, std::string(30, '\xFF'), 8, 30, false);
  // Each band has a five-byte header and eight columns of three bytes, so the total is 3 + 2 x 29
  // + 3 = 64. The rows missing from the second band are still sent as part of its full height.
  EXPECT_EQ(alto.size(), 3u + 2 * (5 + 24) + 3u);

  // A monochrome BMP stream: dark pixels print, as NV graphics with the default keys.
  TVUDiBitmap mono;
  mono.SetPixelFormat(TVUDiPixelFormat::pf1bit);
  mono.SetSize(8, 3);
  mono.SetPixel(0, 1, 0x000000);
  // A second key other than 0 brings back the NV graphics path after the column test above.
  pos.logo.KeyCode2 = 32;
  std::istringstream monoStream(mono.SaveToBytes());
  EXPECT_EQ(Hex(d.ComandoImprimirImagemStream(monoStream)),
            "1D 28 4C 0D 00 30 70 30 01 01 31 08 00 03 00 00 80 00 1D 28 4C 02 00 30 32");
  // A new stream is needed because the first one has been read to its end. The dot in the middle
  // row appears as 00 80 00 in both results, and the length grows by the three data bytes.
  std::istringstream logoStream(mono.SaveToBytes());
  EXPECT_EQ(Hex(d.ComandoGravarLogoStream(logoStream)),
            "1D 28 4C 0F 00 30 43 30 20 20 01 08 00 03 00 31 00 80 00 01");

  std::istringstream bmp(TVUDiBitmap().SaveToBytes());
  EXPECT_THROW(d.ComandoImprimirImagemStream(bmp), EVUDiImage) << "a colour BMP stream is refused";
}

TEST(EscPosEpsonTest, PageMode) {
  struct Caso {
    TVUDiPosDirecao direcao;
    const char *d;
  } casos[] = {{TVUDiPosDirecao::dirEsquerdaParaDireita, "00"}, {TVUDiPosDirecao::dirBaixoParaTopo, "01"},
               {TVUDiPosDirecao::dirDireitaParaEsquerda, "02"}, {TVUDiPosDirecao::dirTopoParaBaixo, "03"}};
  for (const auto &c : casos) {
    FakePosPrinter pos;
    // The spacing 0 asks for the default, ESC 2. The last two values, 10 and 20, are the origin
    // and come out first in ESC W, followed by 540 as 1C 02 and 858 as 5A 03, low byte first.
    pos.modoPagina = {c.direcao, 0, 540, 858, 10, 20};
    TVUDiEscPosEpson d(pos);
    EXPECT_EQ(Hex(d.ComandoConfiguraModoPagina()),
              std::string("1B 54 ") + c.d + " 1B 32 1B 57 0A 00 14 00 1C 02 5A 03");
  }
  FakePosPrinter pos;
  pos.modoPagina.EspacoEntreLinhas = 30;
  TVUDiEscPosEpson d(pos);
  EXPECT_EQ(Hex(d.ComandoConfiguraModoPagina()), "1B 54 00 1B 33 1E 1B 57 00 00 00 00 00 00 00 00");
  // The horizontal position goes out with ESC $ and the vertical one with GS $. 300 is sent as 2C
  // 01.
  EXPECT_EQ(Hex(d.ComandoPosicionaModoPagina({300, 5})), "1B 24 2C 01 1D 24 05 00");
}

TEST(EscPosEpsonTest, ChequeCommandsAndMagneticLine) {
  FakePosPrinter pos;
  TVUDiEscPosEpson d(pos);
  const std::string espera3 = "1B 3D 01 1B 66 00 1E 1B 4A 00";
  const std::string cmc7 = "1C 28 66 08 00 00 FF 01 01 02 01 03 00 1C 61 30 01";
  const std::string carga = "1D 28 47 02 00 30 04 1D 28 47 02 00 54 01";
  // The wait is given in seconds and sent in tenths, so 3 becomes 30, or 1E.
  EXPECT_EQ(Hex(ComandoEsperaCheque(3)), espera3);
  EXPECT_EQ(Hex(ComandoEsperaCheque(30)), "1B 3D 01 1B 66 00 2C 1B 4A 00") << "300 tenths keep their low byte";
  EXPECT_EQ(Hex(d.ComandoLerCMC7(3)), espera3 + " " + cmc7);
  EXPECT_EQ(Hex(d.ComandoCarregaCheque(false, 3)), espera3 + " " + carga);
  // With the first argument true the magnetic line is read as part of the loading, and the wait of
  // 3 is replaced by 0.
  EXPECT_EQ(Hex(d.ComandoCarregaCheque(true, 3)), "1B 3D 01 1B 66 00 00 1B 4A 00 " + cmc7 + " " + carga);
  EXPECT_EQ(Hex(d.ComandoEjetarCheque()), "10 05 03 18 1B 53 1C 61 32 0C");

  struct Caso {
    const char *comportamento;
    std::string resposta;
    std::string linha;
  } casos[] = {
      {"two-byte header with a good status", std::string("_\x00", 2) + " <001> =1234 5678 ", "=12345678"},
      {"two-byte header with status bit 5", std::string("_\x20", 2) + "=1234", ""},
      {"three-byte header", std::string("7*\x00", 3) + " 12 34 ", "1234"},
      {"one-byte header", "= 99 ", "=99"},
      {"unknown header", "X=1234", ""},
      {"no answer", "", ""},
  };
  for (const auto &c : casos) {
    FakePosPrinter p;
    // The header decides how the answer is cut. Some headers carry a status byte, and bit 5 set in
    // it rejects the line. What remains loses its blanks and the <001> mark, so " <001> =1234 5678
    // " becomes =12345678. An answer with an unknown header gives an empty line, not an exception.
    p.Responder(FromHex("1C 62"), {c.resposta});
    TVUDiEscPosEpson e(p);
    EXPECT_EQ(e.LeituraCheque(), c.linha) << c.comportamento;
    ASSERT_EQ(p.trocas.size(), 1u);
    EXPECT_EQ(p.trocas[0].timeOut, 2000) << "at least 2000 ms";
    EXPECT_TRUE(p.trocas[0].waitForTerminator);
    EXPECT_EQ(p.trocas[0].bytesToRead, 0);
  }
}

TEST(EscPosEpsonTest, StatusBits) {
  struct Caso {
    const char *comportamento;
    std::vector<std::pair<std::string, std::string>> respostas;
    int temCheque;
    TVUDiPosPrinterStatus esperado;
  } casos[] = {
      {"no answers add nothing", {}, 0, {}},
      {"drawer signal low is an open drawer", {{"10 04 01", "00"}}, 0, {S::stGavetaAberta}},
      {"printer byte: off-line, error, printing", {{"10 04 01", "6C"}}, 0, {S::stOffLine, S::stErro, S::stImprimindo}},
      {"off-line cause: cover, printing, paper, error", {{"10 04 01", "04"}, {"10 04 02", "6C"}}, 0,
       {S::stTampaAberta, S::stImprimindo, S::stSemPapel, S::stErro}},
      {"paper sensor near end", {{"10 04 01", "04"}, {"10 04 04", "0C"}}, 0, {S::stPoucoPapel}},
      {"paper sensor end", {{"10 04 01", "04"}, {"10 04 04", "60"}}, 0, {S::stSemPapel}},
      {"one bit of a pair is not enough", {{"10 04 01", "04"}, {"10 04 04", "24"}}, 0, {}},
      {"cheque station, waiting for the slip", {{"10 04 01", "04"}, {"10 04 05", "08"}, {"10 04 08 01", "64"}}, 1,
       {S::stSlip, S::stAguardandoSlip, S::stTOF, S::stBOF}},
      {"MICR present", {{"10 04 01", "04"}, {"10 04 05", "64"}, {"10 04 08 01", "60"}}, 1, {S::stMICR}},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    pos.temCheque = c.temCheque;
    // A command without a registered answer adds no flag, so a row needs to list only the bytes it
    // is about.
    for (const auto &[cmd, resposta] : c.respostas) pos.Responder(FromHex(cmd), {FromHex(resposta)});
    TVUDiEscPosEpson d(pos);
    TVUDiPosPrinterStatus st;
    // The first byte works in reverse for the drawer: bit 04 clear means open, which is why the
    // other rows answer 04 to keep that flag out. The paper sensor reports in bit pairs, 0C for
    // near end and 60 for end; 24 has one bit of each pair and gives no flag.
    d.LerStatus(st);
    EXPECT_EQ(st, c.esperado) << c.comportamento;
    EXPECT_TRUE(pos.ativo) << c.comportamento;
    // Three queries are sent in any case, and a printer with a cheque station is asked two more.
    EXPECT_EQ(pos.trocas.size(), c.temCheque == 1 ? 5u : 3u) << c.comportamento;
  }

  FakePosPrinter primeira;
  // Exchanges are counted from 0, so this fails the first query. The failure must become the
  // stErroLeitura flag and not an exception.
  primeira.FalharNaTroca(0);
  TVUDiEscPosEpson d1(primeira);
  TVUDiPosPrinterStatus st;
  d1.LerStatus(st);
  EXPECT_EQ(st, TVUDiPosPrinterStatus{S::stErroLeitura});

  FakePosPrinter terceira;
  // 08 has bit 04 clear and bit 08 set, which gives an open drawer and off-line. The second query
  // has no answer and adds nothing, and the third one fails.
  terceira.Responder(FromHex("10 04 01"), {std::string(1, '\x08')});
  terceira.FalharNaTroca(2);
  TVUDiEscPosEpson d3(terceira);
  TVUDiPosPrinterStatus st3;
  d3.LerStatus(st3);
  EXPECT_EQ(st3, (TVUDiPosPrinterStatus{S::stGavetaAberta, S::stOffLine, S::stErroLeitura}))
      << "flags found before the failure are kept";
}

TEST(EscPosEpsonTest, Identification) {
  FakePosPrinter pos;
  pos.Responder(FromHex("1D 49 42"), {"EPSON"});
  pos.Responder(FromHex("1D 49 41"), {"_1.05 "});
  pos.Responder(FromHex("1D 49 43"), {"TM-T20"});
  // The first answer is empty, which makes the driver ask for the serial number a second time;
  // X123 belongs to that repeat.
  pos.Responder(FromHex("1D 49 44"), {"", "X123"});
  // One byte supplies the last four fields. 4A turns them on together, and the zero byte of the
  // second printer turns them off.
  pos.Responder(FromHex("1D 49 32"), {"\x4A"});
  TVUDiEscPosEpson d(pos);
  // This old entry must be missing from the result, which shows that LerInfo clears the list
  // before filling it.
  d.Info().SetValue("Velho", "1");
  EXPECT_EQ(d.LerInfo(),
            "Fabricante=EPSON\r\nFirmware=1.05\r\nModelo=TM-T20\r\nSerial=X123\r\nGuilhotina=1\r\nCheque=1\r\n"
            " MICR=1\r\nAutenticacao=1\r\n");
  // Five queries and the repeated one for the serial number make six. ASSERT guards the index
  // below, where position 4 is the repeat.
  ASSERT_EQ(pos.trocas.size(), 6u);
  EXPECT_FALSE(pos.trocas[4].waitForTerminator) << "the serial number is asked again without a terminator";

  FakePosPrinter semSerial;
  // Only the serial query may fail without ending the whole reading. The maker, firmware and model
  // are not answered here, and such fields are left out of the text, not written empty.
  semSerial.FalharComando(FromHex("1D 49 44"));
  semSerial.Responder(FromHex("1D 49 32"), {std::string(1, '\0')});
  TVUDiEscPosEpson d2(semSerial);
  EXPECT_EQ(d2.LerInfo(), "Guilhotina=0\r\nCheque=0\r\n MICR=0\r\nAutenticacao=0\r\n")
      << "a failing serial query is ignored";

  FakePosPrinter mudo;
  mudo.FalharComando(FromHex("1D 49 42"));
  TVUDiEscPosEpson d3(mudo);
  EXPECT_THROW(d3.LerInfo(), EPosPrinterException) << "other failures reach the caller";
}
