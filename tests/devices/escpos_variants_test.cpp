// The ESC/POS model variants: names, tables, QR per model, drawer, code pages, fonts, logos, status and info.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "devices/escpos_bematech.h"
#include "devices/escpos_custom_pos.h"
#include "devices/escpos_daruma.h"
#include "devices/escpos_datecs.h"
#include "devices/escpos_diebold.h"
#include "devices/escpos_elgin.h"
#include "devices/escpos_epson.h"
#include "devices/escpos_epson_p2.h"
#include "devices/escpos_gprinter.h"
#include "devices/escpos_star.h"
#include "devices/escpos_sunmi.h"
#include "devices/escpos_zjiang.h"
#include "devices/fake_pos_printer.h"

namespace {

using F = TVUDiPosTipoFonte;
using S = TVUDiPosTipoStatus;
using C = TVUDiPosComandos;
using Fabrica = std::function<std::unique_ptr<TVUDiPosPrinterClass>(FakePosPrinter &)>;

// Builds a deferred constructor for one model, so a table row can name a printer class and the
// loop can create it on its own fresh fake. The lambda captures nothing. The device goes on
// reading and changing the fake's settings after construction, so the fake must outlive it; the
// loops ensure this by declaring pos before d.
template <typename T>
Fabrica Criar() {
  return [](FakePosPrinter &p) { return std::make_unique<T>(p); };
}

// Ten ASCII bytes, a length that shows up in the expected QR commands: 0A 00 where a model counts
// the text alone, 0C 00 where it adds two bytes, 0D 00 where it adds three. Changing the text
// means recalculating those bytes in the tables.
const std::string kTexto = "0123456789";
// Built from kTexto, so it has to stay below it: objects in one source file are initialised in
// order of definition. The two bytes after each 1D 28 6B are a little-endian count of what
// follows; 0D 00 is 31 50 30 plus the ten bytes of text.
const std::string kEpsonQr =
    "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 0D 00 31 50 30 " +
    Hex(kTexto) + " 1D 28 6B 03 00 31 51 30";

}  // namespace

// The tag lists are compared as vectors, so order counts as well as content. The shared lists are
// built by extending one another, which means a change to the first one spreads to the models
// derived from it.
TEST(EscPosVariantsTest, NamesAndUnsupportedTags) {
  const std::vector<std::string> epson{"<msi>", "<i>", "</i>"};
  // Starts from the three Epson tags and appends ten page-mode tags. The list for CustomPos
  // further down relies on that layout.
  std::vector<std::string> zjiang = epson;
  for (const char *t : {"<mp>", "</mp>", "</mp_imprimir>", "<mp_direcao>", "<mp_esquerda>", "<mp_topo>",
                        "<mp_largura>", "<mp_altura>", "<mp_espaco>", "</mp_configurar>"})
    zjiang.push_back(t);
  std::vector<std::string> sunmi = epson;
  for (const char *t : {"</logo>", "<logo_kc1>", "<logo_kc2>", "<logo_fatorx>", "<logo_fatory>"}) sunmi.push_back(t);
  std::vector<std::string> custom{"<msi>", "</beep>"};
  // Skips the three tags copied from epson and takes the ten page-mode tags. The 3 is the length
  // of epson, so adding or removing a tag there requires the same change here.
  custom.insert(custom.end(), zjiang.begin() + 3, zjiang.end());

  struct Caso {
    Fabrica criar;
    const char *modelo;
    std::vector<std::string> tags;
  } casos[] = {
      {Criar<TVUDiEscBematech>(), "EscBematech", {"<msi>", "<code128c>", "<mp>"}},
      {Criar<TVUDiEscElgin>(), "EscElgin", {"<msi>", "<code128c>", "<mp>"}},
      {Criar<TVUDiEscDaruma>(), "EscDaruma", {"<code128c>", "<mp>"}},
      {Criar<TVUDiEscDiebold>(), "EscDiebold", {"<msi>", "<code128c>"}},
      {Criar<TVUDiEscCustomPos>(), "EscCustomPos", custom},
      {Criar<TVUDiEscPosStar>(), "EscPosStar", epson},
      {Criar<TVUDiEscZJiang>(), "EscZJiang", zjiang},
      {Criar<TVUDiEscGPrinter>(), "EscGPrinter", epson},
      {Criar<TVUDiEscDatecs>(), "EscDatecs", epson},
      {Criar<TVUDiEscSunmi>(), "EscSunmi", sunmi},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    auto d = c.criar(pos);
    EXPECT_EQ(d->ModeloStr(), c.modelo);
    EXPECT_EQ(d->TagsNaoSuportadas(), c.tags) << c.modelo;
  }

  FakePosPrinter pos;
  TVUDiEscEpsonP2 p2(pos);
  EXPECT_EQ(p2.ModeloStr(), "EscEpsonP2");
  // For this long list just the count and the two ends are compared; a swap between two tags in
  // the middle would pass.
  EXPECT_EQ(p2.TagsNaoSuportadas().size(), 28u);
  EXPECT_EQ(p2.TagsNaoSuportadas().front(), "<ean8>");
  EXPECT_EQ(p2.TagsNaoSuportadas().back(), "<mp>");
}

