// Cheques: bank layouts from the file or built in, the fields at their positions, the wait, CMC7 and words.
#include "devices/pos_cheque.h"

#include <gtest/gtest.h>

#include <deque>

#include "devices/pos_printer.h"
#include "devices/pos_printer_class.h"
#include "platform/text_format.h"
#include "pos_printer_fixture.h"

using S = TVUDiPosTipoStatus;

namespace {

// A cheque printer whose commands read as text and whose status follows a script.
class ChequeDriver : public TVUDiPosPrinterClass {
 public:
  // Bracketed words replace the control bytes, so a whole print job can be compared as one
  // readable string that also shows the order of the commands.
  explicit ChequeDriver(TVUDiPosPrinterOwner &owner) : TVUDiPosPrinterClass(owner) {
    FCmd.LigaModoPagina = "[MP]";
    FCmd.ImprimePagina = "[IMP]";
    FCmd.DesligaModoPagina = "[/MP]";
  }
  std::string ComandoPosicionaModoPagina(TPoint p) override {
    return "[P " + std::to_string(p.X) + "," + std::to_string(p.Y) + "]";
  }
  std::string ComandoConfiguraModoPagina() override { return "[CFG]"; }
  // The flag prints as 1 or 0, so expected texts show whether reading the magnetic line was asked
  // for.
  std::string ComandoCarregaCheque(bool ler, std::uint8_t s) override {
    return "[CARREGA " + std::to_string(ler) + " " + std::to_string(s) + "]";
  }
  std::string ComandoEjetarCheque() override { return "[EJETA]"; }
  std::string LerInfo() override { return info; }
  // Each query takes the next status and the last one repeats, so the queue must hold at least one
  // entry.
  void LerStatus(TVUDiPosPrinterStatus &s) override {
    s = status.front();
    if (status.size() > 1) status.pop_front();
  }
  std::string LeituraCheque() override { return cmc7; }

  // The space before MICR is part of the key, as the driver base registers it.
  std::string info = "Cheque=1\r\n MICR=1\r\n";
  std::deque<TVUDiPosPrinterStatus> status{TVUDiPosPrinterStatus{}};
  std::string cmc7;
};

struct ChequePrinter {
  ChequePrinter() : cap(p), driver(p) {
    // The model is attached and the log hooked before Ativar, so activation already uses this
    // driver and its log lines are kept.
    p.SetModeloExterno(&driver);
    p.SetOnGravarLog([this](const std::string &l, bool &) { log.push_back(l); });
    p.Ativar();
  }
  // Members are destroyed in reverse order, so driver goes before p; detaching it here keeps p
  // from holding a dangling pointer while it closes.
  ~ChequePrinter() { p.SetModeloExterno(nullptr); }
  // Matches the entire line, including its leading spaces.
  bool Logou(const std::string &linha) const { return std::find(log.begin(), log.end(), linha) != log.end(); }
  std::vector<std::string> log;  // outlives the component, which logs while it closes
  TVUDiPosPrinter p;
  pptest::Captura cap;
  ChequeDriver driver;
};

// Gives the day 05, the month Março and the year 2026 in the expected fields.
const DateTime kData{2026, 3, 5};

// Bank 341's positions on a 154 x 93 cheque, in dots.
std::string Campos341(const std::string &favorecido) {
  // Only the payee varies: tests using this must print 1234.5 on kData with "Santos" and "obs".
  // The byte 87 hex is ç in code page 850, as 82 hex is é in the payee's name.
  return "[P 615,161]#1.234,50#\n[P 22,204]#mil duzentos e trinta e quatro reais e cinquenta centavos#\n[P 5,285]" +
         favorecido + "\n[P 333,328]Santos\n[P 531,328]05\n[P 587,328]Mar\x87o\n[P 768,328]2026\n[P 5,514]obs\n";
}

}  // namespace

TEST(PosChequeTest, MissingBankPrintsWithTheDefaultLayout) {
  ChequePrinter c;
  c.p.PosCheques().SetFileName("");
  c.p.ImprimirCheque(999, 1234.5, kData, "José", "Santos", "obs");
  // Expected order: load the cheque, enter and configure page mode, place the fields, print the
  // page, leave page mode and end with a form feed.
  EXPECT_EQ(c.cap.Tirar(), "[CARREGA 0 5][MP][CFG]" + Campos341("Jos\x82") + "[IMP][/MP]\f");
  EXPECT_TRUE(c.Logou("   Banco 999 nao encontrado, usando Banco: 341"));
  // The page mode settings keep the cheque's values after printing.
  EXPECT_EQ(c.p.ConfigModoPagina().Largura, 540);
  EXPECT_EQ(c.p.ConfigModoPagina().Direcao, TVUDiPosDirecao::dirBaixoParaTopo);
}

TEST(PosChequeTest, BankReadFromTheMagneticLineWins) {
  ChequePrinter c;
  c.p.PosCheques().SetFileName("");
  // Both flags are present from the first query, so the wait completes at once and the single
  // notice is agcConcluido.
  c.driver.status = {TVUDiPosPrinterStatus{S::stAguardandoSlip, S::stTOF}};
  c.driver.cmc7 = "<34115751<0180001235>800000123455:";
  std::vector<TVUDiPosOperacaoCheque> avisos;
  c.p.SetOnAguardarCheque([&](TVUDiPosPrinterStatus, TVUDiPosOperacaoCheque op, bool &) { avisos.push_back(op); });
  // Bank 237 is asked for, but the line read from the cheque carries 341, and that layout is used.
  c.p.ImprimirCheque(237, 1234.5, kData, "Ana", "Santos", "obs", true);
  EXPECT_TRUE(c.Logou("   Usando CodBanco 341, lido do CMC7"));
  EXPECT_EQ(c.cap.Tirar(), "[CARREGA 1 5][MP][CFG]" + Campos341("Ana") + "[IMP][/MP]\f");
  EXPECT_EQ(avisos, std::vector<TVUDiPosOperacaoCheque>{TVUDiPosOperacaoCheque::agcConcluido});
}

