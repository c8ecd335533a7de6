// The POS printer component against real ports: receipts over TCP, status over a serial line, the pipeline.
#include "devices/pos_printer.h"

#include <gtest/gtest.h>

#include <thread>

#include "devices/escpos_epson.h"
#include "fake_pos_printer.h"
#include "pos_printer_fixture.h"

using M = TVUDiPosPrinterModelo;
using S = TVUDiPosTipoStatus;

namespace {

const std::string kInicioEpson = FromHex("1B 32 1B 74 02");  // default spacing, code page 850

std::string QrEpson(const std::string &dados) {
  return FromHex("1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B") +
         std::string(1, static_cast<char>(dados.size() + 3)) + std::string(1, '\0') + FromHex("31 50 30") + dados +
         FromHex("1D 28 6B 03 00 31 51 30");
}

}  // namespace

TEST(PosPrinterTest, ReceiptReachesTheNetworkPrinterAsEscPos) {
  pptest::LoopbackPrinter impressora;
  TVUDiPosPrinter p;
  p.SetModelo(M::ppEscPosEpson);
  p.SetPorta(impressora.Porta());
  p.Ativar();
  const std::string nome = "Zé </corte><n>";
  p.Imprimir("</ce><n>LOJA</n>\r\nCafé 1,50\n</ae>" + TVUDiPosPrinter::EscaparTags(nome) +
             "\r</abre_gaveta><qrcode>https://x/?p=1</qrcode></corte>");
  const std::string esperado = kInicioEpson + FromHex("1B 61 01 1B 21 08") + "LOJA" + FromHex("1B 21 00 0A") +
                               "Caf\x82 1,50\n" + FromHex("1B 61 00") + "Z\x82 </corte><n>" + "\n" +
                               FromHex("1B 70 00 32 C8") + QrEpson("https://x/?p=1") + FromHex("1D 56 00");
  EXPECT_EQ(Hex(impressora.Read(esperado.size())), Hex(esperado));

  // Copies: the same text again, the initialisation only once.
  p.Imprimir("<e>X</e>\n", false, true, true, 2);
  const std::string copia = FromHex("1B 21 20") + "X" + FromHex("1B 21 00 0A");
  EXPECT_EQ(Hex(impressora.Read(copia.size() * 2)), Hex(copia + copia));
  p.Imprimir("nada", false, true, true, 0);
  p.ImprimirCmd("\x1B@");
  EXPECT_EQ(Hex(impressora.Read(2)), Hex("\x1B@"));
}

TEST(PosPrinterTest, ControlePortaOpensAndClosesThePortForEverySend) {
  pptest::LoopbackPrinter impressora;
  TVUDiPosPrinter p;
  p.SetModelo(M::ppEscPosEpson);
  p.SetPorta(impressora.Porta());
  p.SetControlePorta(true);
  p.ImprimirLinha("A");
  p.ImprimirLinha("B");
  // On a network port each reconnection starts with the initialisation again.
  const std::string esperado = kInicioEpson + "A\n" + kInicioEpson + "B\n";
  EXPECT_EQ(Hex(impressora.Read(esperado.size())), Hex(esperado));
  EXPECT_TRUE(p.Ativo());
  EXPECT_FALSE(p.Device().Ativo());
  EXPECT_EQ(impressora.Conexoes(), 2);
}

TEST(PosPrinterTest, InactiveComponentRefusesToPrintAndEmptiesTheBuffer) {
  TVUDiPosPrinter p;
  p.Buffer().Add("linha");
  try {
    p.Imprimir("x");
    FAIL();
  } catch (const EPosPrinterException &e) {
    EXPECT_STREQ(e.what(), "Não está Ativo");
  }
  EXPECT_EQ(p.Buffer().Count(), 0);
}