// Each row picks one command out of a model's table and gives its bytes in hex. An empty string
// means that the model has no bytes for that command. The rows whose label says "keeps" check a
// value inherited unchanged from another model's table.
TEST(EscPosVariantsTest, CommandTableDeltas) {
  struct Linha {
    Fabrica criar;
    const char *campo;
    // A pointer to a string member of TVUDiPosComandos, which lets a row choose the field to
    // compare without a separate assertion per field.
    std::string C::*membro;
    const char *bytes;
  } tabela[] = {
      {Criar<TVUDiEscBematech>(), "Bematech FonteNormal", &C::FonteNormal, "1B 21 00 1B 48 1B 35"},
      {Criar<TVUDiEscBematech>(), "Bematech CorteTotal", &C::CorteTotal, "1B 77"},
      {Criar<TVUDiEscBematech>(), "Bematech Beep", &C::Beep, "1B 28 41 04 00 01 02 01 00"},
      {Criar<TVUDiEscBematech>(), "Bematech LigaInvertido", &C::LigaInvertido, ""},
      {Criar<TVUDiEscBematech>(), "Bematech LigaModoPagina", &C::LigaModoPagina, ""},
      {Criar<TVUDiEscElgin>(), "Elgin keeps Bematech's table", &C::DesligaCondensado, "1B 48"},
      {Criar<TVUDiEscDaruma>(), "Daruma FonteA", &C::FonteA, "14"},
      {Criar<TVUDiEscDaruma>(), "Daruma LigaAlturaDupla", &C::LigaAlturaDupla, "1B 77 01"},
      {Criar<TVUDiEscDaruma>(), "Daruma AlinhadoCentro", &C::AlinhadoCentro, "1B 6A 01"},
      {Criar<TVUDiEscDaruma>(), "Daruma LigaItalico", &C::LigaItalico, "1B 34 01"},
      {Criar<TVUDiEscDaruma>(), "Daruma CorteParcial", &C::CorteParcial, "1B 6D"},
      {Criar<TVUDiEscDaruma>(), "Daruma Beep", &C::Beep, "07"},
      {Criar<TVUDiEscEpsonP2>(), "EpsonP2 Zera", &C::Zera, "1B 40 0F"},
      {Criar<TVUDiEscEpsonP2>(), "EpsonP2 LigaNegrito", &C::LigaNegrito, "1B 47"},
      {Criar<TVUDiEscEpsonP2>(), "EpsonP2 LigaExpandido", &C::LigaExpandido, "1B 57 31"},
      {Criar<TVUDiEscEpsonP2>(), "EpsonP2 CorteTotal", &C::CorteTotal, ""},
      {Criar<TVUDiEscDiebold>(), "Diebold DesligaExpandido", &C::DesligaExpandido, "1B 21 00"},
      {Criar<TVUDiEscDiebold>(), "Diebold LigaItalico", &C::LigaItalico, "1B 34"},
      {Criar<TVUDiEscDiebold>(), "Diebold keeps Epson's cut", &C::CorteTotal, "1D 56 00"},
      {Criar<TVUDiEscCustomPos>(), "CustomPos CorteTotal", &C::CorteTotal, "1B 69"},
      {Criar<TVUDiEscCustomPos>(), "CustomPos CorteParcial", &C::CorteParcial, "1B 6D"},
      {Criar<TVUDiEscCustomPos>(), "CustomPos Beep", &C::Beep, ""},
      {Criar<TVUDiEscCustomPos>(), "CustomPos ImprimePagina", &C::ImprimePagina, ""},
      {Criar<TVUDiEscCustomPos>(), "CustomPos LigaCondensado", &C::LigaCondensado, ""},
      {Criar<TVUDiEscPosStar>(), "Star Beep", &C::Beep, "1B 1D 07 01 02 05"},
      {Criar<TVUDiEscZJiang>(), "ZJiang CorteTotal", &C::CorteTotal, "1D 56 01"},
      {Criar<TVUDiEscZJiang>(), "ZJiang Beep", &C::Beep, "1B 42 01 03"},
      {Criar<TVUDiEscZJiang>(), "ZJiang LigaModoPagina", &C::LigaModoPagina, ""},
      {Criar<TVUDiEscGPrinter>(), "GPrinter Beep", &C::Beep, "1B 42 01 03"},
      {Criar<TVUDiEscDatecs>(), "Datecs Beep", &C::Beep, "07"},
      {Criar<TVUDiEscSunmi>(), "Sunmi Zera", &C::Zera, "1B 40 1B 4D 00"},
      {Criar<TVUDiEscSunmi>(), "Sunmi Beep", &C::Beep, "1B 1D 07 31 02 05"},
      {Criar<TVUDiEscSunmi>(), "Sunmi LigaCondensado", &C::LigaCondensado, ""},
      {Criar<TVUDiEscSunmi>(), "Sunmi keeps Epson's bold", &C::LigaNegrito, "1B 45 01"},
  };
  for (const auto &l : tabela) {
    FakePosPrinter pos;
    auto d = l.criar(pos);
    // The dots and the arrow bind tighter than .*, so l.membro is looked up first and then applied
    // to the table that Cmd() returns. No extra parentheses are needed around l.membro.
    EXPECT_EQ(Hex(d->Cmd().*l.membro), l.bytes) << l.campo;
  }
}

// Uses a fake with untouched settings, so the bytes show how each model encodes the same defaults.
// The default module of 4 appears as 04 in most rows, but Bematech sends double that, 08. Level 0
// is 4C (the letter L) for Elgin and ZJiang, 30 in Epson's form, and 01 for Datecs, which adds
// one.
TEST(EscPosVariantsTest, QrCodePerModelWithTheDefaults) {
  struct Caso {
    const char *modelo;
    Fabrica criar;
    std::string bytes;
  } casos[] = {
      {"Bematech", Criar<TVUDiEscBematech>(), "1D 6B 51 00 08 00 01 0A 00 " + Hex(kTexto)},
      {"Elgin", Criar<TVUDiEscElgin>(), "1D 6F 00 04 00 02 1D 6B 0B 4C 41 2C " + Hex(kTexto) + " 00"},
      {"Daruma", Criar<TVUDiEscDaruma>(), "1B 81 0C 00 04 00 " + Hex(kTexto)},
      {"EpsonP2 prints the text", Criar<TVUDiEscEpsonP2>(), Hex(kTexto)},
      {"Diebold", Criar<TVUDiEscDiebold>(),
       "1B 28 6B 03 00 31 42 30 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 30 1B 28 6B 0D 00 31 50 30 " +
           Hex(kTexto) + " 1B 28 6B 03 00 31 51 30"},
      {"CustomPos", Criar<TVUDiEscCustomPos>(),
       "1D 28 6B 03 00 31 41 00 1D 28 6B 03 00 31 42 04 1D 28 6B 03 00 31 45 00 1D 28 6B 0D 00 31 50 31 " +
           Hex(kTexto) + " 1D 28 6B 03 00 31 51 31"},
      {"Star", Criar<TVUDiEscPosStar>(), kEpsonQr},
      {"ZJiang", Criar<TVUDiEscZJiang>(), "1B 5A 00 4C 04 0A 00 " + Hex(kTexto)},
      {"GPrinter", Criar<TVUDiEscGPrinter>(), kEpsonQr},
      {"Datecs", Criar<TVUDiEscDatecs>(), "1D 53 00 1D 51 06 04 01 0A 00 " + Hex(kTexto)},
      {"Sunmi", Criar<TVUDiEscSunmi>(),
       "1D 28 6B 04 00 31 41 00 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 0D 00 31 50 30 " +
           Hex(kTexto) + " 1D 28 6B 03 00 31 51 30"},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    auto d = c.criar(pos);
    EXPECT_EQ(Hex(d->ComandoQrCode(kTexto)), c.bytes) << c.modelo;
  }
}

