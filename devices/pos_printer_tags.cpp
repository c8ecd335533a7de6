// The printer's tag language: the tag registry, what each tag turns into, barcode adjustment and escaping.
#include <algorithm>
#include <sstream>

#include "devices/pos_printer.h"
#include "devices/pos_printer_class.h"
#include "devices/raster.h"

namespace {

using F = TVUDiPosTipoFonte;

std::string Trim(const std::string &s) { return PosTrimStr(s); }

// Integer contents of the configuration blocks; false when the content is no integer.
bool LerInteiro(const std::string &conteudo, int &valor) {
  const std::string t = Trim(conteudo);
  // The smallest int serves as the "not a number" mark. It is written as a subtraction because
  // 2147483648 does not fit an int literal.
  constexpr int kNaoInteiro = -2147483647 - 1;
  const int v = PosStrToIntDef(t, kNaoInteiro);
  // The mark is also a legal number, so the text is checked before a failure is reported. On
  // failure valor is left untouched, which lets callers keep their current setting.
  if (v == kNaoInteiro && t != "-2147483648") return false;
  valor = v;
  return true;
}

// Numbers are tried first and anything but zero is true, so "2" counts as true. The words "true"
// and "false" work in any letter case. Other content returns false and leaves valor as it was.
bool LerBooleano(const std::string &conteudo, bool &valor) {
  const std::string t = PosLowerStr(Trim(conteudo));
  int i = 0;
  if (LerInteiro(t, i)) {
    valor = i != 0;
    return true;
  }
  if (t == "true" || t == "false") {
    valor = t == "true";
    return true;
  }
  return false;
}

// A test of form only: the length must be a multiple of four, with at most two "=" at the end and
// no line breaks or blanks. "logo.bmp" has eight characters but fails on its dot, which is how
// ComandoImagemBmp tells such a path from image data.
bool EhBase64(const std::string &s) {
  if (s.empty() || s.size() % 4 != 0) return false;
  size_t fim = s.size();
  int iguais = 0;
  while (fim > 0 && s[fim - 1] == '=' && iguais < 2) {
    --fim;
    ++iguais;
  }
  for (size_t i = 0; i < fim; ++i) {
    const char c = s[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) return false;
  }
  return true;
}

// Collects six bits per character and emits a byte as soon as eight are there. For "TWFu" the
// first two values, 19 and 22, make 1238; shifted right by 4 that is 77, the letter M, with 4 bits
// carried over.
std::string DecodificarBase64(const std::string &s) {
  auto valor = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string r;
  unsigned int acumulado = 0;
  int bits = 0;
  for (char c : s) {
    const int v = valor(c);
    // The "=" padding ends the decoding. Bits still waiting are fewer than eight and are dropped:
    // "TQ==" gives just "M".
    if (v < 0) break;
    // Old high bits fall off the unsigned value harmlessly, as only the lowest bits are still to
    // be read.
    acumulado = (acumulado << 6) | static_cast<unsigned int>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      r.push_back(static_cast<char>((acumulado >> bits) & 0xFF));
    }
  }
  return r;
}

std::vector<std::string> Linhas(const std::string &s) {
  std::vector<std::string> linhas;
  std::string atual;
  for (char c : s) {
    // CR and LF both end a line. A CR LF pair leaves an empty line in between, which is dropped
    // along with other blank lines.
    if (c == '\n' || c == '\r') {
      if (!Trim(atual).empty()) linhas.push_back(Trim(atual));
      atual.clear();
    } else {
      atual.push_back(c);
    }
  }
  // The last line needs no line break after it.
  if (!Trim(atual).empty()) linhas.push_back(Trim(atual));
  return linhas;
}

std::string Digitos(const std::string &s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d.push_back(c);
  return d;
}

// Brings the digits to exactly n: "123" with n = 7 becomes "0000123". Longer input keeps its first
// n digits, so excess is cut from the right.
std::string PadZeros(std::string d, size_t n) {
  if (d.size() > n) return d.substr(0, n);
  return std::string(n - d.size(), '0') + d;
}

