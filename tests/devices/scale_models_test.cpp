// Every scale model read through a pseudo-terminal, the scale emulated at the far end.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "devices/device_fixture.h"
#include "devices/scale.h"
#include "devices/scale_emulator.h"
#include "devices/scale_text.h"

namespace {

using M = TVUDiBALModelo;
// Strings rather than characters, so that + joins them into frames. Keeping them separate also
// matters because a hexadecimal escape takes in every hexadecimal digit after it: "\x02" written
// directly before 01250 would be read as one long escape. They must stay above the frames below,
// which are built from them in order of definition.
const std::string STX = "\x02", ETX = "\x03", CR = "\r", LF = "\n", SOH = "\x01", ENQ = "\x05", TAB = "\t";

// One emulated scale and the weight its model must read from it. The rows fill the fields by
// position and leave out the trailing ones that keep their defaults, so a new field belongs at the
// end: placed earlier, it would shift the values of the existing rows.
struct ModelCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char *nome;
  M modelo;
  // The emulator answers only when the bytes received end with this string, so a row also checks
  // which request the model sends. With a different request the scale stays silent and the
  // expected weight never arrives.
  std::string pedido;  // empty: the scale sends by itself
  // One answer may hold several lines, as in the Toledo2180 and LucasTec rows, where the model
  // compares readings that reach it together.
  std::vector<std::string> respostas;
  // A value below zero may be a status instead of a weight. The rows use -1 for unstable, -2 for
  // negative, -9 for no answer or an unrecognised one, and -10 for overload. Some frames do yield
  // a real negative weight, such as -1.25 in Toledo_PesoComMenosFicaNegativo.
  double esperado;
  // Handed to LePeso. The silent rows use 300, since they have to wait it out, while
  // Filizola_InstavelDepoisEstavel gets 3000 to leave room for a second request after the unstable
  // answer.
  int timeout = 1000;
  // How many times LePeso is called on the same object; only the last result is compared.
  // Toledo_Decimais100Ficam needs two calls: the first frame switches to hundredths, and the
  // second, which Toledo_B reads as 1.25, must then still give 12.5.
  int leituras = 1;
  // Start of the weight field, counted from 1: in STX 01250 ETX the digits begin at position 2.
  int posIni = 0;
  // A length, not an end position: in AB123CD, 3 and 3 select 123, read as 0.123. With both fields
  // at 0 the generic and Marte rows expect 0, but the Libratek row expects -9.
  int posFim = 0;
  // The program-wide decimal separator in force while the row runs. Rows with '.' check that a
  // comma, a dot or plain digits in the frame are read the same under either setting.
  char separador = ',';
};

// Frames built once for the rows below.
const std::string kToledoA = STX + "0" + "001250" + "8" + std::string(12, '0') + CR;
// STX, ten characters and five zeros: 16 in all. The length matters, as the next frame shows.
const std::string k2090L16 = STX + "0  0001250" + "00000";
// One zero more makes 17 characters, and the same digits 0001250 are then read as 12.5 instead of
// 1.25.
const std::string k2090L17 = STX + "0  0001250" + "000000";
// The net weight equals gross less tare, 1,750 - 0,500 = 1,250, so the frame agrees with itself
// whichever fields are used.
const std::string kLucas = STX + "LIQ 1,250 kg L TAR 0,500 kg T BRU 1,750 kg B " + CR;