// One fake with large settings serves seven models, and substr keeps just the leading bytes where
// the settings appear. The module of 16 exposes each limit: Bematech doubles it to 20 hex, Elgin
// sends 10 hex, and the others that show it cut it to 8, 14 or 7. Level 3 becomes 03, 04 or 48
// (the letter H) depending on the model.
TEST(EscPosVariantsTest, QrCodeSettingsPerModel) {
  FakePosPrinter pos;
  pos.qrcode.SetErrorLevel(3);
  pos.qrcode.SetLarguraModulo(16);
  pos.qrcode.SetTipo(1);
  pos.alinhamento = TVUDiPosTipoAlinhamento::alCentro;
  EXPECT_EQ(Hex(TVUDiEscBematech(pos).ComandoQrCode("").substr(0, 5)), "1D 6B 51 03 20");
  EXPECT_EQ(Hex(TVUDiEscElgin(pos).ComandoQrCode("").substr(0, 10)), "1D 6F 00 10 00 01 1D 6B 0B 48");
  EXPECT_EQ(Hex(TVUDiEscZJiang(pos).ComandoQrCode("").substr(0, 5)), "1B 5A 00 48 08") << "module at most 8";
  EXPECT_EQ(Hex(TVUDiEscDatecs(pos).ComandoQrCode("").substr(0, 8)), "1D 53 00 1D 51 06 0E 04") << "at most 14";
  EXPECT_EQ(Hex(TVUDiEscDiebold(pos).ComandoQrCode("").substr(0, 8)), "1B 28 6B 03 00 31 42 31") << "centred";
  EXPECT_EQ(Hex(TVUDiEscCustomPos(pos).ComandoQrCode("").substr(0, 8)), "1D 28 6B 03 00 31 41 01") << "model 1";
  // With no text the Daruma length is 02 00, the two extra bytes alone. The data is kept empty
  // here because a long text would change the shared printer's module setting.
  EXPECT_EQ(Hex(TVUDiEscDaruma(pos).ComandoQrCode("").substr(0, 6)), "1B 81 02 00 07 48") << "module at most 7";

  FakePosPrinter pequeno;
  pequeno.qrcode.SetLarguraModulo(1);
  // The first command, which selects the model, takes eight bytes, so substr(8, 8) lands on the
  // second one, which carries the module size.
  EXPECT_EQ(Hex(TVUDiEscCustomPos(pequeno).ComandoQrCode("").substr(8, 8)), "1D 28 6B 03 00 31 42 02")
      << "CustomPos module at least 2";

  // Daruma: data above 256 bytes forces level M and a module of at least 4 for the next codes.
  FakePosPrinter daruma;
  // Starts below both minimums to tell them apart: the long code itself goes out with module 3,
  // while the setting left behind is 4.
  daruma.qrcode.SetLarguraModulo(2);
  TVUDiEscDaruma d(daruma);
  const std::string longo(300, 'a');
  // 300 characters plus two give 302, or 012E hex, sent low byte first as 2E 01. Then come module
  // 03 and 4D, the letter M.
  EXPECT_EQ(Hex(d.ComandoQrCode(longo).substr(0, 6)), "1B 81 2E 01 03 4D");
  EXPECT_EQ(daruma.qrcode.LarguraModulo(), 4);
  // The same device must be used again, since the effect carried over is in the printer's
  // settings: the one-character code has length 03 00 and now module 04, while its level byte is
  // back to 00.
  EXPECT_EQ(Hex(d.ComandoQrCode("x").substr(0, 6)), "1B 81 03 00 04 00");
}

// tempoOff goes into the printer's TempoOFF, and 200 appears as C8 where a model sends it raw.
// Bematech has room for one time and sends the larger of the two: with 20 set, the default of 50
// wins and gives 32 hex. Star divides by 31 and drops the remainder, so 200 gives 6 and 30 gives
// 0. The drawer number leaves no trace in Star's bytes; the byte before the time follows
// SinalInvertido.
TEST(EscPosVariantsTest, DrawerPerModel) {
  struct Caso {
    const char *comportamento;
    Fabrica criar;
    int gaveta;
    int tempoOff;
    bool invertido;
    const char *bytes;
  } casos[] = {
      {"Bematech drawer 1", Criar<TVUDiEscBematech>(), 1, 200, false, "1B 76 C8"},
      {"Bematech drawer 2", Criar<TVUDiEscBematech>(), 2, 200, false, "1B 80 C8"},
      {"Bematech takes the longer time", Criar<TVUDiEscBematech>(), 1, 20, false, "1B 76 32"},
      {"Elgin, any drawer", Criar<TVUDiEscElgin>(), 2, 200, false, "1B 76 6E C8"},
      {"Daruma has no parameters", Criar<TVUDiEscDaruma>(), 2, 200, false, "1B 70"},
      {"EpsonP2 has no drawer", Criar<TVUDiEscEpsonP2>(), 1, 200, false, ""},
      {"Star, time in 31 ms units", Criar<TVUDiEscPosStar>(), 1, 200, false, "10 14 01 00 06"},
      {"Star, short time", Criar<TVUDiEscPosStar>(), 2, 30, false, "10 14 01 00 00"},
      {"Star, inverted signal", Criar<TVUDiEscPosStar>(), 1, 200, true, "10 14 01 01 06"},
      {"Sunmi is Epson's", Criar<TVUDiEscSunmi>(), 2, 200, false, "1B 70 01 32 C8"},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    // The table holds int for easy reading, but the setting is one byte, so values above 255 would
    // wrap round in this cast.
    pos.gaveta.TempoOFF = static_cast<std::uint8_t>(c.tempoOff);
    pos.gaveta.SinalInvertido = c.invertido;
    auto d = c.criar(pos);
    EXPECT_EQ(Hex(d->ComandoGaveta(c.gaveta)), c.bytes) << c.comportamento;
  }
}