const char *const kTagsCodBarras[] = {"<ean8>",  "<ean13>", "<std>",     "<inter>",    "<code11>",   "<code39>",
                                      "<code93>", "<code128>", "<upca>", "<upce>",     "<codabar>",  "<msi>",
                                      "<code128a>", "<code128b>", "<code128c>", "<qrcode>"};

// The comparison is exact, so the tag must arrive in lower case with its angle brackets.
bool EhTagCodBarras(const std::string &tag) {
  for (const char *t : kTagsCodBarras)
    if (tag == t) return true;
  return false;
}

}  // namespace

void TVUDiPosPrinter::RegistrarTags() {
  TVUDiTagProcessor &p = fsTagProcessor;
  // Names and help texts stand in the same order, so a new tag needs an entry at the same place in
  // both lists. The final flag tells whether the tag encloses content.
  p.AddTags({"<e>", "</e>", "<a>", "</a>", "<n>", "</n>", "<s>", "</s>", "<c>", "</c>", "<i>", "</i>", "</fn>"},
            {"Liga Expandido", "Desliga Expandido", "Liga Altura Dupla", "Desliga Altura Dupla", "Liga Negrito",
             "Desliga Negrito", "Liga Sublinhado", "Desliga Sublinhado", "Liga Condensado", "Desliga Condensado",
             "Liga Italico", "Desliga Italico", "Fonte Normal"},
            false);
  // Tags written like closing tags can stand alone: "</ce>" switches the alignment from there on,
  // while the block "<ce>" registered below pads only its own content.
  p.AddTags({"</fa>", "</fb>", "<in>", "</in>", "</ae>", "</ce>", "</ad>"},
            {"Liga Fonte Tipo A (normal)", "Liga Fonte Tipo B (condensada)", "Liga Fonte Invertida (Fundo Preto)",
             "Desliga Fonte Invertida", "Liga Alinhamento a Esquerda", "Liga Alinhamento ao Centro",
             "Liga Alinhamento a Direita"},
            false);
  p.AddTags({"</linha_simples>", "</linha_dupla>", "</pular_linhas>"},
            {"Imprime Linha Simples", "Imprime Linha Dupla", "Pula N Linhas de acordo com propriedade do componente"},
            false);
  p.AddTags({"</logo>", "</corte>", "</corte_parcial>", "</corte_total>", "</abre_gaveta>", "</beep>", "</zera>",
             "</lf>", "</cr>", "</reset>"},
            {"Imprime o Logo Tipo gravado na Impressora", "Efetua Corte conforme o Tipo de Corte configurado",
             "Efetua Corte Parcial no Papel", "Efetua Corte Total no Papel", "Abre a Gaveta de Dinheiro",
             "Emite um Beep na Impressora", "Zera as configurações e reinicializa a Impressora", "Pula uma Linha",
             "Retorno de Carro", "Zera as configurações da Impressora"},
            false);
  p.AddTags({"<ad>", "<ae>", "<ce>"}, {"Texto Alinhado a Direita", "Texto Alinhado a Esquerda", "Texto Centralizado"},
            true);
  p.AddTags({"<ean8>", "<ean13>", "<std>", "<inter>", "<code11>", "<code39>", "<code93>", "<code128>", "<upca>",
             "<upce>", "<codabar>", "<msi>", "<code128a>", "<code128b>", "<code128c>", "<qrcode>"},
            {"Cod.Barras EAN8: 7 digitos numericos", "Cod.Barras EAN13: 12 digitos numericos",
             "Cod.Barras Standard 2 de 5: numerico", "Cod.Barras Interleaved 2 de 5: numerico",
             "Cod.Barras Code11: numerico", "Cod.Barras Code39: alfanumerico maiusculo",
             "Cod.Barras Code93: caracteres de 0 a 127", "Cod.Barras Code128: todos os caracteres",
             "Cod.Barras UPCA: 11 digitos numericos", "Cod.Barras UPCE: numerico", "Cod.Barras CodaBar",
             "Cod.Barras MSI: numerico", "Cod.Barras Code128 subtipo A", "Cod.Barras Code128 subtipo B",
             "Cod.Barras Code128 subtipo C: numerico", "Cod.Barras QrCode"},
            true);
  // Registers one tag with its name, help and kind side by side.
  auto nova = [&p](const std::string &nome, const std::string &ajuda, bool bloco) {
    TVUDiTag &t = p.Tags().New();
    t.SetNome(nome);
    t.SetAjuda(ajuda);
    t.SetEhBloco(bloco);
  };
  nova("<abre_gaveta>", "Abertura de Gaveta Específica (1 ou 2)", true);
  nova("<barra_mostrar>", "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO, 1-SIM", true);
  nova("<barra_largura>", "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)", true);
  nova("<barra_altura>", "Configura a Altura do Cod.Barras: 0 a 255. (0=default)", true);
  nova("<qrcode>", "Imprime QrCode de acordo com \"ConfigQRCode\"", true);
  nova("<qrcode_tipo>", "Configura o Tipo de QRCode: 1,2", true);
  nova("<qrcode_largura>", "Configura a Largura do QRCode: 1 a 16", true);
  nova("<qrcode_error>", "Configura o Error Level do QRCode: 0 a 3", true);
  nova("<bmp>",
       "Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 ou AscII Art (0 e 1)",
       true);
  nova("<mp>", "Liga Modo Página", false);
  nova("</mp>", "Imprime a Página e Desliga Modo Página", false);
  nova("</mp_imprimir>", "Imprime os dados do Modo Página, sem desligar o Modo Página", false);
  nova("<mp_direcao>",
       "Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo", true);
  nova("<mp_esquerda>", "Posição Esquerda, inicial da Região de impressão, no Modo Página", true);
  nova("<mp_topo>", "Posição Topo, inicial da Região de impressão, no Modo Página", true);
  nova("<mp_largura>", "Largura da Região de impressão, no Modo Página", true);
  nova("<mp_altura>", "Altura da Região de impressão, no Modo Página", true);
  nova("<mp_espaco>", "Espaço entre Linhas na Região de impressão, no Modo Página", true);
  nova("</mp_configurar>", "Envia as configurações de Região e Direção do Modo Página", false);
  nova("<mp_pos>", "Define Posição X,Y no Modo Página", true);
  nova("<logo_imprimir>", "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)", true);
  nova("<logo_kc1>", "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48", true);
  nova("<logo_kc2>", "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49", true);
  nova("<logo_fatorx>", "Configura o aumento Horizonal do Logo, de 1 a 4", true);
  nova("<logo_fatory>", "Configura o aumento Vertical do Logo, de 1 a 4", true);
  // EscaparTags wraps each "<" in this block, so its name must stay the same in both places.
  nova("<ignorar_tags>", "Ignora todas as Tags contidas no Bloco", true);
}

