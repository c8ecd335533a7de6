// Building the bytes of a 40-line receipt with a logo image and a QR code on the Epson driver.
#include <benchmark/benchmark.h>

#include <sstream>

#include "devices/escpos_epson.h"
#include "devices/pos_printer.h"
#include "devices/raster.h"
#include "devices/tag_processor.h"

namespace {

// The component's settings as a new component has them; no printer behind it.
class Owner : public TVUDiPosPrinterOwner, public TVUDiPosPrinterDevice {
 public:
  TVUDiECFConfigBarras &ConfigBarras() override { return barras; }
  TVUDiConfigQRCode &ConfigQRCode() override { return qrcode; }
  TVUDiConfigLogo &ConfigLogo() override { return logo; }
  TVUDiConfigGaveta &ConfigGaveta() override { return gaveta; }
  TVUDiConfigModoPagina &ConfigModoPagina() override { return modoPagina; }
  // The tag handler in BM_ReciboEpson updates this set, so a driver that asks sees the fonts
  // switched on so far.
  TVUDiPosFonteStatus FonteStatus() const override { return fontes; }
  TVUDiPosTipoAlinhamento Alinhamento() const override { return TVUDiPosTipoAlinhamento::alEsquerda; }
  std::uint8_t EspacoEntreLinhas() const override { return 0; }
  TVUDiPosPaginaCodigo PaginaDeCodigo() const override { return TVUDiPosPaginaCodigo::pc850; }
  int ColunasFonteNormal() const override { return 48; }
  void SetColunasFonteNormal(int) override {}
  void SetAtivo(bool) override {}
  int TemCheque() override { return 0; }
  std::string TxRx(const std::string &, std::uint8_t, int, bool) override { return {}; }
  // One object plays both roles, so whatever the driver sends to its device ends in the empty
  // stubs above.
  TVUDiPosPrinterDevice &Device() override { return *this; }
  int TimeOutMilissegundos() const override { return 300; }
  bool IsSerialPort() const override { return false; }
  bool IsTCPPort() const override { return false; }
  bool IsDLLPort() const override { return false; }
  void EnviaString(const std::string &) override {}

  TVUDiECFConfigBarras barras;
  TVUDiConfigQRCode qrcode;
  TVUDiConfigLogo logo;
  TVUDiConfigGaveta gaveta;
  TVUDiConfigModoPagina modoPagina;
  TVUDiPosFonteStatus fontes{TVUDiPosTipoFonte::ftNormal};
};

// The tagged text both benchmarks print. The figures agree: 34 items at 12,50 make the 425,00 of
// the total line.
std::string Recibo() {
  std::string s = "</zera><ce><n>SUPERMERCADO EXEMPLO LTDA</n></ce>\n<ce>CNPJ 12.345.678/0001-99</ce>\n";
  for (int i = 1; i <= 34; ++i)
    s += "<c>" + std::to_string(i) + " 7891234567890 PRODUTO DE EXEMPLO " + std::to_string(i) +
         "  1 UN x 12,50 = 12,50</c>\n";
  s += "<n>TOTAL R$ 425,00</n>\n</linha_simples>\n";
  s += "<qrcode>https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43250112345678000199650010000001231000001234|2|1|1|"
       "0123456789ABCDEF0123456789ABCDEF01234567</qrcode>\nConsulte pela chave de acesso\n</corte_total>";
  return s;
}

// Joins the two halves of the driver's work in each iteration: the logo converted from its bitmap
// bytes, then the text with every tag replaced through the two handlers below. Driver, logo and
// tag table are prepared once, outside the timing.
void BM_ReciboEpson(benchmark::State &state) {
  Owner owner;
  owner.logo.KeyCode2 = 0;  // the logo goes as ESC * bands
  TVUDiEscPosEpson driver(owner);

  TVUDiBitmap logo;
  logo.SetPixelFormat(TVUDiPixelFormat::pf1bit);
  logo.SetSize(384, 96);
  // Draws a checkerboard of 8-pixel squares: (0,0) gives 0 and is black, (8,0) gives 1 and is left
  // alone, (8,8) gives 2 and is black again.
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 384; ++x)
      if ((x / 8 + y / 8) % 2 == 0) logo.SetPixel(x, y, 0x000000);
  const std::string logoBmp = logo.SaveToBytes();