// Similar digits mean different weights from model to model, so an expected value cannot be copied
// between groups: 01250 is 1.25 for Filizola (thousandths) and 12.5 for Digitron (hundredths),
// while 0001250 is 1250 for Rinnert (whole kilograms). A new row needs an answer laid out exactly
// as its model expects, because several formats are told apart by length or by their closing
// character: Muller reads +01.250 with ETX as 1.25, but +001.250 without it as 1250.
const ModelCase kCasos[] = {
    // Generic: the field given by PosIni and PosFim, settled reading.
    {"Generica_SemSeparador", M::balGenerica, ENQ, {STX + "01250" + ETX}, 1.25, 1000, 1, 2, 5},
    {"Generica_Virgula", M::balGenerica, ENQ, {STX + "1,250" + ETX}, 1.25, 1000, 1, 2, 5},
    {"Generica_PontoEmLocalComPonto", M::balGenerica, ENQ, {STX + "1,250" + ETX}, 1.25, 1000, 1, 2, 5, '.'},
    {"Generica_Instavel", M::balGenerica, ENQ, {STX + "I    " + ETX}, -1, 600, 1, 2, 5},
    {"Generica_SoEspacos", M::balGenerica, ENQ, {STX + "     " + ETX}, 0, 1000, 1, 2, 5},
    {"Generica_PosicoesZero", M::balNenhum, ENQ, {STX + "01250" + ETX}, 0},
    {"Generica_PosFimEhComprimento", M::balGenerica, ENQ, {"AB123CD"}, 0.123, 1000, 1, 3, 3},
    {"Generica_Silenciosa", M::balNenhum, ENQ, {}, -9, 300},
    // Toledo, several protocols.
    {"Toledo_B", M::balToledo, ENQ, {STX + "001250" + ETX}, 1.25},
    {"Toledo_A_Decimais100", M::balToledo, ENQ, {kToledoA}, 12.5},
    {"Toledo_Decimais100Ficam", M::balToledo, ENQ, {kToledoA, STX + "001250" + ETX}, 12.5, 1000, 2},
    {"Toledo_P03", M::balToledo, ENQ, {STX + "000" + "001250" + "000000" + CR}, 1.25},
    {"Toledo_Eth", M::balToledo, ENQ, {STX + "02" + "XXX" + "001250" + std::string(48, '0') + ETX}, 1.25},
    {"Toledo_C", M::balToledo, ENQ, {STX + " 1,250kg" + CR}, 1.25},
    {"Toledo_Instavel", M::balToledo, ENQ, {STX + "+III,III" + ETX}, -1},
    {"Toledo_Negativo", M::balToledo, ENQ, {STX + "-III,III" + ETX}, -2},
    {"Toledo_Sobrepeso", M::balToledo, ENQ, {STX + "+SSS,SSS" + ETX}, -10},
    {"Toledo_LetraC", M::balToledo, ENQ, {STX + "C" + ETX}, -11},
    {"Toledo_LetraE", M::balToledo, ENQ, {STX + "E" + ETX}, -12},
    {"Toledo_PesoComMenosFicaNegativo", M::balToledo, ENQ, {STX + "-001250" + ETX}, -1.25},
    {"Toledo_PesoComMais", M::balToledo, ENQ, {STX + "+001250" + ETX}, 1.25},
    {"Toledo_Silenciosa", M::balToledo, ENQ, {}, -9, 300},
    // Toledo 2090: the second line.
    {"Toledo2090_16Caracteres", M::balToledo2090, ENQ, {"X" + CR + LF + k2090L16 + CR + LF}, 1.25},
    {"Toledo2090_17Caracteres", M::balToledo2090, ENQ, {"X" + CR + LF + k2090L17 + CR + LF}, 12.5},
    {"Toledo2090_Negativo", M::balToledo2090, ENQ, {"X" + CR + STX + "0r 0001250" + "00000" + CR}, -1.25},
    {"Toledo2090_Sobrepeso", M::balToledo2090, ENQ, {"X" + CR + STX + "0s 0001250" + "00000" + CR}, -10},
    {"Toledo2090_UmaLinha", M::balToledo2090, ENQ, {k2090L16 + CR}, -9},
    // Toledo 2090N: weight and tare.
    {"Toledo2090N_Peso", M::balToledo2090N, ENQ, {STX + "0 0" + "001250" + "000000" + ETX}, 1.25},
    {"Toledo2090N_Instavel", M::balToledo2090N, ENQ, {STX + "0x0" + "001250" + "000000" + ETX}, -1},
    {"Toledo2090N_Negativo", M::balToledo2090N, ENQ, {STX + "0r0" + "001250" + "000000" + ETX}, -2},
    {"Toledo2090N_Sobrepeso", M::balToledo2090N, ENQ, {STX + "0s0" + "001250" + "000000" + ETX}, -10},
    {"Toledo2090N_InstavelComTara", M::balToledo2090N, ENQ, {STX + "0y0" + "001250" + "000100" + ETX}, -1},
    // Toledo 2180 and Ti420: five lines.
    {"Toledo2180_TresUltimasIguais", M::balToledo2180, ENQ,
     {"a`09,999" + CR + "b`08,000" + CR + "`01,250" + CR + "`01,250" + CR + "`01,250" + CR}, 1.25},
    {"Toledo2180_Divergem", M::balToledo2180, ENQ,
     {"`01,250" + CR + "`01,250" + CR + "`01,250" + CR + "`01,300" + CR + "`01,250" + CR}, -1},
    {"Toledo2180_Silenciosa", M::balToledo2180, ENQ, {}, -9, 300},
    {"ToledoTi420_TresUltimasIguais", M::balToledoTi420, ENQ,
     {"`00,100" + CR + "`00,200" + CR + "`02,500" + CR + "`02,500" + CR + "`02,500" + CR}, 2.5},
    // Toledo 9091: the integer itself.
    {"Toledo9091_Inteiro", M::balToledo9091_8530_8540, ENQ, {STX + "  001250"}, 1250},
    {"Toledo9091_SemSTX", M::balToledo9091_8530_8540, ENQ, {"  001250"}, -9},
    // Toledo BCS21.
    {"ToledoBCS21_Estavel", M::balToledoBCS21, ENQ, {STX + "S+1.250" + CR}, 1.25},
    {"ToledoBCS21_SemCR", M::balToledoBCS21, ENQ, {STX + "S+1.250"}, 1.25},
    {"ToledoBCS21_Negativo", M::balToledoBCS21, ENQ, {STX + "S-1.250" + CR}, -2},
    {"ToledoBCS21_Instavel", M::balToledoBCS21, ENQ, {STX + "D+1.250" + CR}, -1},
    // Filizola: settled reading.
    {"Filizola_Gramas", M::balFilizola, ENQ, {STX + "01250" + ETX}, 1.25},
    {"Filizola_Ponto", M::balFilizola, ENQ, {STX + "1.250" + ETX}, 1.25},
    {"Filizola_Instavel", M::balFilizola, ENQ, {STX + "I" + ETX}, -1, 600},
    {"Filizola_InstavelDepoisEstavel", M::balFilizola, ENQ, {STX + "I" + ETX, STX + "02000" + ETX}, 2, 3000},
    {"Filizola_Longo", M::balFilizola, ENQ, {STX + "00125000000" + ETX}, 1.25},
    {"Filizola_Negativo", M::balFilizola, ENQ, {STX + "N" + ETX}, -2},
    {"Filizola_Sobrepeso", M::balFilizola, ENQ, {STX + "S" + ETX}, -10},
    {"Filizola_Silenciosa", M::balFilizola, ENQ, {}, -9, 300},
    // Urano and its variants.
    {"Urano_Peso", M::balUrano, ENQ, {"PESO: 1,250 kg"}, 1.25},
    {"Urano_Negativo", M::balUrano, ENQ, {"PESO:-1,250 kg"}, -2},
    {"Urano_Instavel", M::balUrano, ENQ, {" PESO: 1,250 kg"}, -1, 600},
    {"UranoUDC_PedeComEOT", M::balUranoUDC, "\x04", {"PESO: 1,250 kg"}, 1.25},
    {"UranoPOP_PesoL", M::balUranoPOP, ENQ, {"PESO L: 1,250 kg"}, 1.25},
    {"UranoPOP_Tara", M::balUranoPOP, ENQ, {"TARA: 0,500 kg"}, 0},
    // Magna, Magellan.
    {"Magna_Peso", M::balMagna, "P", {TAB + " 1,250 kg" + CR}, 1.25},
    {"Magna_Negativo", M::balMagna, "P", {TAB + " N kg" + CR}, -2},
    {"Magellan_Curto", M::balMagellan, "W", {STX + "1,250" + ETX}, 1.25},
    {"Magellan_LongoDecimais100", M::balMagellan, "W", {STX + "0001250" + "8" + std::string(12, '0') + CR}, 12.5},
    {"Magellan_Silenciosa", M::balMagellan, "W", {}, -9, 300},
    // Digitron.
    {"Digitron_Centesimos", M::balDigitron, ENQ, {STX + "01250" + ETX}, 12.5},
    {"Digitron_Instavel", M::balDigitron, ENQ, {STX + "I" + ETX}, -1},
    {"Digitron_Sobrepeso", M::balDigitron, ENQ, {STX + "S" + ETX}, -10},
    {"Digitron_Lixo", M::balDigitron, ENQ, {STX + "X" + ETX}, -9},
    {"DigitronUL_LetraD", M::balDigitron_UL, ENQ, {"D01250"}, 12.5},
    // Rinnert and Muller: digits without separator are whole kilograms.
    {"Rinnert_Ponto", M::balRinnert, ENQ, {"+001.250" + ETX}, 1.25},
    {"Rinnert_SoDigitos", M::balRinnert, ENQ, {"+0001250" + ETX}, 1250},
    {"Rinnert_Instavel", M::balRinnert, ENQ, {"+I     " + ETX}, -1, 600},
    {"Muller_SemETXSoDigitos", M::balMuller, ENQ, {"+001.250"}, 1250},
    {"Muller_ComETX", M::balMuller, ENQ, {"+01.250" + ETX}, 1.25},
    // Saturno, Capital, Marte.
    {"Saturno_LocalComPonto", M::balSaturno, ENQ, {"\xB0\xB0\xB1.\xB2\xB5\xB0" "E"}, 1.25, 1000, 1, 0, 0, '.'},
    {"Saturno_LocalComVirgula", M::balSaturno, ENQ, {"\xB0\xB0\xB1,\xB2\xB5\xB0" "E"}, 1.25},
    {"Capital_Peso", M::balCapital, ENQ, {"E1,250X" + CR}, 1.25},
    {"Marte_PosicoesZero", M::balMarte, "D05", {STX + "01250" + ETX}, 0},
    {"Marte_Campo", M::balMarte, "D05", {STX + "01250" + ETX}, 1.25, 1000, 1, 2, 5},
    // Fixed positions.
    {"AFTS_Invertido", M::balAFTS, ENQ, {"X052100 XX"}, 1250},
    {"AFTS_InvertidoComPonto", M::balAFTS, ENQ, {"X052.1  XX"}, 1.25},
    {"Micheletti_Peso", M::balMicheletti, ENQ, {"ABC001,250"}, 1.25},
    {"Alfa_Centesimos", M::balAlfa, ENQ, {"XXXX001250"}, 12.5},
    {"Alfa_Virgula", M::balAlfa, ENQ, {"XXXX01,250"}, 1.25},
    {"Alfa_Instavel", M::balAlfa, ENQ, {"IXXXIIIIII"}, -1},
    {"Marel_Inteiro", M::balMarelCG62XL, ENQ, {STX + std::string(13, 'X') + "0001250  "}, 1250},
    {"Marel_Instavel", M::balMarelCG62XL, ENQ, {STX + std::string(13, 'X') + "I"}, -1, 600},
    {"Marel_Lixo", M::balMarelCG62XL, ENQ, {STX + std::string(13, 'X') + "X"}, -9},
    {"WT1000_Peso", M::balWeightechWT1000, ENQ, {LF + "0" + std::string(17, '0') + "001,250"}, 1.25},
    {"WT1000_Instavel", M::balWeightechWT1000, ENQ, {LF + "1" + std::string(17, '0') + "001,250"}, -1, 600},
    {"WT1000_OutroComprimento", M::balWeightechWT1000, ENQ, {LF + "0" + "001,250"}, 0},
    {"WT3000ABS_Peso", M::balWeightechWT3000_ABS, ENQ, {"0000000" "001,250" "00"}, 1.25},
    {"WT27RETH_UnidadeKg", M::balWeightechWT27R_ETH, ENQ, {"XXXkg   +001250" + CR}, 1250},
    {"WT27RETH_Gramas", M::balWeightechWT27R_ETH, ENQ, {"XXXg    +001250" + CR}, 1.25},
    {"WT27RETH_Sobrepeso", M::balWeightechWT27R_ETH, ENQ, {"XXXkg   +999999"}, -10},
    {"WT27RETH_Negativo", M::balWeightechWT27R_ETH, ENQ, {"XXXkg   -001250"}, -2},
    {"WT27RETH_Instavel", M::balWeightechWT27R_ETH, ENQ, {"IXXkg   +001250"}, -1},
    {"WT3000IRABS_Estavel", M::balWeightechWT3000IR_ABS, ENQ, {"ST,GS,+0001.250  kg" + CR + LF}, 1.25},
    {"WT3000IRABS_Instavel", M::balWeightechWT3000IR_ABS, ENQ, {"US,GS,+0001.250  kg"}, -1},
    {"WT3000IRABS_NegativoSobrecarga", M::balWeightechWT3000IR_ABS, ENQ, {"OL,GS,-0001.250  kg"}, -2},
    {"WT3000IRABS_Sobrepeso", M::balWeightechWT3000IR_ABS, ENQ, {"OL,NT,+0001.250  kg"}, -10},
    {"WT3000IRABS_18Caracteres", M::balWeightechWT3000IR_ABS, ENQ, {"ST,GS,+0001.250 kg"}, -9},
    {"WT3000IRABS_UltimaLinha", M::balWeightechWT3000IR_ABS, ENQ,
     {"US,GS,+0000.000  kg" + CR + LF + "ST,GS,+0001.250  kg"}, 1.25},
    {"LibratekWT3000IR_Estavel", M::balLibratekWT3000IR, ENQ, {"ST,GS,+0001.250  kg"}, 1.25},
    {"LibratekWT3000IR_Negativo", M::balLibratekWT3000IR, ENQ, {"OL,GS,-0001.250  kg"}, -2},
    {"LibratekWT3000IR_MinusculaNaoReconhecida", M::balLibratekWT3000IR, ENQ, {"st,GS,+0001.250  kg"}, -9},
    // Reading cycles of their own.
    {"LucasTec_TresUltimasIguais", M::balLucasTec, ENQ, {"lixo" + CR + kLucas + kLucas + kLucas}, 1.25},
    {"LucasTec_TaraAcimaDoBruto", M::balLucasTec, ENQ,
     {std::string(4, 'x') + CR + [] {
        // The tare of 2,000 exceeds the gross 1,750, so the row expects the negative status -2
        // although the net field reads 0,000.
        std::string l = STX + "LIQ 0,000 kg L TAR 2,000 kg T BRU 1,750 kg B " + CR;
        // Three equal frames, because readings that disagree give -1, as LucasTec_Divergem shows,
        // and would hide the case tested here.
        return l + l + l;
      }()},
     -2},
    {"LucasTec_Divergem", M::balLucasTec, ENQ, {kLucas + kLucas + STX + "LIQ 1,300 kg L BRU 1,750 kg B " + CR + kLucas}, -1},
    {"LucasTec_SemBruto", M::balLucasTec, ENQ, {"a" + CR + "b" + CR + "c" + CR + "d" + CR}, 0},
    {"LucasTec_Silenciosa", M::balLucasTec, ENQ, {}, -9, 300},
    {"Lider_DigitosSaoQuilos", M::balLider, "", {SOH + "001250E" + STX}, 1250},
    {"Lider_Ponto", M::balLider, "", {SOH + "1.250E" + STX}, 1.25},
    {"Lider_EspacosSaoZeros", M::balLider, "", {SOH + "1.2 0E" + STX}, 1.2},
    {"Lider_Instavel", M::balLider, "", {SOH + "1.250I" + STX}, -1, 600},
    {"Lider_Silenciosa", M::balLider, "", {}, -9, 300},
    {"Libratek_Estavel", M::balLibratek, "", {"ST,GS,    1.250kg"}, 1.25, 1000, 1, 7, 9},
    {"Libratek_InstavelAtePrazo", M::balLibratek, "", {"US,GS,    1.250kg"}, -1, 600, 1, 7, 9},
    {"Libratek_Sobrepeso", M::balLibratek, "", {"OL,GS,+   9.999kg"}, -10, 600, 1, 7, 9},
    {"Libratek_NegativoSobrecarga", M::balLibratek, "", {"OL,GS,-   9.999kg"}, -2, 600, 1, 7, 9},
    {"Libratek_PosicoesZero", M::balLibratek, "", {"ST,GS,    1.250kg"}, -9, 600},
    {"Precision_ComSTX", M::balPrecision, "", {STX + " 001250" + CR}, 1.25},
    {"Precision_SemSTXInstavel", M::balPrecision, "", {"A001250" + CR}, -1},
    {"Precision_SemSTXSemPeso", M::balPrecision, "", {"G001250" + CR}, 0},
    {"Precision_ComSTXNegativo", M::balPrecision, "", {STX + "H001250" + CR}, -2},
    {"Lenke_ComSTX", M::balLenkeLK2500, "", {STX + "00001250  " + CR}, 1.25},
    {"Lenke_Negativo", M::balLenkeLK2500, "", {"00001250MN" + CR}, -2},
    {"Lenke_ComSTXInstavel", M::balLenkeLK2500, "", {STX + "00001250MP" + CR}, -1},
    {"TRUTest_Colchetes", M::balWeighTRUTest, "{RW}", {"[1.250]"}, 1.25},
    {"TRUTest_ColchetesLocalComPonto", M::balWeighTRUTest, "{RW}", {"[1.250]"}, 1.25, 1000, 1, 0, 0, '.'},
    {"TRUTest_Instavel", M::balWeighTRUTest, "{RW}", {"[U]"}, -1, 600},
    {"TRUTest_Silenciosa", M::balWeighTRUTest, "{RW}", {}, -9, 300},
    {"SicilianoIP09_Peso", M::balSiciliano, ENQ, {STX + "000 01,250000" + ETX}, 1.25},
    {"SicilianoIP09_Negativo", M::balSiciliano, ENQ, {STX + "000-01,250000" + ETX}, -2},
    {"SicilianoIP10_BrutoMenosTara", M::balSiciliano, ENQ, {STX + "00 01,7500000000,500" + ETX}, 1.25},
    {"SicilianoIP10_TaraAcimaDoBruto", M::balSiciliano, ENQ, {STX + "00 00,5000000001,750" + ETX}, -2},
    {"Trentin_SemSTX", M::balTrentin, ENQ, {"001250" + CR}, 1.25},
    {"Trentin_Condec", M::balTrentin, ENQ, {STX + "00001250" + CR}, 1.25},
    {"Trentin_LetraM", M::balTrentin, ENQ, {STX + "0MMM" + CR}, -11},
    {"Trentin_LetraO", M::balTrentin, ENQ, {STX + "0OOO" + CR}, -10},
    {"Trentin_LetraSozinha", M::balTrentin, ENQ, {STX + "0M" + CR}, 0},
    {"Trentin_Silenciosa", M::balTrentin, ENQ, {}, -9, 300},
};