std::string TVUDiPosPrinter::ComandoCorte(bool parcial) {
  const TVUDiPosComandos &cmd = fsPosPrinterClass->Cmd();
  // The feed comes before the cut and is sent even when cutting is off, so receipts remain
  // separated by blank lines on a printer that does not cut.
  std::string r = fsPosPrinterClass->ComandoPuloLinhas(fsLinhasEntreCupons);
  if (fsCortaPapel) r += parcial ? cmd.CorteParcial : cmd.CorteTotal;
  return r;
}

// Returns the bytes for a tag without content and updates the printer's font, alignment, page mode
// and initialised state on the way. Tags are matched in lower case; an unknown one gives an empty
// string and changes nothing.
std::string TVUDiPosPrinter::TraduzirTagSimples(const std::string &aTag) {
  TVUDiPosPrinterClass &d = *fsPosPrinterClass;
  const TVUDiPosComandos &cmd = d.Cmd();
  auto fonte = [&](F f, bool ligar) {
    if (ligar)
      fsFonteStatus.Include(f);
    else
      fsFonteStatus.Exclude(f);
    return d.ComandoFonte(f, ligar);
  };
  // After a printer reset, styles such as bold or expanded are forgotten while the normal font and
  // font B choices survive: a set of font B and bold becomes font B alone.
  auto manterNormalEFonteB = [&] {
    TVUDiPosFonteStatus manter;
    if (fsFonteStatus.Has(F::ftNormal)) manter.Include(F::ftNormal);
    if (fsFonteStatus.Has(F::ftFonteB)) manter.Include(F::ftFonteB);
    fsFonteStatus = manter;
  };
  // One row ties both tags of a style to its font flag, so a new on/off style needs only a row
  // here and a case in ComandoFonte.
  static const struct {
    const char *liga;
    const char *desliga;
    F fonte;
  } estilos[] = {{"<e>", "</e>", F::ftExpandido},  {"<a>", "</a>", F::ftAlturaDupla}, {"<n>", "</n>", F::ftNegrito},
                 {"<s>", "</s>", F::ftSublinhado}, {"<c>", "</c>", F::ftCondensado},  {"<i>", "</i>", F::ftItalico},
                 {"<in>", "</in>", F::ftInvertido}};
  for (const auto &e : estilos) {
    // The command is built after the state changes: drivers that send the whole font set read it.
    if (aTag == e.liga) return fonte(e.fonte, true);
    if (aTag == e.desliga) return fonte(e.fonte, false);
  }
  // Font A is recorded as the absence of font B, matching ComandoFonte, which answers "font B off"
  // with the font A command.
  if (aTag == "</fa>") return fonte(F::ftFonteB, false);
  if (aTag == "</fb>") return fonte(F::ftFonteB, true);
  if (aTag == "</fn>") {
    // Replaces the whole set, so this one tag ends all styles and font B as well.
    fsFonteStatus = TVUDiPosFonteStatus{F::ftNormal};
    return cmd.FonteNormal;
  }
  if (aTag == "</ae>") {
    fsAlinhamento = TVUDiPosTipoAlinhamento::alEsquerda;
    return cmd.AlinhadoEsquerda;
  }
  if (aTag == "</ce>") {
    fsAlinhamento = TVUDiPosTipoAlinhamento::alCentro;
    return cmd.AlinhadoCentro;
  }
  if (aTag == "</ad>") {
    fsAlinhamento = TVUDiPosTipoAlinhamento::alDireita;
    return cmd.AlinhadoDireita;
  }
  if (aTag == "</zera>") {
    // The font state is cut down before ComandoInicializa runs, so a driver that reads it there
    // sees the reduced set. The initialisation bytes follow Zera because a reset sent after them
    // could undo the spacing and code page.
    manterNormalEFonteB();
    fsInicializada = true;
    return cmd.Zera + d.ComandoInicializa();
  }
  if (aTag == "</reset>") {
    manterNormalEFonteB();
    // Unlike "</zera>", this sends the bare reset and records that the printer is not initialised.
    fsInicializada = false;
    return cmd.Zera;
  }
  // A negative column count is raised to 0 first; cast to size_t directly it would ask for an
  // enormous string.
  if (aTag == "</linha_simples>") return std::string(static_cast<size_t>(std::max(Colunas(), 0)), '-');
  if (aTag == "</linha_dupla>") return std::string(static_cast<size_t>(std::max(Colunas(), 0)), '=');
  if (aTag == "</pular_linhas>") return d.ComandoPuloLinhas(fsLinhasEntreCupons);
  if (aTag == "</corte_parcial>") return ComandoCorte(true);
  if (aTag == "</corte_total>") return ComandoCorte(false);
  if (aTag == "</corte>") return ComandoCorte(fsTipoCorte == TVUDiPosTipoCorte::ctParcial);
  if (aTag == "</abre_gaveta>") return d.ComandoGaveta(1);
  if (aTag == "</beep>") return cmd.Beep;
  if (aTag == "</logo>") return fsConfigLogo.IgnorarLogo ? std::string{} : d.ComandoLogo();
  // Goes through ComandoPuloLinhas, so the printer gets a blank and the line feed rather than a
  // bare 0A.
  if (aTag == "</lf>") return d.ComandoPuloLinhas(1);
  if (aTag == "</cr>") return "\r";
  if (aTag == "<mp>") {
    fsModoPagina = true;
    return cmd.LigaModoPagina;
  }
  if (aTag == "</mp>") {
    fsModoPagina = false;
    // The page must be printed before page mode is left. "</mp_imprimir>" sends only the first
    // half and stays in the mode.
    return cmd.ImprimePagina + cmd.DesligaModoPagina;
  }
  if (aTag == "</mp_imprimir>") return cmd.ImprimePagina;
  if (aTag == "</mp_configurar>") return d.ComandoConfiguraModoPagina();
  return {};
}