TEST(PosPrinterTest, StatusIsReadFromASerialEpsonAnsweringDleEot) {
  pptest::EmulatedEpson epson;
  epson.Status(1, 0x16);         // drawer closed
  epson.Status(2, 0x12 | 0x04);  // cover open
  epson.Status(4, 0x12 | 0x60);  // paper end
  TVUDiPosPrinter p;
  p.SetModelo(M::ppEscPosEpson);
  p.SetPorta("COM1");
  TVUDiPosPrinterStatus status = p.LerStatusImpressora();
  EXPECT_TRUE(status.Has(S::stTampaAberta));
  EXPECT_TRUE(status.Has(S::stSemPapel));
  EXPECT_FALSE(status.Has(S::stGavetaAberta));
  EXPECT_FALSE(status.Has(S::stErroLeitura));
  EXPECT_FALSE(p.Ativo()) << "a status read leaves the component as it found it";

  // The capabilities come from the identification the printer gives.
  EXPECT_EQ(p.TemGuilhotina(), 1);
  EXPECT_EQ(p.TemCheque(), 0);

  // With the check on, printing is refused naming the first fault in priority order.
  p.SetVerificarImpressora(true);
  p.Ativar();
  try {
    p.ImprimirLinha("nunca");
    FAIL();
  } catch (const EPosPrinterException &e) {
    EXPECT_STREQ(e.what(), "Impressora com Tampa Aberta");
  }
  EXPECT_EQ(epson.Impresso().find("nunca"), std::string::npos);

  // TxRx itself: one query, one answer byte.
  EXPECT_EQ(Hex(p.TxRx(FromHex("10 04 02"), 1, 1000)), "16");
}

TEST(PosPrinterTest, StatusOfAWriteOnlyPortOpensNothing) {
  testsupport::TempDir dir;
  TVUDiPosPrinter p;
  p.SetPorta((dir / "saida.txt").string());
  EXPECT_EQ(p.LerStatusImpressora(), TVUDiPosPrinterStatus{S::stApenasEscrita});
  EXPECT_FALSE(std::filesystem::exists(dir / "saida.txt"));
  try {
    p.LerInfoImpressora();
    FAIL();
  } catch (const EPosPrinterException &e) {
    EXPECT_STREQ(e.what(), "Leitura de Informações não disponível na porta: dtFile");
  }
  EXPECT_EQ(p.TemCheque(), -1);
}

TEST(PosPrinterTest, PipelineRules) {
  TVUDiPosPrinter p;
  pptest::Captura cap(p);
  p.SetModelo(M::ppEscPosEpson);
  p.Ativar();

  // The first send carries the initialisation unless it already holds it or is exactly the reset.
  p.ImprimirCmd(FromHex("1B 40"));
  EXPECT_EQ(Hex(cap.Tirar()), "1B 40");
  p.ImprimirLinha("a");
  EXPECT_EQ(Hex(cap.Tirar()), Hex(kInicioEpson + "a\n"));

  // Windows line ends print as one line feed each; a lone CR too.
  p.Imprimir("1\r\n2\r3\n");
  EXPECT_EQ(cap.Tirar(), "1\n2\n3\n");

  // Without a code page accents are stripped and other bytes become blanks.
  p.SetPaginaDeCodigo(TVUDiPosPaginaCodigo::pcNone);
  p.Imprimir("Ação €1");
  EXPECT_EQ(cap.Tirar(), "Acao  1");
  struct {
    TVUDiPosPaginaCodigo pagina;
    const char *cedilha;
  } paginas[] = {{TVUDiPosPaginaCodigo::pc437, "87"},  {TVUDiPosPaginaCodigo::pc860, "87"},
                 {TVUDiPosPaginaCodigo::pc1252, "E7"}, {TVUDiPosPaginaCodigo::pcUTF8, "C3 A7"}};
  for (const auto &c : paginas) {
    p.SetPaginaDeCodigo(c.pagina);
    p.Imprimir("ç");
    EXPECT_EQ(Hex(cap.Tirar()), c.cedilha) << static_cast<int>(c.pagina);
  }
  // ANSI bytes from older texts are read as CP1252.
  p.SetPaginaDeCodigo(TVUDiPosPaginaCodigo::pc850);
  p.Imprimir("\xE7");
  EXPECT_EQ(Hex(cap.Tirar()), "87");

  // A full buffer prints itself, every line ended.
  p.SetLinhasBuffer(2);
  p.Buffer().Add("l1");
  p.Buffer().Add("l2");
  EXPECT_EQ(cap.Tirar(), "");
  p.Buffer().Add("l3");
  EXPECT_EQ(cap.Tirar(), "l1\nl2\nl3\n");
  EXPECT_EQ(p.Buffer().Count(), 0);

  // The drawer and the cut as operations.
  p.AbrirGaveta(2);
  EXPECT_EQ(Hex(cap.Tirar()), "1B 70 01 32 C8");
  p.SetCortaPapel(true);
  p.CortarPapel(true);
  EXPECT_EQ(Hex(cap.Tirar()), "1D 56 01");
}