// The program's decimal separator put back after a row that changes it.
class SeparadorScope {
 public:
  // The old separator is saved in the initialiser list, which runs before the body replaces it.
  explicit SeparadorScope(char c) : fAnterior(BALDecimalSeparator()) { SetBALDecimalSeparator(c); }
  // Runs however the test body ends, so one row's separator cannot leak into the next.
  ~SeparadorScope() { SetBALDecimalSeparator(fAnterior); }

 private:
  char fAnterior;
};

// GoogleTest finds this function through the parameter's namespace and prints the row's name in
// failure messages; without it the struct would appear as raw bytes.
void PrintTo(const ModelCase &c, std::ostream *os) { *os << c.nome; }

// Carries only the parameter. The devices are created in the test body, so no state passes from
// row to row through the fixture.
class ScaleModelTest : public ::testing::TestWithParam<ModelCase> {};

// Runs the real port code against the emulator: the slave side of a pseudo-terminal stands in for
// the serial port, and the emulator thread reads and writes the master side. The order of the
// steps matters: the terminal is made raw and linked under its port name before Ativar opens it,
// and the emulator starts only once the port is open.
TEST_P(ScaleModelTest, ReadsTheEmulatedScale) {
  const ModelCase &c = GetParam();
  // Declared before the devices, so it is destroyed after them and the row's separator stays in
  // force until they are gone.
  SeparadorScope separador(c.separador);
  devtest::DeviceRootScope root;
  devtest::PtyPair pty;
  // A new terminal starts in line mode, which would hold back a frame ending in ETX until a
  // newline came, turn CR into LF and echo the answers back to the emulator as if the port had
  // sent them. Raw mode passes the bytes through unchanged.
  termios tio{};
  ::tcgetattr(pty.slave, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(pty.slave, TCSANOW, &tio);
  // Has to exist before Ativar, which opens the port set as COM1 below through this name.
  root.Link("ttyS0", pty.slavePath);

  TVUDiBAL bal;
  bal.SetModelo(c.modelo);
  bal.SetPosIni(c.posIni);
  bal.SetPosFim(c.posFim);
  bal.SetPorta("COM1");
  bal.Ativar();
  // Started after the port is open, because a scale with an empty request sends its first answer
  // at once and then every 100 ms, the default period. Being declared last, it is destroyed first,
  // so its thread is joined while pty still exists.
  devtest::ScaleEmulator balanca(pty.master, c.pedido, c.respostas);
  double lido = 0;
  for (int i = 0; i < c.leituras; ++i) lido = bal.LePeso(c.timeout);
  // Allows for the last-digit rounding of binary fractions, which an exact comparison of a weight
  // divided by 1000 could trip over. The message shows the raw answer, which tells a wrong frame
  // from a wrong conversion.
  EXPECT_DOUBLE_EQ(lido, c.esperado) << "answer read: " << bal.UltimaResposta();
  // The remembered weight has to match the returned one for status values too: after a silent
  // scale it is -9, not an earlier weight.
  EXPECT_DOUBLE_EQ(bal.UltimoPesoLido(), c.esperado);
  // Compared with the row's own separator, since separador has not yet put the earlier one back.
  EXPECT_EQ(BALDecimalSeparator(), c.separador) << "the program's decimal separator is left as it was";
  // Closes the port while the emulator is still running; the emulator's thread ends afterwards,
  // when the scope closes.
  bal.Desativar();
}

// Turns each row into a test of its own, named for example
// Modelos/ScaleModelTest.ReadsTheEmulatedScale/Toledo_B, so a single model can be run with a
// filter. GoogleTest aborts at start-up if two rows share a name.
INSTANTIATE_TEST_SUITE_P(Modelos, ScaleModelTest, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<ModelCase> &info) { return std::string(info.param.nome); });

}  // namespace