// Decides who translates a tag without content. Ignored and unsupported tags give no output and
// leave the printer's state alone; otherwise the driver's answer wins over the component's.
void TVUDiPosPrinter::TraduzirTagHandler(const std::string &aTag, std::string &tagTraduzida) {
  tagTraduzida.clear();
  if (fsTagProcessor.IgnorarTags()) return;
  for (const std::string &t : fsPosPrinterClass->TagsNaoSuportadas())
    if (PosLowerStr(t) == aTag) return;
  std::string doDriver;
  // The driver runs before the state changes, so it sees fonts and alignment as they were before
  // this tag. TraduzirTagSimples still calls the driver's command methods afterwards, even if that
  // text is then discarded.
  const bool driverTraduziu = fsPosPrinterClass->TraduzirTag(aTag, doDriver);
  // The tag's effect on the component's state holds whoever translated it.
  tagTraduzida = TraduzirTagSimples(aTag);
  if (driverTraduziu) tagTraduzida = doDriver;
  GravarLog("TraduzirTag(" + aTag + ") -> " + tagTraduzida, true);
}

std::string TVUDiPosPrinter::ComandoImagemBmp(const std::string &conteudo) {
  const std::string c = Trim(conteudo);
  if (c.empty()) return {};
  const std::string inicio = c.substr(0, 10);
  // Only the first ten characters are examined. This test must precede the Base64 one, since a row
  // such as "01100110" is also well-formed Base64.
  if (inicio.find_first_not_of("01") == std::string::npos) {
    std::string raster;
    int largura = 0, altura = 0;
    AscIIParaRasterStr(Linhas(c), raster, largura, altura);
    // Art that yields no usable raster prints nothing instead of passing empty dimensions to the
    // driver.
    if (raster.empty() || largura <= 0 || altura <= 0) return {};
    return fsPosPrinterClass->ComandoImprimirImagemRasterStr(raster, largura, altura);
  }
  if (EhBase64(c)) {
    std::istringstream stream(DecodificarBase64(c));
    return fsPosPrinterClass->ComandoImprimirImagemStream(stream);
  }
  // Whatever is left is taken as a file path, and a file that does not exist raises
  // EPosPrinterException from the driver base.
  return fsPosPrinterClass->ComandoImprimirImagemArquivo(c);
}

