// The Daruma driver.
#include "devices/escpos_daruma.h"

#include <algorithm>

#include "devices/escpos_bytes.h"

using S = TVUDiPosTipoStatus;

std::string ComandoConfiguracaoDaruma(char opcao) {
  // The option is the 31st of forty characters after the two command bytes, 42 bytes in all. The
  // position carries the meaning, so the counts of 'X' must not change.
  return EscBytes({0x1B, 0xC6}) + std::string(30, 'X') + opcao + std::string(9, 'X');
}

// Fills the command table for the inherited code. FonteB and LigaCondensado share their bytes, and
// FonteNormal ends with the byte of DesligaCondensado, so returning to the normal font also ends
// condensed print.
TVUDiEscDaruma::TVUDiEscDaruma(TVUDiPosPrinterOwner &aOwner) : TVUDiPosPrinterClass(aOwner) {
  fpModeloStr = "EscDaruma";
  FCmd.Zera = EscBytes({0x1B, 0x40});
  FCmd.EspacoEntreLinhasPadrao = EscBytes({0x1B, 0x32});
  FCmd.EspacoEntreLinhas = EscBytes({0x1B, 0x33});
  FCmd.FonteNormal = EscBytes({0x1B, 0x21, 0x00, 0x12});
  FCmd.FonteA = EscBytes({0x14});
  FCmd.FonteB = EscBytes({0x1B, 0x0F});
  FCmd.LigaNegrito = EscBytes({0x1B, 0x45});
  FCmd.DesligaNegrito = EscBytes({0x1B, 0x46});
  FCmd.LigaExpandido = EscBytes({0x1B, 0x57, 0x01});
  FCmd.DesligaExpandido = EscBytes({0x1B, 0x57, 0x00});
  FCmd.LigaAlturaDupla = EscBytes({0x1B, 0x77, 0x01});
  FCmd.DesligaAlturaDupla = EscBytes({0x1B, 0x77, 0x00});
  FCmd.LigaSublinhado = EscBytes({0x1B, 0x2D, 0x01});
  FCmd.DesligaSublinhado = EscBytes({0x1B, 0x2D, 0x00});
  FCmd.LigaItalico = EscBytes({0x1B, 0x34, 0x01});
  FCmd.DesligaItalico = EscBytes({0x1B, 0x34, 0x00});
  FCmd.LigaCondensado = EscBytes({0x1B, 0x0F});
  FCmd.DesligaCondensado = EscBytes({0x12});
  FCmd.AlinhadoEsquerda = EscBytes({0x1B, 0x6A, 0x00});
  FCmd.AlinhadoCentro = EscBytes({0x1B, 0x6A, 0x01});
  FCmd.AlinhadoDireita = EscBytes({0x1B, 0x6A, 0x02});
  FCmd.CorteTotal = EscBytes({0x1B, 0x6D});
  // The same bytes as CorteTotal, so both kinds of cut give the same result.
  FCmd.CorteParcial = EscBytes({0x1B, 0x6D});
  FCmd.Beep = EscBytes({0x07});
  FTagsNaoSuportadas = {"<code128c>", "<mp>"};
}

void TVUDiEscDaruma::Configurar() {
  // Reset first and set only after the string has gone out. If reading or sending throws, the flag
  // stays false and ComandoInicializa goes on adding the string itself.
  FConfigurado = false;
  TVUDiPosPrinterDevice &device = fpPosPrinter.Device();
  // On other ports the answer cannot be read: the string goes in front of the next initialisation instead.
  if (!device.IsSerialPort() && !device.IsTCPPort() && !device.IsDLLPort()) return;
  // Must run before the two lookups below, which take "Colunas" and "Modelo" from what it leaves
  // in FInfo.
  LerInfo();
  fpPosPrinter.SetColunasFonteNormal(PosStrToIntDef(FInfo.Value("Colunas"), fpPosPrinter.ColunasFonteNormal()));
  const int modelo = PosStrToIntDef(FInfo.Value("Modelo"), 0);
  char opcao;
  // A model that is not a number counts as 0 and falls in this branch. The ratio and the option
  // belong together: 0.8421 with '1', 0.75 with '0'.
  if (modelo <= 20000) {
    FRazaoColunaFonte.Condensada = 0.8421;
    opcao = '1';
  } else {
    FRazaoColunaFonte.Condensada = 0.75;
    opcao = '0';
  }
  device.EnviaString(ComandoConfiguracaoDaruma(opcao));
  FConfigurado = true;
}

std::string TVUDiEscDaruma::ComandoInicializa() {
  std::string s = TVUDiPosPrinterClass::ComandoInicializa();
  // The flag is not set here, so the string is repeated at each initialisation until Configurar
  // succeeds. Without a known model the option is '1', as for models up to 20000.
  if (!FConfigurado) s.insert(0, ComandoConfiguracaoDaruma('1'));
  return s;
}