TEST(PosPrinterTest, ModelChoice) {
  TVUDiPosPrinter p;
  pptest::Captura cap(p);
  p.SetModelo(M::ppEscBematech);
  p.Ativar();
  try {
    p.SetModelo(M::ppExterno);
    FAIL();
  } catch (const EPosPrinterException &e) {
    EXPECT_STREQ(e.what(), "Nenhum Modelo Externo atribuído");
  }
  EXPECT_EQ(p.Modelo(), M::ppEscBematech);
  EXPECT_FALSE(p.Ativo());
  EXPECT_EQ(p.PosPrinter().ModeloStr(), "EscBematech");

  // The plain model has no column ratios; the ESC/POS drivers divide 48 columns into 64 and 24.
  p.SetModelo(M::ppTexto);
  EXPECT_EQ(p.ColunasFonteCondensada(), 48);
  p.SetModelo(M::ppEscPosEpson);
  EXPECT_EQ(p.ColunasFonteCondensada(), 64);
  EXPECT_EQ(p.ColunasFonteExpandida(), 24);

  // An external driver is used as it is and never freed by the component.
  auto externo = std::make_unique<TVUDiEscPosEpson>(p);
  p.SetModeloExterno(externo.get());
  EXPECT_EQ(p.Modelo(), M::ppExterno);
  EXPECT_EQ(&p.PosPrinter(), externo.get());
  p.SetModeloExterno(nullptr);
  EXPECT_EQ(p.Modelo(), M::ppTexto);
}

TEST(PosPrinterTest, LayoutHelpers) {
  TVUDiPosPrinter p;
  struct {
    const char *caso;
    size_t n;
    int altura;
  } qr[] = {{"19 characters, version 1", 19, 248}, {"20 characters, version 2", 20, 280}, {"599, version 15", 599, 696}};
  for (const auto &c : qr) EXPECT_EQ(p.CalcularAlturaQRCodeAlfaNumM(std::string(c.n, 'x')), c.altura) << c.caso;
  EXPECT_THROW(p.CalcularAlturaQRCodeAlfaNumM(std::string(600, 'x')), EPosPrinterException);
  EXPECT_EQ(p.CalcularAlturaTexto(3), 186);
  EXPECT_EQ(p.CalcularLinhasAltura(93), 2) << "1.5 lines go to the even neighbour";
  p.SetEspacoEntreLinhas(30);
  EXPECT_EQ(p.CalcularAlturaTexto(3), 96);
  EXPECT_EQ(p.ConfigurarRegiaoModoPagina(1, 2, 3, 4, TVUDiPosDirecao::dirBaixoParaTopo),
            "<mp_direcao>3</mp_direcao><mp_esquerda>1</mp_esquerda><mp_topo>2</mp_topo><mp_altura>3</mp_altura>"
            "<mp_largura>4</mp_largura><mp_espaco>30</mp_espaco></mp_configurar>");
}