// Checks the page selection by itself and then its place in the initialisation string. A page that
// a model cannot select gives an empty command instead of an error. Star and Sunmi put 1C 2E in
// front, and Star still sends that prefix for UTF-8, where no selection follows.
TEST(EscPosVariantsTest, CodePagesAndInitialisation) {
  using P = TVUDiPosPaginaCodigo;
  struct Caso {
    const char *modelo;
    Fabrica criar;
    P pagina;
    const char *bytes;
  } casos[] = {
      {"Bematech 437", Criar<TVUDiEscBematech>(), P::pc437, "1B 74 03"},
      {"Bematech 850", Criar<TVUDiEscBematech>(), P::pc850, "1B 74 02"},
      {"Bematech 860", Criar<TVUDiEscBematech>(), P::pc860, "1B 74 04"},
      {"Bematech UTF-8", Criar<TVUDiEscBematech>(), P::pcUTF8, "1B 74 08"},
      {"Bematech 1252", Criar<TVUDiEscBematech>(), P::pc1252, ""},
      {"Bematech 852", Criar<TVUDiEscBematech>(), P::pc852, ""},
      {"Daruma has none", Criar<TVUDiEscDaruma>(), P::pc850, ""},
      {"Star 850", Criar<TVUDiEscPosStar>(), P::pc850, "1C 2E 1B 74 02"},
      {"Star UTF-8", Criar<TVUDiEscPosStar>(), P::pcUTF8, "1C 2E"},
      {"Sunmi 1252", Criar<TVUDiEscSunmi>(), P::pc1252, "1C 2E 1B 74 10"},
      {"ZJiang is Epson's", Criar<TVUDiEscZJiang>(), P::pc852, "1B 74 12"},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    auto d = c.criar(pos);
    EXPECT_EQ(Hex(d->ComandoPaginaCodigo(c.pagina)), c.bytes) << c.modelo;
  }

  FakePosPrinter pos;
  // The fake's default page is 850, so the string ends with the 1B 74 02 from the table above.
  // With page 1252, which Bematech cannot select, the next check expects the same string without
  // that tail.
  EXPECT_EQ(Hex(TVUDiEscBematech(pos).ComandoInicializa()), "1D F9 20 00 1B 32 1B 74 02");
  pos.paginaDeCodigo = P::pc1252;
  EXPECT_EQ(Hex(TVUDiEscBematech(pos).ComandoInicializa()), "1D F9 20 00 1B 32");
  EXPECT_EQ(Hex(TVUDiEscDaruma(pos).ComandoInicializa()), Hex(ComandoConfiguracaoDaruma('1')) + " 1B 32")
      << "not configured yet: the configuration string goes first";
  EXPECT_EQ(ComandoConfiguracaoDaruma('0').size(), 42u);
  // The option character passed in sits at index 32 of the 42-byte string. The tests of Configurar
  // rely on that character to tell the two configurations apart.
  EXPECT_EQ(ComandoConfiguracaoDaruma('0')[32], '0');
}

// ComandoFonte depends on the fonts already active, given in antes, because 1B 21 sets a whole
// group of attributes with one byte. Turning one on must therefore repeat the others: bold (08)
// plus italic (40) is 48. Turning condensed off while expanded is on leaves 20. Attributes outside
// that byte are sent again after it, such as 1D 42 01 for inverted on Sunmi or 1B 34 for italic on
// Diebold.
TEST(EscPosVariantsTest, FontsPerModel) {
  struct Caso {
    const char *comportamento;
    Fabrica criar;
    TVUDiPosFonteStatus antes;
    F fonte;
    bool ligar;
    const char *bytes;
  } casos[] = {
      {"Sunmi font B is the condensed bit", Criar<TVUDiEscSunmi>(), {}, F::ftFonteB, true, "1B 21 01"},
      {"Sunmi italic has its bit", Criar<TVUDiEscSunmi>(), {F::ftNegrito}, F::ftItalico, true, "1B 21 48"},
      {"Sunmi inverted in the set follows", Criar<TVUDiEscSunmi>(), {F::ftInvertido}, F::ftSublinhado, true,
       "1B 21 80 1D 42 01"},
      {"Sunmi inverted itself is Epson's", Criar<TVUDiEscSunmi>(), {}, F::ftInvertido, false, "1D 42 00"},
      {"CustomPos italic has its bit", Criar<TVUDiEscCustomPos>(), {F::ftNegrito}, F::ftItalico, true, "1B 21 48"},
      {"CustomPos font B is Epson's", Criar<TVUDiEscCustomPos>(), {}, F::ftFonteB, true, "1B 4D 01"},
      {"CustomPos condensed off", Criar<TVUDiEscCustomPos>(), {F::ftCondensado, F::ftExpandido}, F::ftCondensado,
       false, "1B 21 20"},
      {"Diebold italic from its table", Criar<TVUDiEscDiebold>(), {}, F::ftItalico, true, "1B 34"},
      {"Diebold bold while italic is on", Criar<TVUDiEscDiebold>(), {F::ftItalico}, F::ftNegrito, true,
       "1B 21 08 1B 34"},
      {"Daruma italic from the table", Criar<TVUDiEscDaruma>(), {}, F::ftItalico, false, "1B 34 00"},
      {"EpsonP2 bold from the table", Criar<TVUDiEscEpsonP2>(), {}, F::ftNegrito, true, "1B 47"},
      {"normal gives nothing", Criar<TVUDiEscZJiang>(), {}, F::ftNormal, true, ""},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    // The active fonts have to be in place before ComandoFonte runs, as the combined byte is
    // computed from them.
    pos.fonteStatus = c.antes;
    auto d = c.criar(pos);
    EXPECT_EQ(Hex(d->ComandoFonte(c.fonte, c.ligar)), c.bytes) << c.comportamento;
  }
}