// Turns a block into bytes. Configuration blocks only store a setting and return nothing to print,
// so they must stand before the barcode, logo or page command they are meant for. Content that
// cannot be read generally leaves the setting as it was.
std::string TVUDiPosPrinter::TraduzirBloco(const std::string &aTag, const std::string &conteudo) {
  TVUDiPosPrinterClass &d = *fsPosPrinterClass;
  const int colunas = std::max(Colunas(), 0);
  const size_t ncol = static_cast<size_t>(colunas);
  int inteiro = 0;
  bool booleano = false;
  if (aTag == "<ae>" || aTag == "<ad>" || aTag == "<ce>") {
    // Width is counted in bytes. Content that fills or exceeds the line is cut to the column
    // count, which also keeps the subtraction below from wrapping.
    if (conteudo.size() >= ncol) return conteudo.substr(0, ncol);
    const size_t falta = ncol - conteudo.size();
    if (aTag == "<ae>") return conteudo + std::string(falta, ' ');
    if (aTag == "<ad>") return std::string(falta, ' ') + conteudo;
    // An odd remainder goes to the right: "abc" in 10 columns leaves 7, giving 3 blanks before and
    // 4 after.
    return std::string(falta / 2, ' ') + conteudo + std::string(falta - falta / 2, ' ');
  }
  // Unreadable content opens drawer 1, the same one as "</abre_gaveta>".
  if (aTag == "<abre_gaveta>") return d.ComandoGaveta(LerInteiro(conteudo, inteiro) ? inteiro : 1);
  if (aTag == "<qrcode>") return d.ComandoQrCode(conteudo);
  if (aTag == "<qrcode_tipo>") {
    if (LerInteiro(conteudo, inteiro)) fsConfigQRCode.SetTipo(inteiro);
    return {};
  }
  if (aTag == "<qrcode_largura>") {
    if (LerInteiro(conteudo, inteiro)) fsConfigQRCode.SetLarguraModulo(inteiro);
    return {};
  }
  if (aTag == "<qrcode_error>") {
    if (LerInteiro(conteudo, inteiro)) fsConfigQRCode.SetErrorLevel(inteiro);
    return {};
  }
  if (aTag == "<barra_mostrar>") {
    if (LerBooleano(conteudo, booleano)) fsConfigBarras.MostrarCodigo = booleano;
    return {};
  }
  if (aTag == "<barra_largura>") {
    if (LerInteiro(conteudo, inteiro)) fsConfigBarras.LarguraLinha = inteiro;
    return {};
  }
  if (aTag == "<barra_altura>") {
    if (LerInteiro(conteudo, inteiro)) fsConfigBarras.Altura = inteiro;
    return {};
  }
  if (aTag == "<logo_imprimir>") {
    // The tag says whether to print while the field says whether to ignore, hence the negation.
    if (LerBooleano(conteudo, booleano)) fsConfigLogo.IgnorarLogo = !booleano;
    return {};
  }
  // The table holds addresses of this printer's own fields, so it is built on each call and cannot
  // be static like the style table.
  struct {
    const char *tag;
    std::uint8_t *campo;
  } bytes[] = {{"<logo_kc1>", &fsConfigLogo.KeyCode1},
               {"<logo_kc2>", &fsConfigLogo.KeyCode2},
               {"<logo_fatorx>", &fsConfigLogo.FatorX},
               {"<logo_fatory>", &fsConfigLogo.FatorY},
               {"<mp_espaco>", &fsConfigModoPagina.EspacoEntreLinhas}};
  for (const auto &b : bytes) {
    if (aTag == b.tag) {
      // Only the low byte is kept: 300 is stored as 44 and -1 as 255.
      if (LerInteiro(conteudo, inteiro)) *b.campo = static_cast<std::uint8_t>(inteiro & 0xFF);
      return {};
    }
  }
  if (aTag == "<mp_direcao>") {
    // Unreadable content selects direction 0 here, whereas the other numeric settings keep their
    // value.
    if (!LerInteiro(conteudo, inteiro)) inteiro = 0;
    // Only the four directions mean anything to the drivers; other numbers leave the setting.
    if (inteiro >= 0 && inteiro <= 3) fsConfigModoPagina.Direcao = static_cast<TVUDiPosDirecao>(inteiro);
    return {};
  }
  struct {
    const char *tag;
    int *campo;
  } inteiros[] = {{"<mp_esquerda>", &fsConfigModoPagina.Esquerda},
                  {"<mp_topo>", &fsConfigModoPagina.Topo},
                  {"<mp_largura>", &fsConfigModoPagina.Largura},
                  {"<mp_altura>", &fsConfigModoPagina.Altura}};
  for (const auto &i : inteiros) {
    if (aTag == i.tag) {
      // The number is stored without a range check, negative values included.
      if (LerInteiro(conteudo, inteiro)) *i.campo = inteiro;
      return {};
    }
  }
  if (aTag == "<mp_pos>") {
    const size_t virgula = conteudo.find(',');
    TPoint p;
    p.X = PosStrToIntDef(Trim(conteudo.substr(0, virgula)), 0);
    // "10,20" gives X 10 and Y 20, and "10" alone gives Y 0. Without the npos test, virgula + 1
    // would wrap to 0 and X would be read again as Y. The position is sent at once and not stored.
    p.Y = virgula == std::string::npos ? 0 : PosStrToIntDef(Trim(conteudo.substr(virgula + 1)), 0);
    return d.ComandoPosicionaModoPagina(p);
  }
  if (aTag == "<bmp>") return ComandoImagemBmp(conteudo);
  // "<qrcode>" is in the barcode list too but has been answered above, so its content is never
  // adjusted here.
  if (EhTagCodBarras(aTag)) return d.ComandoCodBarras(aTag, AjustarCodBarras(conteudo, aTag));
  // A block with no rule here prints its content without the tags.
  return conteudo;
}