std::string TVUDiEscDaruma::ComandoCodBarras(const std::string &aTag, const std::string &aCodigo) {
  static const struct {
    const char *tag;
    int t;
  } tabela[] = {{"<ean13>", 0x01},     {"<ean8>", 0x02},      {"<std>", 0x03},       {"<inter>", 0x04},
                {"<code128>", 0x05},   {"<code128a>", 0x05},  {"<code128b>", 0x05},  {"<code128c>", 0x05},
                {"<code39>", 0x06},    {"<code93>", 0x07},    {"<upca>", 0x08},      {"<codabar>", 0x09},
                {"<msi>", 0x0A},       {"<code11>", 0x0B}};
  // Zero marks a tag that was not found, so no table row may use it. The code is then returned
  // unchanged, as plain text.
  int t = 0;
  for (const auto &linha : tabela)
    if (aTag == linha.tag) t = linha.t;
  if (t == 0) return aCodigo;
  const TVUDiECFConfigBarras &cfg = fpPosPrinter.ConfigBarras();
  // Zero means the default, while other values are forced into range: a width of 7 becomes 5 and a
  // height of 30 becomes 50.
  const int w = cfg.LarguraLinha == 0 ? 2 : std::clamp(cfg.LarguraLinha, 2, 5);
  const int h = cfg.Altura == 0 ? 50 : std::clamp(cfg.Altura, 50, 200);
  // No length is sent; the data is closed by the zero byte.
  return EscBytes({0x1B, 0x62, t, w, h, cfg.MostrarCodigo ? 0x01 : 0x00}) + aCodigo + EscBytes({0x00});
}

// May change the shared configuration: the reference is not const, and a code longer than 256
// bytes can widen the module setting for later codes.
std::string TVUDiEscDaruma::ComandoQrCode(const std::string &aCodigo) {
  TVUDiConfigQRCode &cfg = fpPosPrinter.ConfigQRCode();
  const int s = cfg.LarguraModulo() == 0 ? 5 : std::clamp(cfg.LarguraModulo(), 3, 7);
  static const int niveis[] = {0x00, 'M', 'Q', 'H'};
  // Clamping keeps the index inside the four entries. Level 0 sends 0x00 instead of a letter, and
  // long codes replace that with 'M'.
  int v = niveis[std::clamp(cfg.ErrorLevel(), 0, 3)];
  if (aCodigo.size() > 256) {
    // The wider module applies from the next code on; this one keeps the width already chosen.
    if (cfg.LarguraModulo() < 4) cfg.SetLarguraModulo(4);
    if (v == 0x00) v = 'M';
  }
  // The length includes the width and level bytes, so 300 characters announce 302.
  return EscBytes({0x1B, 0x81}) + PosIntToLE(static_cast<int>(aCodigo.size()) + 2) + EscBytes({s, v}) + aCodigo;
}

// Fixed bytes: the configured key codes and scale factors have no influence.
std::string TVUDiEscDaruma::ComandoLogo() { return EscBytes({0x16, 0x08, 0x16, 0x09}); }

// The drawer number is ignored, so each request sends the same command.
std::string TVUDiEscDaruma::ComandoGaveta(int) { return EscBytes({0x1B, 0x70}); }

// Two questions, one byte each, whose flags add up. An empty answer skips its own group without
// reporting an error. If the second exchange throws, the flags of the first remain and
// stErroLeitura joins them.
void TVUDiEscDaruma::LerStatus(TVUDiPosPrinterStatus &aStatus) {
  try {
    const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
    std::string r = fpPosPrinter.TxRx(EscBytes({0x05}), 1, timeOut, false);
    if (!r.empty()) {
      const auto b = static_cast<unsigned char>(r[0]);
      if (EscBit(b, 0)) aStatus.Include(S::stImprimindo);
      if (EscBit(b, 3)) aStatus.Include(S::stErro);
      // Here a clear bit means off line, whereas in the second answer a set bit 3 does. A first
      // byte of 0x10 adds no flag at all, and 0x00 adds stOffLine.
      if (!EscBit(b, 4)) aStatus.Include(S::stOffLine);
      if (EscBit(b, 5)) aStatus.Include(S::stSemPapel);
      if (EscBit(b, 7)) aStatus.Include(S::stTampaAberta);
    }
    r = fpPosPrinter.TxRx(EscBytes({0x1D, 0x05}), 1, timeOut, false);
    if (!r.empty()) {
      const auto b = static_cast<unsigned char>(r[0]);
      if (EscBit(b, 0)) aStatus.Include(S::stPoucoPapel);
      if (EscBit(b, 1)) aStatus.Include(S::stSemPapel);
      if (EscBit(b, 3)) aStatus.Include(S::stOffLine);
      // The cover is inverted in this byte: clear means open, unlike bit 7 of the first.
      if (!EscBit(b, 4)) aStatus.Include(S::stTampaAberta);
      if (EscBit(b, 6)) aStatus.Include(S::stErro);
      if (EscBit(b, 7)) aStatus.Include(S::stGavetaAberta);
    }
  } catch (const std::exception &) {
    aStatus.Include(S::stErroLeitura);
  }
}

std::string TVUDiEscDaruma::LerInfo() {
  FInfo.Clear();
  const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
  // These answers end in a carriage return, so 0x0D is passed here together with true, where the
  // status questions pass a byte count and false.
  auto ler = [&](int n) { return fpPosPrinter.TxRx(EscBytes({0x1B, n}), 0x0D, timeOut, true); };
  RegistrarInfo("Fabricante", "Daruma");
  RegistrarInfo("Firmware", ler(0xC7));
  RegistrarInfo("Modelo", ler(0xC3));
  const std::string a = ler(0xE5);
  // A short answer leaves out what it does not hold instead of reading past its end.
  auto caractere = [&](size_t posicao) { return a.size() >= posicao ? std::string(1, a[posicao - 1]) : ""; };
  // Positions count from one, so 9 reads a[8].
  RegistrarInfo("Guilhotina", caractere(9));
  const std::string colunas = caractere(12);
  // A missing or unknown character gives 48, so Configurar finds a column count even after a short
  // answer.
  RegistrarInfo("Colunas", colunas == "1" ? "52" : (colunas == "2" ? "34" : "48"));
  RegistrarInfo("CodPage", caractere(40));
  return FInfo.Text();
}