TEST(EscPosVariantsTest, Barcodes) {
  FakePosPrinter pos;
  TVUDiEscBematech bema(pos);
  // The byte after 49 is the length of the text as given, 3 for ABC; no code-set prefix is added
  // to the data. The width and height left at 0 come out as 02 and 32 hex, that is 2 and 50.
  EXPECT_EQ(Hex(bema.ComandoCodBarras("<code128>", "ABC")), "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 41 42 43");
  EXPECT_EQ(Hex(TVUDiEscDiebold(pos).ComandoCodBarras("<code128b>", "AB")),
            "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 02 41 42");
  // This model has no barcode command, so the digits are returned as plain text and still get
  // printed.
  EXPECT_EQ(TVUDiEscEpsonP2(pos).ComandoCodBarras("<ean13>", "789"), "789");

  // Daruma's frame is 1B 62, then type, width, height, a flag for showing the text, the data and a
  // closing 00. Zero selects the defaults of 2 and 50; other values are brought into the ranges 2
  // to 5 and 50 to 200. For an unknown tag the data goes out alone, without header or closing
  // byte.
  struct Caso {
    const char *comportamento;
    std::string tag;
    int largura, altura;
    bool mostrar;
    std::string bytes;
  } casos[] = {
      {"EAN-13 with the defaults", "<ean13>", 0, 0, false, "1B 62 01 02 32 00 37 38 39 00"},
      {"width 1 becomes 2, height 20 becomes 50", "<code128a>", 1, 20, true, "1B 62 05 02 32 01 37 38 39 00"},
      {"width 9 becomes 5, height 255 becomes 200", "<code11>", 9, 255, false, "1B 62 0B 05 C8 00 37 38 39 00"},
      {"UPC-E is unknown", "<upce>", 0, 0, false, "37 38 39"},
  };
  for (const auto &c : casos) {
    FakePosPrinter p;
    // Filled by position: the show flag comes first here, whereas in the table row it comes after
    // width and height.
    p.barras = {c.mostrar, c.largura, c.altura, 0};
    EXPECT_EQ(Hex(TVUDiEscDaruma(p).ComandoCodBarras(c.tag, "789")), c.bytes) << c.comportamento;
  }
}

// The first table covers printing a stored logo, the second the calls that must be refused, and
// the last lines the keys that Bematech accepts for storing and erasing.
TEST(EscPosVariantsTest, LogosPerModel) {
  struct Caso {
    const char *comportamento;
    Fabrica criar;
    // Key codes given as digit characters are read together as a decimal number: '1' and '2' make
    // 12, sent as 0C, and a second key of 0 leaves the single digit. Two blanks (32) are no
    // number, and the fallback differs: Bematech uses 1, Diebold 0. Diebold also caps the number,
    // so 11 becomes 9. For Bematech, a FatorX of 2 turns the last byte into 01.
    int kc1, kc2, fx;
    const char *bytes;
  } casos[] = {
      {"Bematech keys read as a number", Criar<TVUDiEscBematech>(), '1', '2', 1, "1C 70 0C 00"},
      {"Bematech keys that are no number give 1", Criar<TVUDiEscBematech>(), 32, 32, 2, "1C 70 01 01"},
      {"Bematech single key digit", Criar<TVUDiEscBematech>(), '5', 0, 1, "1C 70 05 00"},
      {"Diebold keys limited to 9", Criar<TVUDiEscDiebold>(), '1', '1', 1, "1D 30 39 09"},
      {"Diebold keys as a number", Criar<TVUDiEscDiebold>(), '0', '3', 1, "1D 30 39 03"},
      {"Diebold keys that are no number give 0", Criar<TVUDiEscDiebold>(), 32, 32, 1, "1D 30 39 00"},
      {"Daruma ignores the settings", Criar<TVUDiEscDaruma>(), 1, 2, 3, "16 08 16 09"},
      {"CustomPos prints the FS p logo", Criar<TVUDiEscCustomPos>(), '1', 0, 1, "1C 70 01 00"},
      {"ZJiang prints the FS p logo", Criar<TVUDiEscZJiang>(), '1', 0, 1, "1C 70 01 00"},
      {"Sunmi has no stored logo", Criar<TVUDiEscSunmi>(), 32, 32, 1, ""},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    pos.logo.KeyCode1 = static_cast<std::uint8_t>(c.kc1);
    pos.logo.KeyCode2 = static_cast<std::uint8_t>(c.kc2);
    pos.logo.FatorX = static_cast<std::uint8_t>(c.fx);
    auto d = c.criar(pos);
    EXPECT_EQ(Hex(d->ComandoLogo()), c.bytes) << c.comportamento;
  }

  // These calls run with the fake's default key codes, which are not the 1 and 0 the messages ask
  // for. Elgin is expected to answer with Bematech's text, and the two CustomPos commands that are
  // not supported have messages of their own.
  struct Falha {
    const char *comportamento;
    Fabrica criar;
    std::function<void(TVUDiPosPrinterClass &)> chamar;
    const char *mensagem;
  } falhas[] = {
      {"Bematech stores key 1/0 only", Criar<TVUDiEscBematech>(),
       [](TVUDiPosPrinterClass &d) { d.ComandoGravarLogoRasterStr("\x80", 8, 1); },
       "Bematech apenas aceitas KeyCode1=1, KeyCode2=0"},
      {"Elgin as Bematech", Criar<TVUDiEscElgin>(), [](TVUDiPosPrinterClass &d) { d.ComandoApagarLogo(); },
       "Bematech apenas aceitas KeyCode1=1, KeyCode2=0"},
      {"CustomPos NV logo", Criar<TVUDiEscCustomPos>(), [](TVUDiPosPrinterClass &d) { d.ComandoLogo(); },
       "Custom apenas aceitas KeyCode1=1, KeyCode2=0"},
      {"CustomPos cannot store", Criar<TVUDiEscCustomPos>(),
       [](TVUDiPosPrinterClass &d) { d.ComandoGravarLogoRasterStr("\x80", 8, 1); },
       "Comando GravarLogoRasterStr ainda não suportado na CustomPos"},
      {"CustomPos cannot erase", Criar<TVUDiEscCustomPos>(), [](TVUDiPosPrinterClass &d) { d.ComandoApagarLogo(); },
       "Comando ApagarLogo ainda não suportado na CustomPos"},
      {"ZJiang NV logo", Criar<TVUDiEscZJiang>(), [](TVUDiPosPrinterClass &d) { d.ComandoLogo(); },
       "EscZJiang apenas aceitas KeyCode1=1, KeyCode2=0"},
      {"Datecs NV logo", Criar<TVUDiEscDatecs>(), [](TVUDiPosPrinterClass &d) { d.ComandoApagarLogo(); },
       "EscDatecs apenas aceitas KeyCode1=1, KeyCode2=0"},
  };
  for (const auto &f : falhas) {
    FakePosPrinter pos;
    auto d = f.criar(pos);
    try {
      f.chamar(*d);
      // Reached only when the call returns normally; without it, a command that stopped throwing
      // would pass unnoticed. An exception of another type is not caught here and fails the test
      // by itself.
      ADD_FAILURE() << f.comportamento;
    } catch (const EPosPrinterException &e) {
      // Both sides are C strings, so EXPECT_STREQ compares their text; EXPECT_EQ would compare the
      // pointers.
      EXPECT_STREQ(e.what(), f.mensagem) << f.comportamento;
    }
  }

  FakePosPrinter pos;
  pos.logo.KeyCode1 = 1;
  pos.logo.KeyCode2 = 0;
  TVUDiEscBematech bema(pos);
  // Erasing is done by storing a blank image: the same 1C 71 01 start as the store command checked
  // next, with eight zero bytes as the picture.
  EXPECT_EQ(Hex(bema.ComandoApagarLogo()), "1C 71 01 01 00 01 00 " + Hex(std::string(8, '\0')));
  EXPECT_EQ(Hex(bema.ComandoGravarLogoRasterStr(FromHex("80"), 8, 1).substr(0, 8)), "1C 71 01 08 00 01 00 80");
}