void TVUDiPosPrinter::TraduzirTagBlocoHandler(const std::string &aTag, const std::string &conteudoBloco,
                                              std::string &blocoTraduzido) {
  // Set first so that an unsupported block still prints its content. An unsupported tag without
  // content, by contrast, prints nothing.
  blocoTraduzido = conteudoBloco;
  for (const std::string &t : fsPosPrinterClass->TagsNaoSuportadas())
    if (PosLowerStr(t) == aTag) return;
  // A driver that accepts the block replaces TraduzirBloco entirely. Unlike with simple tags, no
  // component setting is stored then, so a driver taking over a configuration block must store the
  // value itself.
  if (fsPosPrinterClass->TraduzirTagBloco(aTag, conteudoBloco, blocoTraduzido)) return;
  blocoTraduzido = TraduzirBloco(aTag, conteudoBloco);
  GravarLog("TraduzirTagBloco(" + aTag + ", " + conteudoBloco + ") -> " + blocoTraduzido, true);
}

// Filters the content down to what each barcode type accepts, dropping unsuitable characters
// silently rather than reporting them.
std::string TVUDiPosPrinter::AjustarCodBarras(const std::string &aBarCode, const std::string &aBarCodeTag) {
  const std::string &tag = aBarCodeTag;
  std::string r;
  if (tag == "<ean8>") {
    // The fixed lengths here and below leave out the check digit, so EAN-8 takes 7, EAN-13 takes
    // 12 and UPC-A takes 11. A full 13-digit "7891234567895" therefore loses its last digit.
    r = PadZeros(Digitos(aBarCode), 7);
  } else if (tag == "<ean13>") {
    r = PadZeros(Digitos(aBarCode), 12);
  } else if (tag == "<upca>") {
    r = PadZeros(Digitos(aBarCode), 11);
  } else if (tag == "<upce>" || tag == "<std>" || tag == "<code11>" || tag == "<msi>" || tag == "<code128c>") {
    r = Digitos(aBarCode);
  } else if (tag == "<inter>") {
    r = Digitos(aBarCode);
    // This type encodes digits in pairs, so an odd count gets a leading zero: "123" becomes
    // "0123".
    if (r.size() % 2 != 0) r.insert(r.begin(), '0');
  } else if (tag == "<code39>") {
    // Lower-case letters are dropped, not converted: "aB1" becomes "B1".
    for (char c : aBarCode)
      if (c == ' ' || c == '$' || c == '%' || c == '*' || c == '+' || c == '-' || c == '.' || c == '/' ||
          (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        r.push_back(c);
  } else if (tag == "<code93>") {
    for (char c : aBarCode)
      if (static_cast<unsigned char>(c) <= 127) r.push_back(c);
  } else if (tag == "<codabar>") {
    // The letters A to D are kept in either case because Codabar uses them as start and stop
    // characters.
    for (char c : aBarCode)
      if (c == '$' || c == '+' || c == '-' || c == '.' || c == '/' || c == ':' || (c >= '0' && c <= '9') ||
          (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'))
        r.push_back(c);
  } else {
    // The remaining Code 128 variants and unknown tags pass unchanged; subset C was reduced to
    // digits above.
    r = aBarCode;
  }
  // The limit comes last, so it applies to the adjusted text of whichever type was chosen.
  if (r.size() > 255) r.resize(255);
  return r;
}

std::string TVUDiPosPrinter::EscaparTags(const std::string &aTexto) {
  // A "<" inside its own ignore block is printed as it stands, and no "<" is left loose that a later ">"
  // could pair with, not even for the closing-tag search of an enclosing block.
  std::string r;
  // A lower bound only: each "<" grows from 1 to 30 characters. Escape a text once, since a second
  // pass would also wrap the "<" of the tags added here.
  r.reserve(aTexto.size());
  for (char c : aTexto) {
    if (c == '<')
      r += "<ignorar_tags><</ignorar_tags>";
    else
      r.push_back(c);
  }
  return r;
}