TEST(PosChequeTest, WaitThatNeverStartsOrIsCancelledPrintsNothing) {
  {
    ChequePrinter c;
    c.driver.status = {TVUDiPosPrinterStatus{}};
    c.p.ImprimirCheque(341, 10, kData, "Ana", "Santos", "", true);
    // The printer never reports that it is waiting for a slip, so nothing follows the load
    // command, not even an eject.
    EXPECT_EQ(c.cap.Tirar(), "[CARREGA 1 5]");
  }
  ChequePrinter c;
  // Waiting for a slip without stTOF keeps the wait open, which gives the callback its chance to
  // cancel.
  c.driver.status = {TVUDiPosPrinterStatus{S::stAguardandoSlip}};
  std::vector<TVUDiPosOperacaoCheque> avisos;
  c.p.SetOnAguardarCheque([&](TVUDiPosPrinterStatus, TVUDiPosOperacaoCheque op, bool &cancelar) {
    avisos.push_back(op);
    if (op == TVUDiPosOperacaoCheque::agcImpressao) cancelar = true;
  });
  c.p.ImprimirTextoCheque(10, 20, "texto", true);
  // Cancelling ejects the cheque and drops the text. The 0 shows that the last argument of
  // ImprimirTextoCheque does not ask for a magnetic read, unlike that of ImprimirCheque.
  EXPECT_EQ(c.cap.Tirar(), "[CARREGA 0 5][EJETA]");
  EXPECT_EQ(avisos, (std::vector<TVUDiPosOperacaoCheque>{TVUDiPosOperacaoCheque::agcImpressao,
                                                          TVUDiPosOperacaoCheque::agcCancelado}));
}

TEST(PosChequeTest, PrinterWithoutChequeStationOrReader) {
  ChequePrinter c;
  // Must be set before the first call, since both operations depend on these two values.
  c.driver.info = "Cheque=0\r\n MICR=0\r\n";
  EXPECT_THROW(c.p.ImprimirCheque(1, 1, kData, "", "", ""), EPosPrinterException);
  try {
    c.p.LerCMC7();
    FAIL();
  } catch (const EPosPrinterException &e) {
    EXPECT_STREQ(e.what(), "Sem leitor MICR");
  }
}

TEST(PosChequeTest, LayoutFileRules) {
  testsupport::TempDir dir;
  TVUDiPosCheques cheques;
  EXPECT_THROW(cheques.SetFileName((dir / "falta.ini").string()), Exception);

  // A file with no bank section still yields one usable entry, named PADRAO.
  testsupport::WriteFile(dir / "so_cheque.ini", "[Cheque]\r\nBancoPadrao=0\r\n");
  cheques.SetFileName((dir / "so_cheque.ini").string());
  // The second argument asks for the default layout when the bank is not found; with false the
  // result is null.
  const TVUDiPosCheque *padrao = cheques.FindPosCheque(1, true);
  ASSERT_NE(padrao, nullptr);
  EXPECT_EQ(cheques.Count(), 1);
  EXPECT_EQ(padrao->Nome, "PADRAO");
  EXPECT_EQ(padrao->Valor.X, 43);
  EXPECT_EQ(cheques.Dimensao().X, 0) << "a file without the size gives 0,0";

  // Covers the parsing rules together: section 007 becomes bank 7, a coordinate that is no number
  // reads as 0, and so does a missing second one. [X] comes first but does not count as the first
  // bank.
  testsupport::WriteFile(dir / "bancos.ini",
                         "[Cheque]\r\nDimensao=160,90\r\nBancoPadrao=999\r\n[X]\r\nNome=ignorado\r\n"
                         "[007]\r\nNome=SETE\r\nValor=10,20\r\nExtenso=abc,5\r\nCidade=30\r\n[104]\r\nNome=CAIXA\r\n");
  cheques.SetFileName((dir / "bancos.ini").string());
  EXPECT_EQ(cheques.FindPosCheque(104, false)->Nome, "CAIXA");
  EXPECT_EQ(cheques.BancoPadrao(), 7) << "the default names no bank: the first one";
  // Bank 999 is missing and is also the configured default, so the search ends at the first bank,
  // 7.
  const TVUDiPosCheque *sete = cheques.FindPosCheque(999, true);
  ASSERT_NE(sete, nullptr);
  EXPECT_EQ(sete->CodBanco, 7);
  EXPECT_EQ(sete->Valor.Y, 20);
  EXPECT_EQ(sete->Extenso.X, 0);
  EXPECT_EQ(sete->Extenso.Y, 5);
  EXPECT_EQ(sete->Cidade.X, 30);
  EXPECT_EQ(sete->Cidade.Y, 0);
  EXPECT_EQ(cheques.FindPosCheque(999, false), nullptr);
  EXPECT_EQ(cheques.Dimensao().X, 160);

  cheques.SetFileName("");
  EXPECT_EQ(cheques.FindPosCheque(756, false)->Nome, "SICOOB");
  EXPECT_EQ(cheques.Count(), 9);
}