// The four models send the same column data and differ in whether a line feed closes the band. The
// fixed sizes make a surplus or absent byte visible.
TEST(EscPosVariantsTest, ImagesInColumnsWithOrWithoutLineFeeds) {
  const std::string raster(3, '\xFF');  // 8 x 3: one band
  struct Caso {
    const char *modelo;
    Fabrica criar;
    bool avanco;
  } casos[] = {{"Bematech", Criar<TVUDiEscBematech>(), true}, {"CustomPos", Criar<TVUDiEscCustomPos>(), true},
               {"Star", Criar<TVUDiEscPosStar>(), false},     {"Sunmi", Criar<TVUDiEscSunmi>(), false}};
  for (const auto &c : casos) {
    FakePosPrinter pos;
    auto d = c.criar(pos);
    const std::string s = d->ComandoImprimirImagemRasterStr(raster, 8, 3);
    // Three bytes come before the image command. Then 1B 2A 21 is followed by the number of
    // columns, low byte first: 08 00 for a width of 8.
    EXPECT_EQ(Hex(s.substr(3, 5)), "1B 2A 21 08 00") << c.modelo;
    // Prefix 3, header 5, data 24 (8 columns of 3 bytes), an optional line feed and 2 closing
    // bytes: 35 with the feed, 34 without.
    EXPECT_EQ(s.size(), 3u + 5 + 24 + (c.avanco ? 1 : 0) + 2) << c.modelo;
  }
  FakePosPrinter pos;
  EXPECT_EQ(TVUDiEscEpsonP2(pos).ComandoImprimirImagemRasterStr(raster, 8, 3), "");
}

// The printer takes as many data bytes as the header announces, so a surplus column would be
// printed as text and a short one would swallow the next command. The check follows the headers
// through the output and looks at what comes right after each block of data.
TEST(EscPosVariantsTest, ColumnImagesSendExactlyTheColumnsTheirHeadersCount) {
  struct Caso {
    const char *modelo;
    Fabrica criar;
  } modelos[] = {{"Bematech", Criar<TVUDiEscBematech>()},
                 {"Epson without NV keys", Criar<TVUDiEscPosEpson>()},
                 {"CustomPos", Criar<TVUDiEscCustomPos>()},
                 {"Star", Criar<TVUDiEscPosStar>()}};
  for (const auto &m : modelos) {
    // Mixes whole and partial bytes per row: a width of 10 needs two bytes but must send ten
    // columns, not sixteen. 385 goes past 255, so the high byte of the count is tested too: 0181
    // hex is sent as 81 01.
    for (int largura : {1, 7, 8, 10, 13, 16, 385}) {
      const int altura = 30;  // two bands of 24 dots
      FakePosPrinter pos;
      pos.logo.KeyCode2 = 0;
      auto d = m.criar(pos);
      // Rows are padded to whole bytes, so width 10 over 30 rows takes 60 bytes. The same byte
      // repeats down the image, so in a full band a column is either solid or empty and its bytes
      // are FF or 00, which cannot be mistaken for the 0A or 1B expected after the data.
      const std::string raster(static_cast<size_t>((largura + 7) / 8 * altura), '\x5A');
      const std::string s = d->ComandoImprimirImagemRasterStr(raster, largura, altura);
      // The count bytes are added as one-character strings because the high byte is 0 for widths
      // below 256, and a zero inside a literal would end it early.
      const std::string cabecalho = "\x1B\x2A\x21" + std::string(1, static_cast<char>(largura & 0xFF)) +
                                    std::string(1, static_cast<char>(largura >> 8));
      int faixas = 0;
      for (size_t at = s.find(cabecalho); at != std::string::npos; at = s.find(cabecalho, at + 1)) {
        ++faixas;
        // After the header: exactly 3 bytes per column, then the line feed or the next command.
        const size_t fim = at + cabecalho.size() + 3 * static_cast<size_t>(largura);
        ASSERT_LE(fim, s.size()) << m.modelo << " " << largura;
        // If the data runs to the very end, the substitute zero makes the next check fail: a line
        // feed or a further command is required after each band.
        const char seguinte = fim < s.size() ? s[fim] : '\0';
        EXPECT_TRUE(seguinte == '\x0A' || seguinte == '\x1B') << m.modelo << " " << largura;
        // The loop resumes its search at at + 1, so this moves it to the first byte after the
        // data. Column bytes are thus not searched for headers, and the count of bands stays
        // right.
        at = fim - 1;
      }
      EXPECT_EQ(faixas, 2) << m.modelo << " " << largura;
    }
  }
}