  TVUDiTagProcessor tags;
  // Tags registered with false stand alone and go to the first handler; those with true enclose a
  // content and go to the block handler. A new tag needs both its registration and a branch in the
  // matching handler.
  tags.AddTags({"<n>", "</n>", "<c>", "</c>", "</zera>", "</linha_simples>", "</corte_total>"}, {}, false);
  tags.AddTags({"<ce>", "<qrcode>"}, {}, true);
  tags.SetOnTraduzirTag([&](const std::string &tag, std::string &t) {
    using F = TVUDiPosTipoFonte;
    if (tag == "<n>" || tag == "</n>") {
      t = driver.ComandoFonte(F::ftNegrito, tag == "<n>");
      // The set changes after the command is built, so the driver still sees the earlier state
      // while building it. Recibo closes each font it opens, which leaves the set unchanged from
      // one iteration to the next.
      if (tag == "<n>") owner.fontes.Include(F::ftNegrito); else owner.fontes.Exclude(F::ftNegrito);
    } else if (tag == "<c>" || tag == "</c>") {
      t = driver.ComandoFonte(F::ftCondensado, tag == "<c>");
      if (tag == "<c>") owner.fontes.Include(F::ftCondensado); else owner.fontes.Exclude(F::ftCondensado);
    } else if (tag == "</zera>") {
      t = driver.Cmd().Zera + driver.ComandoInicializa();
    } else if (tag == "</linha_simples>") {
      // As wide as the 48 columns that ColunasFonteNormal reports; change both together.
      t = std::string(48, '-');
    } else if (tag == "</corte_total>") {
      // The feed must precede the cut, or the blank lines would fall on the next receipt.
      t = driver.ComandoPuloLinhas(4) + driver.Cmd().CorteTotal;
    }
  });
  tags.SetOnTraduzirTagBloco([&](const std::string &tag, const std::string &conteudo, std::string &t) {
    // Alignment stays in force on the printer until changed, so without the return to the left the
    // item lines would be centred too.
    if (tag == "<ce>") t = driver.Cmd().AlinhadoCentro + conteudo + driver.Cmd().AlinhadoEsquerda;
    else if (tag == "<qrcode>") t = driver.ComandoQrCode(conteudo);
  });
  const std::string texto = Recibo();

  size_t bytes = 0;
  for (auto _ : state) {
    // Reading uses up a stream, so each iteration needs a fresh one over the same bytes.
    std::istringstream stream(logoBmp);
    std::string saida = driver.ComandoImprimirImagemStream(stream);
    saida += tags.DecodificarTagsFormatacao(texto);
    bytes = saida.size();
    benchmark::DoNotOptimize(saida);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReciboEpson)->Unit(benchmark::kMicrosecond);

// The whole component printing the same receipt with no log set: the log's byte translation is not paid.
void BM_ImprimirSemLog(benchmark::State &state) {
  TVUDiPosPrinter p;
  p.SetModelo(TVUDiPosPrinterModelo::ppEscPosEpson);
  p.SetPorta("NULL");
  size_t bytes = 0;
  // Takes the bytes in place of a device and adds them up over the whole run.
  p.SetOnEnviarStringDevice([&](const std::string &dados, bool &tratado) {
    bytes += dados.size();
    tratado = true;
  });
  p.Ativar();
  const std::string texto = Recibo();
  for (auto _ : state) p.Imprimir(texto);
  // The sum covers all iterations, so it is divided to give bytes per receipt; BM_ReciboEpson
  // instead keeps the size of its last one.
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImprimirSemLog)->Unit(benchmark::kMicrosecond);

}  // namespace