TEST(PosPrinterTest, LogHeadersAndTranslatedLines) {
  testsupport::TempDir dir;
  TVUDiPosPrinter p;
  p.SetArqLOG((dir / "pos.log").string());
  p.SetPorta("NULL");
  p.Ativar();
  p.ImprimirLinha("<n>oi</n>");
  p.Desativar();
  const std::string log = testsupport::ReadFile(dir / "pos.log");
  EXPECT_EQ(log.find("\r\n" + std::string(80, '-') + "\r\nATIVAR - "), 0u);
  EXPECT_NE(log.find("  - Modelo.: Texto\r\n  - TimeOut: 300 milissegundos\r\n  - Porta..: NULL\r\n  - Tipo...: Nenhum\r\n"),
            std::string::npos);
  EXPECT_NE(log.find(" - Imprimir, Copias:1, DecodificarTags:SIM, TraduzirTags:SIM\r\n"), std::string::npos);
  EXPECT_NE(log.find(" - EnviarStringDevice(oi[LF])\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\nDESATIVAR - "), std::string::npos);
}

TEST(PosPrinterTest, SerialPortKeepsItsInitialisationAcrossControlledSends) {
  pptest::EmulatedEpson epson;
  TVUDiPosPrinter p;
  p.SetModelo(M::ppEscPosEpson);
  p.SetPorta("COM1");
  p.SetControlePorta(true);
  // Each reopening of the line discards what the other end has not read yet: wait for the first lines.
  auto esperar = [&](size_t n) {
    for (int i = 0; i < 250 && epson.Impresso().size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return epson.Impresso();
  };
  p.ImprimirLinha("A");
  EXPECT_EQ(Hex(esperar(kInicioEpson.size() + 2)), Hex(kInicioEpson + "A\n"));
  p.ImprimirLinha("B");
  EXPECT_EQ(Hex(esperar(kInicioEpson.size() + 4)), Hex(kInicioEpson + "A\nB\n"));
  EXPECT_FALSE(p.Device().Ativo());
}

TEST(PosPrinterTest, ResetZeroAndImages) {
  testsupport::TempDir dir;
  std::vector<std::string> log;  // outlives the printer, which still logs as it shuts down
  TVUDiPosPrinter p;
  pptest::Captura cap(p);
  p.SetOnGravarLog([&](const std::string &l, bool &tratado) {
    log.push_back(l);
    tratado = true;
  });
  p.SetModelo(M::ppEscPosEpson);
  p.Ativar();
  p.Imprimir("<n></fb>");
  cap.Tirar();
  p.Reset();
  EXPECT_EQ(Hex(cap.Tirar()), "1B 40");
  EXPECT_EQ(p.FonteStatus(), (TVUDiPosFonteStatus{TVUDiPosTipoFonte::ftNormal, TVUDiPosTipoFonte::ftFonteB}));
  EXPECT_FALSE(p.Inicializada());
  p.Zerar();
  EXPECT_EQ(Hex(cap.Tirar()), Hex(FromHex("1B 40") + kInicioEpson));
  EXPECT_EQ(p.FonteStatus(), TVUDiPosFonteStatus{TVUDiPosTipoFonte::ftNormal});
  EXPECT_TRUE(p.Inicializada());

  // A file that is no monochrome BMP is refused before anything is sent.
  testsupport::WriteFile(dir / "cor.bmp", "BM" + std::string(40, '\0'));
  EXPECT_FALSE(p.ValidaLogoBmp((dir / "cor.bmp").string()));
  p.ImprimirImagemArquivo((dir / "cor.bmp").string());
  EXPECT_EQ(cap.Tirar(), "");
  EXPECT_EQ(log.back(), "ImprimirImagemArquivo( " + (dir / "cor.bmp").string() + " ) é inválido");

  // A raster goes out through the driver's image command.
  p.ImprimirImagemRasterStr(std::string(1, '\xFF'), 8, 1);
  EXPECT_FALSE(cap.Tirar().empty());
}