// Each row pairs queries with the answers the fake gives and lists the complete set of flags
// expected. Daruma combines two queries, and its rows vary one answer while the other stays at 10,
// its all-well value. In the Star and Sunmi rows some queries have no answer prepared, yet no read
// error is expected from them; a Bematech answer that is too short does count as one.
TEST(EscPosVariantsTest, StatusPerModel) {
  struct Caso {
    const char *comportamento;
    Fabrica criar;
    std::vector<std::pair<std::string, std::string>> respostas;
    TVUDiPosPrinterStatus esperado;
    // Whether the printer is left active after the status is read: true for Star and Sunmi, false
    // for Bematech, Elgin and Daruma.
    bool liga;
  } casos[] = {
      {"Bematech all well", Criar<TVUDiEscBematech>(), {{"1D F8 31", "00 90 00 00 00"}}, {}, false},
      {"Bematech every flag", Criar<TVUDiEscBematech>(), {{"1D F8 31", "0C 66 00 00 00"}},
       {S::stImprimindo, S::stOffLine, S::stPoucoPapel, S::stSemPapel, S::stGavetaAberta, S::stErro,
        S::stTampaAberta},
       false},
      {"Bematech short answer", Criar<TVUDiEscBematech>(), {{"1D F8 31", "00"}}, {S::stErroLeitura}, false},
      {"Elgin all well", Criar<TVUDiEscElgin>(), {{"05", "09"}}, {}, false},
      {"Elgin every flag", Criar<TVUDiEscElgin>(), {{"05", "16"}},
       {S::stOffLine, S::stSemPapel, S::stGavetaAberta, S::stTampaAberta, S::stPoucoPapel}, false},
      {"Daruma all well", Criar<TVUDiEscDaruma>(), {{"05", "10"}, {"1D 05", "10"}}, {}, false},
      {"Daruma first byte", Criar<TVUDiEscDaruma>(), {{"05", "A9"}, {"1D 05", "10"}},
       {S::stImprimindo, S::stErro, S::stOffLine, S::stSemPapel, S::stTampaAberta}, false},
      {"Daruma second byte", Criar<TVUDiEscDaruma>(), {{"05", "10"}, {"1D 05", "CB"}},
       {S::stPoucoPapel, S::stSemPapel, S::stOffLine, S::stTampaAberta, S::stErro, S::stGavetaAberta}, false},
      {"Star paper near end and drawer", Criar<TVUDiEscPosStar>(), {{"1D 72 01", "02"}, {"1D 72 02", "01"}},
       {S::stPoucoPapel, S::stGavetaAberta}, true},
      {"Star out of paper", Criar<TVUDiEscPosStar>(), {{"1D 72 01", "08"}}, {S::stSemPapel}, true},
      {"Sunmi is Epson's", Criar<TVUDiEscSunmi>(), {{"10 04 01", "00"}}, {S::stGavetaAberta}, true},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    for (const auto &[cmd, resposta] : c.respostas) pos.Responder(FromHex(cmd), {FromHex(resposta)});
    auto d = c.criar(pos);
    TVUDiPosPrinterStatus st;
    d->LerStatus(st);
    EXPECT_EQ(st, c.esperado) << c.comportamento;
    EXPECT_EQ(pos.ativo, c.liga) << c.comportamento;
  }

  for (const Fabrica &criar : {Criar<TVUDiEscBematech>(), Criar<TVUDiEscElgin>(), Criar<TVUDiEscDaruma>(),
                               Criar<TVUDiEscPosStar>()}) {
    FakePosPrinter pos;
    // Makes the very first exchange fail. LerStatus must absorb the failure and report it as the
    // single flag stErroLeitura, as an exception leaving it would fail the test.
    pos.FalharNaTroca(0);
    auto d = criar(pos);
    TVUDiPosPrinterStatus st;
    d->LerStatus(st);
    EXPECT_EQ(st, TVUDiPosPrinterStatus{S::stErroLeitura}) << d->ModeloStr();
  }
}

// LerInfo returns the collected fields as name=value lines ending in CR LF, and the whole text is
// compared, so the order of the fields matters. The blocks use separate fakes to keep answers and
// recorded exchanges apart.
TEST(EscPosVariantsTest, IdentificationPerModel) {
  {
    FakePosPrinter pos;
    pos.Responder(FromHex("1D F9 27 00"), {"MP-4200 TH"});
    pos.Responder(FromHex("1D F9 27 01"), {"SN42"});
    pos.Responder(FromHex("1D F9 27 03"), {"012"});
    pos.Responder(FromHex("1D F8 31"), {FromHex("00 00 00 00 00")});
    EXPECT_EQ(TVUDiEscBematech(pos).LerInfo(), "Modelo=MP-4200 TH\r\nSerial=SN42\r\nFirmware=012\r\nGuilhotina=1\r\n");
    // The model query asks for exactly 10 bytes, the length of "MP-4200 TH", while the serial
    // number query passes 0 and still receives its whole answer.
    EXPECT_EQ(pos.trocas[0].bytesToRead, 10);
    EXPECT_EQ(pos.trocas[1].bytesToRead, 0);
  }
  {
    FakePosPrinter pos;
    EXPECT_EQ(TVUDiEscDiebold(pos).LerInfo(), "Fabricante=Diebold\r\n");
    // The manufacturer is a fixed text for this model, so nothing may be sent to the printer to
    // obtain it.
    EXPECT_TRUE(pos.trocas.empty());
  }
  struct Custom {
    const char *comportamento;
    std::string primeira;
    std::string segunda;
    const char *modelo;
  } customs[] = {
      {"K3", "8E", "02 0A", "K3"},
      {"Q3X ETH", "FF", "02 4F", "Q3X ETH"},
      {"KUBE II", "5F", "BC", "KUBE II"},
      {"an unknown answer in readable form", "8E", "02 07", "[STX][7]"},
      {"a first answer with no follow-up", "41", "", "A"},
  };
  for (const auto &c : customs) {
    FakePosPrinter pos;
    pos.Responder(FromHex("1D 49 03"), {"1.00"});
    pos.Responder(FromHex("1D 49 01"), {FromHex(c.primeira)});
    pos.Responder(FromHex("1D 49 FF"), {FromHex(c.segunda)});
    // The same second answer is prepared for 1D 49 FF and 1D 49 05, so a row need not say which
    // follow-up its first answer leads to. When no name is known for the pair, the answer itself
    // becomes the model, with control bytes written in brackets: 02 07 gives [STX][7], and 41
    // gives plain A.
    pos.Responder(FromHex("1D 49 05"), {FromHex(c.segunda)});
    pos.Responder(FromHex("1D 49 02"), {FromHex("02")});
    EXPECT_EQ(TVUDiEscCustomPos(pos).LerInfo(),
              std::string("Fabricante=CUSTOM\r\nFirmware=1.00\r\nModelo=") + c.modelo + "\r\nGuilhotina=1\r\n")
        << c.comportamento;
  }
  {
    FakePosPrinter pos;
    // A single answer supplies two fields: the model is the text before the run of spaces and the
    // firmware the three characters after it. The trailing XYZ must not end up in either.
    pos.Responder(FromHex("1B 5A"), {"DPP-250               1.2XYZ"});
    // This query fails on purpose; LerInfo still has to finish, and the expected text reports
    // Guilhotina=0.
    pos.FalharComando(FromHex("1B 4E"));
    EXPECT_EQ(TVUDiEscDatecs(pos).LerInfo(), "Fabricante=Datecs\r\nFirmware=1.2\r\nModelo=DPP-250\r\nGuilhotina=0\r\n");
  }
  {
    FakePosPrinter pos;
    TVUDiEscPosStar star(pos);
    // Plants an old value to show that LerInfo empties the list before asking: it is gone
    // afterwards even though the printer gave no answer.
    star.Info().SetValue("Velho", "1");
    EXPECT_EQ(star.LerInfo(), "");
    EXPECT_EQ(star.Info().Count(), 0);
    EXPECT_EQ(pos.trocas.size(), 1u) << "no firmware answer: nothing more is asked";

    pos.Responder(FromHex("1D 49 41"), {"1.0"});
    pos.Responder(FromHex("1D 49 42"), {"STAR"});
    pos.Responder(FromHex("1D 49 32"), {FromHex("0A")});
    // The second call on the same device now finds answers. The 0A returned for 1D 49 32 switches
    // on the cutter, cheque and MICR lines together.
    EXPECT_EQ(star.LerInfo(), "Firmware=1.0\r\nFabricante=STAR\r\nGuilhotina=1\r\nCheque=1\r\n MICR=1\r\n");
  }
  // The cutter is deduced from manufacturer and model, and both must match: NT311 counts for SUNMI
  // but not for another maker.
  struct Sunmi {
    const char *fabricante;
    const char *modelo;
    const char *guilhotina;
  } sunmis[] = {{"SUNMI", "NT311", "1"}, {"SUNMI", "V2", "0"}, {"Other", "NT311", "0"}};
  for (const auto &s : sunmis) {
    FakePosPrinter pos;
    pos.Responder(FromHex("1D 49 41"), {"2.0"});
    pos.Responder(FromHex("1D 49 42"), {s.fabricante});
    pos.Responder(FromHex("1D 49 43"), {s.modelo});
    TVUDiEscSunmi d(pos);
    d.LerInfo();
    EXPECT_EQ(d.Info().Value("Guilhotina"), s.guilhotina) << s.fabricante << " " << s.modelo;
    // Three answers are prepared but four exchanges are expected, so a query without an answer
    // does not stop the reading here.
    EXPECT_EQ(pos.trocas.size(), 4u) << "no GS I 2 query";
  }
}

// Configurar asks for the model, sends the matching configuration string and reads the settings
// back. Once that has succeeded, ComandoInicializa leaves the string out. A serial or TCP port
// counts as readable; the fake's default port does not.
TEST(EscPosVariantsTest, DarumaConfiguresItselfOnReadablePorts) {
  struct Caso {
    const char *comportamento;
    bool serial;
    std::string modelo;
    // The option depends on the model number: 20000 still takes '1' and 20001 takes '0', so the
    // two rows sit on either side of the limit. The option also decides the condensed ratio,
    // 0.8421 for '1' and 0.75 for '0'.
    char opcao;
    double condensada;
  } casos[] = {
      {"model 20000 takes option 1", true, "20000", '1', 0.8421},
      {"model 20001 takes option 0", true, "20001", '0', 0.75},
      {"a model that is no number counts as 0", true, "DR800", '1', 0.8421},
  };
  for (const auto &c : casos) {
    FakePosPrinter pos;
    pos.serial = c.serial;
    pos.Responder(FromHex("1B C3"), {c.modelo});
    // The settings are picked by position from a 40-character answer: '1' at indexes 8 and 11 and
    // '8' at index 39, which is the code page. The 27 filler characters put that last digit in its
    // place, so their number must not change.
    pos.Responder(FromHex("1B E5"), {"XXXXXXXX1XX1" + std::string(27, 'X') + "8"});
    TVUDiEscDaruma d(pos);
    d.Configurar();
    EXPECT_TRUE(d.Configurado()) << c.comportamento;
    // Stops the test if nothing was sent, since the next line reads the first element.
    ASSERT_EQ(pos.enviados.size(), 1u) << c.comportamento;
    EXPECT_EQ(pos.enviados[0], ComandoConfiguracaoDaruma(c.opcao)) << c.comportamento;
    EXPECT_EQ(d.RazaoColunaFonte().Condensada, c.condensada) << c.comportamento;
    EXPECT_EQ(pos.colunasFonteNormal, 52) << c.comportamento;
    EXPECT_EQ(d.Info().Value("Guilhotina"), "1");
    EXPECT_EQ(d.Info().Value("CodPage"), "8");
    EXPECT_EQ(Hex(d.ComandoInicializa()), "1B 32") << "configured: no string in front";
  }

  FakePosPrinter arquivo;
  TVUDiEscDaruma d(arquivo);
  d.Configurar();
  EXPECT_FALSE(d.Configurado());
  EXPECT_TRUE(arquivo.trocas.empty() && arquivo.enviados.empty()) << "nothing is read or sent on a file port";
  // An unconfigured device still gets its setup: the 42-byte string travels at the front of the
  // initialisation, with option '1' because no model could be read.
  EXPECT_EQ(d.ComandoInicializa().substr(0, 42), ComandoConfiguracaoDaruma('1'));

  FakePosPrinter curto;
  // TCP is enough to make the port readable. The model query has no answer prepared here, and the
  // two-character settings answer is too short for the positions read above, so the columns fall
  // back to 48 and no cutter value is recorded.
  curto.tcp = true;
  curto.Responder(FromHex("1B E5"), {"XX"});
  TVUDiEscDaruma dc(curto);
  dc.Configurar();
  EXPECT_EQ(curto.colunasFonteNormal, 48) << "a short answer reads as the default 48 columns";
  EXPECT_FALSE(dc.Info().Has("Guilhotina"));
}
