// The DANFCe on the POS printer: every block of the receipt in the printer's tag language.
#include "danfe/danfe_escpos.h"

#include <algorithm>
#include <cmath>

#include "danfe/danfe_masks.h"
#include "devices/pos_printer.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/exception.h"
#include "platform/text_format.h"

namespace escpos_texto {

namespace {
// Byte offset of the character at index `chars` (or the end).
size_t Offset(const std::string &t, int chars) {
  // Walks UTF-8 by characters: one lead byte, then its continuation bytes, which have the bit
  // pattern 10xxxxxx. For "AÇÃO" and 2 characters the result is 3, since Ç takes two bytes.
  size_t i = 0;
  int c = 0;
  while (i < t.size() && c < chars) {
    // Stepping unconditionally first guarantees progress even on a malformed byte.
    ++i;
    while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    ++c;
  }
  return i;
}
// A negative count is treated as zero, and the cut never falls inside a multi-byte character.
std::string Left(const std::string &t, int n) { return t.substr(0, Offset(t, std::max(0, n))); }
std::string TrimSpaces(const std::string &t) {
  size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  size_t b = t.find_last_not_of(' ');
  return t.substr(a, b - a + 1);
}
}  // namespace

// Counts the bytes that start a character, which gives columns where size() would give bytes. Tags
// inside the text count like any other characters.
int Len(const std::string &t) {
  int n = 0;
  for (unsigned char c : t)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string Wrap(const std::string &t, int n) {
  // Without this exit a width of zero would loop forever below, because cutting a word to zero
  // characters never shortens it.
  if (n <= 0) return t;
  std::vector<std::string> paragrafos;
  std::string atual;
  for (size_t i = 0; i < t.size(); ++i) {
    // CR and LF together are one break; handled separately they would produce an extra empty line.
    // A lone CR or LF also counts as a break.
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      paragrafos.push_back(atual), atual.clear(), ++i;
    } else if (t[i] == '\n' || t[i] == '\r') {
      paragrafos.push_back(atual), atual.clear();
    } else {
      atual.push_back(t[i]);
    }
  }
  // Whatever follows the last break is a paragraph too, even when empty, so a break at the end of
  // the text survives.
  paragrafos.push_back(atual);
  std::string r;
  bool primeira = true;
  for (const std::string &p : paragrafos) {
    std::string linha;
    bool continuada = false;
    // Closes the current line. The break goes in front of every line but the first, so the result
    // gains no trailing one, and `continuada` records that this paragraph has already produced
    // output.
    auto fechar = [&] {
      if (!primeira) r += "\r\n";
      r += linha;
      primeira = false;
      linha.clear();
      continuada = true;
    };
    size_t i = 0;
    if (p.empty()) {
      fechar();
      continue;
    }
    while (i < p.size()) {
      // next word with the blanks before it
      size_t inicioBrancos = i;
      while (i < p.size() && p[i] == ' ') ++i;
      std::string brancos = p.substr(inicioBrancos, i - inicioBrancos);
      size_t inicio = i;
      while (i < p.size() && p[i] != ' ') ++i;
      std::string palavra = p.substr(inicio, i - inicio);
      // Blanks are kept at the start of a paragraph, where they are indentation, but dropped where
      // a line was broken.
      if (continuada && linha.empty()) brancos.clear();  // no blanks at the start of continued lines
      // Words are placed greedily. At width 10, "Valor total geral" gives three lines, because
      // "Valor total" and "total geral" both need 11 columns.
      if (Len(linha) + Len(brancos) + Len(palavra) <= n) {
        linha += brancos + palavra;
        continue;
      }
      if (!linha.empty()) fechar();
      // A word wider than the line is cut into full pieces: "ABCDEFGHIJ" at width 4 becomes ABCD,
      // EFGH and the remainder IJ. The rest of the word must be taken before `fechar`, which
      // clears the line whose size is used.
      while (Len(palavra) > n) {
        linha = Left(palavra, n);
        palavra = palavra.substr(linha.size());
        fechar();
      }
      linha = palavra;
    }
    // Writes the pending line. A paragraph made only of blanks has closed nothing yet and still
    // gets its line, while an empty remainder after a broken line adds none.
    if (!linha.empty() || !continuada) fechar();
  }
  return r;
}

std::string Justify(const std::string &t, int n) {
  // The cut to n characters comes first, so the gaps are computed on text that already fits; what
  // lies beyond column n is lost.
  std::string s = TrimSpaces(Left(t, n));
  const int seps = static_cast<int>(std::count(s.begin(), s.end(), '|'));
  if (seps == 0) return PadR(s, n);
  const int len = Len(s);
  // The separators give up their own column, so the blanks to share out are n + seps - len. For
  // "a|b|c" at width 10 that is 7, or 3 for each gap.
  const int run = std::max(0, (n + seps - len) / seps);
  // The columns left over by the integer division: one in the example above.
  int faltam = n - (len - seps + run * seps);
  std::string r;
  int k = 0;
  for (char c : s) {
    if (c != '|') {
      r.push_back(c);
      continue;
    }
    ++k;
    // The last gaps receive the leftover columns, giving gaps of 3 and 4 and a line of exactly 10.
    // Comparing single bytes is enough, as '|' cannot occur inside a multi-byte character.
    int brancos = run + (faltam > 0 && k > seps - faltam ? 1 : 0);
    r.append(static_cast<size_t>(brancos), ' ');
  }
  return r;
}

// The result has exactly n columns: longer text is cut on the right, shorter text filled. `f` must
// be a single-byte character.
std::string PadR(const std::string &t, int n, char f) {
  const int len = Len(t);
  if (len >= n) return Left(t, n);
  return t + std::string(static_cast<size_t>(n - len), f);
}

std::string PadL(const std::string &t, int n, char f) {
  const int len = Len(t);
  // Overlong text loses its right end here too, not its left.
  if (len >= n) return Left(t, n);
  return std::string(static_cast<size_t>(n - len), f) + t;
}

std::string Center(const std::string &t, int n, char f) {
  const int len = Len(t);
  if (len >= n) return Left(t, n);
  // An odd remainder goes to the right: 5 characters in 10 columns get 2 before and 3 after.
  return PadR(std::string(static_cast<size_t>((n - len) / 2), f) + t, n, f);
}

std::string Zero(long long v, int n) {
  // The sign is dropped. A number longer than n keeps its first digits, so 1234 at width 3 gives
  // 123; choose n large enough for the value.
  std::string d = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(d.size()) >= n) return d.substr(0, static_cast<size_t>(n));
  return std::string(static_cast<size_t>(n) - d.size(), '0') + d;
}

}  // namespace escpos_texto

using namespace escpos_texto;

namespace {

// The leading comma in the mask asks for thousands separators; callers pass variants that begin
// with a sign for discounts and surcharges.
std::string Num(double v, const std::string &mascara = ",0.00") { return FormatFloat(mascara, v); }
std::string Num(const Currency &v, const std::string &mascara = ",0.00") { return FormatFloat(mascara, v); }
// Data values go into tag text escaped, so that a "<" in them never forms a tag.
std::string E(const std::string &t) { return TVUDiPosPrinter::EscaparTags(t); }
std::string T(const std::string &t) { return TrimDFe(t); }

}  // namespace

ZIZUzIVeDANFeESCPOS::ZIZUzIVeDANFeESCPOS() = default;

TVUDiPosPrinter &ZIZUzIVeDANFeESCPOS::Printer() const {
  // Every access to the printer goes through this check, so a missing one is reported by an
  // exception instead of a null dereference.
  if (!PosPrinter) throw Exception("Componente PosPrinter não associado");
  return *PosPrinter;
}

void ZIZUzIVeDANFeESCPOS::Add(const std::string &linha) { Printer().Buffer().Add(linha); }

int ZIZUzIVeDANFeESCPOS::ColunasUteis() const {
  // This width is right only for lines that start with TagCondensado, which tests the same option.
  // The two must change together, or lines would be laid out for a font that is not active.
  return SuportaCondensado ? Printer().ColunasFonteCondensada() : Printer().ColunasFonteNormal();
}

std::string ZIZUzIVeDANFeESCPOS::TagCondensado() const { return SuportaCondensado ? "<c>" : ""; }

bool ZIZUzIVeDANFeESCPOS::UsaModoPagina() const {
  // The side-by-side layout needs the condensed font, more than 47 columns and a printer that does
  // not list the page-mode tag as unsupported.
  if (!SuportaCondensado || Printer().Colunas() <= 47) return false;
  const auto &nao = Printer().TagsNaoSuportadas();
  return std::find(nao.begin(), nao.end(), "<mp>") == nao.end();
}

std::string ZIZUzIVeDANFeESCPOS::DataHora(double serial) const {
  return FormatDateTime("dd/mm/yyyy hh:nn:ss", DateTime::FromTDateTime(serial));
}

std::string ZIZUzIVeDANFeESCPOS::NumeroDocumento() const {
  return FormatarNumeroDocumento ? Zero(NFe().Ide.nNF, 9) : std::to_string(NFe().Ide.nNF);
}

void ZIZUzIVeDANFeESCPOS::AtivarImpressora() { Printer().Ativar(); }

// Returned by value, so the snapshot stays unchanged by later Add calls and can be handed to
// RestaurarBuffer.
std::vector<std::string> ZIZUzIVeDANFeESCPOS::BufferAtual() const { return Printer().Buffer().Linhas(); }

void ZIZUzIVeDANFeESCPOS::RestaurarBuffer(const std::vector<std::string> &linhas) {
  Printer().Buffer().SetLinhas(linhas);
}

void ZIZUzIVeDANFeESCPOS::ImprimirDANFE(TNFe *NFE) {
  // A cancelled document takes a separate path and returns before anything of the normal receipt
  // is composed.
  if (Cancelada()) {
    ImprimirDANFECancelado(NFE);
    return;
  }
  AtivarImpressora();
  MontarDANFCe(NFE, false);
}

void ZIZUzIVeDANFeESCPOS::ImprimirDANFEResumido(TNFe *NFE) {
  AtivarImpressora();
  // The caller's option is saved and put back on both the normal and the exception path; otherwise
  // the next full receipt would come out without its items.
  const bool itens = ImprimeItens;
  ImprimeItens = false;
  try {
    MontarDANFCe(NFE, true);
  } catch (...) {
    ImprimeItens = itens;
    throw;
  }
  ImprimeItens = itens;
}

void ZIZUzIVeDANFeESCPOS::MontarDANFCe(TNFe *ANFe, bool AResumido) {
  // Called only for its check: a missing printer raises an exception before pNFe is changed.
  Printer();
  if (!ANFe && !VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  // Keeps an address, not a copy, so the document must stay alive while it is printed. It is set
  // before the blocks run, since they read the current document.
  pNFe = &DocumentoOuPrimeiro(ANFe);
  ImprimirProtegido([&](bool &enviando) {
    BlocoCabecalho();
    BlocoTitulo();
    if (!AResumido) BlocoItens();
    BlocoTotais();
    BlocoPagamentos();
    BlocoConsultaChave();
    // Both layouts need the same text, so it is obtained once, before either is composed.
    const std::string q = TextoQRCode();
    if (UsaModoPagina() && ImprimeQRCodeLateral) {
      Add(" ");
      // The side text must be one entry per printed line, because the number of entries determines
      // the region's height.
      std::vector<std::string> s = NormalizarLinhas(
          {"\r\n" + BlocoConsumidor(true) + BlocoIdentificacao(true) + BlocoFisco() + BlocoAvisos('\0')});
      const int hq = Printer().CalcularAlturaQRCodeAlfaNumM(q);
      // Both regions share the greater of the two heights, so neither the text nor the QR code is
      // cut off.
      const int h = std::max(Printer().CalcularAlturaTexto(static_cast<int>(s.size())), hq);
      // Centres the QR code in the 270 units of the left region, taking hq / 2 as its width. With
      // hq = 200 the margin is (270 - 100) / 2 = 85, and the region keeps the remaining 185.
      const int esquerda = std::max(0, 270 - hq / 2) / 2;
      Add("<mp>" +
          Printer().ConfigurarRegiaoModoPagina(esquerda, 0, h, 270 - esquerda, TVUDiPosDirecao::dirEsquerdaParaDireita) +
          BlocoQRCode(q, false));
      std::string texto;
      for (size_t i = 0; i < s.size(); ++i) texto += (i ? "\r\n" : "") + s[i];
      // The text region begins where the left one ends, at 270. Its closing tag ends page mode,
      // and the blocks below return to normal line printing.
      Add(Printer().ConfigurarRegiaoModoPagina(270, 0, h, 325, TVUDiPosDirecao::dirEsquerdaParaDireita) + texto +
          "</mp>");
    } else {
      Add(BlocoConsumidor(false));
      Add(BlocoIdentificacao(false));
      const std::string fisco = BlocoFisco();
      // An empty block is not added, as even an empty entry in the buffer would be a line of its
      // own.
      if (!T(fisco).empty()) Add(fisco);
      const std::string avisos = BlocoAvisos(' ');
      if (!T(avisos).empty()) Add(avisos);
      Add(BlocoQRCode(q, false));
    }
    BlocoObservacoes();
    BlocoTributos();
    BlocoRodape();
    // Raised just before sending, so that ImprimirProtegido can tell a failure while composing
    // from one during the transmission.
    enviando = true;
    Printer().Imprimir("", false, true, true, NumCopias());
  });
}

std::vector<std::string> ZIZUzIVeDANFeESCPOS::NormalizarLinhas(const std::vector<std::string> &linhas) {
  std::vector<std::string> r;
  for (const std::string &l : linhas) {
    size_t i = 0;
    while (true) {
      size_t p = l.find('\n', i);
      std::string parte = l.substr(i, p == std::string::npos ? std::string::npos : p - i);
      if (!parte.empty() && parte.back() == '\r') parte.pop_back();
      // The remainder after the last break counts only if it has text, while empty lines before it
      // are kept. "\r\nA\r\n\r\nB\r\n" gives four entries: empty, A, empty, B.
      if (p == std::string::npos) {
        if (!parte.empty()) r.push_back(parte);
        break;
      }
      r.push_back(parte);
      i = p + 1;
    }
  }
  return r;
}

std::string ZIZUzIVeDANFeESCPOS::TextoQRCode() {
  // The QR text stored in the document wins and is returned exactly as it stands; trimming serves
  // only the test. Only without it is the component needed to build the address.
  if (!T(NFe().infNFeSupl.qrCode).empty()) return NFe().infNFeSupl.qrCode;
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  return VUDiNFe()->GetURLQRCode(NFe());
}

void ZIZUzIVeDANFeESCPOS::BlocoCabecalho() {
  const TEmit &emi = NFe().Emit;
  const auto &end = emi.EnderEmit;
  const int w = ColunasUteis();
  const std::string c = TagCondensado();
  // When Logo is no valid bitmap, the printer's own logo tag is used instead.
  const std::string logo = Printer().ValidaLogoBmp(Logo) ? "<bmp>" + Logo + "</bmp>" : "</lf></logo>";
  if (UsaModoPagina() && ImprimeLogoLateral) {
    // The text shares the width with the logo, so it is wrapped at half the columns.
    const int half = w / 2;
    std::string t = c;
    if (!T(emi.xFant).empty() && ImprimeNomeFantasia) t += Wrap("<n>" + E(emi.xFant) + " </n>", half);
    t += Wrap("<n>" + E(emi.xNome) + "</n>" + " CNPJ:" + FormatarCNPJ(emi.CNPJCPF) + " IE:" +
                  FormatarIE(emi.IE, end.UF),
              half) +
         "\r\n";
    std::string a = T(end.xLgr);
    // Each optional part brings its own punctuation, so a missing number or district leaves no
    // stray comma.
    if (!T(end.nro).empty()) a += ", " + T(end.nro);
    a += " ";
    if (!T(end.xCpl).empty()) a += T(end.xCpl) + " ";
    if (!T(end.xBairro).empty()) a += T(end.xBairro) + " ";
    a += T(end.xMun) + "-" + T(end.UF) + " ";
    if (!T(end.fone).empty()) a += "<n>" + FormatarFone(end.fone) + "</n>";
    t += Wrap(E(T(a)), half);
    // The lines are counted after wrapping, so the region is high enough for the real text, with
    // 250 as the minimum for the logo beside it.
    const int linhas = static_cast<int>(NormalizarLinhas({t}).size());
    const int h = std::max(Printer().CalcularAlturaTexto(linhas), 250);
    Add("</zera><mp>" + Printer().ConfigurarRegiaoModoPagina(0, 0, h, 270, TVUDiPosDirecao::dirEsquerdaParaDireita));
    Add(logo);
    Add(Printer().ConfigurarRegiaoModoPagina(270, 0, h, 325, TVUDiPosDirecao::dirEsquerdaParaDireita) + t + "</mp>");
    return;
  }
  Add("</zera></ce>" + logo);
  if (!T(emi.xFant).empty() && ImprimeNomeFantasia) Add("</ce>" + c + "<n>" + E(emi.xFant) + "</n>");
  Add("</ce>" + c + Wrap("CNPJ: " + FormatarCNPJ(emi.CNPJCPF) + " <n>" + E(emi.xNome) + "</n>", w));
  // Values are escaped before wrapping and the font tag is put in front afterwards, so that only
  // this code's own tags act on the printer.
  Add(c + Wrap(E(T(end.xLgr) + ", " + T(end.nro) + " " + T(end.xCpl) + " " + T(end.xBairro) + " " + T(end.xMun) +
                 "-" + T(end.UF) + " " + FormatarCEP(end.CEP)),
               w));
  if (T(end.fone).empty())
    Add("</ce></fn>" + c + "I.E.: " + FormatarIE(emi.IE, end.UF));
  else
    Add("</ce></fn>" + c + Wrap("Fone:<n>" + FormatarFone(end.fone) + "</n> I.E.:" + FormatarIE(emi.IE, end.UF), w));
}

void ZIZUzIVeDANFeESCPOS::BlocoTitulo() {
  Add("</ce>" + TagCondensado() + "<n>" +
      Wrap("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", ColunasUteis()) + "</n>");
  // The notices appear here with '=' as filler and again beside or below the consumer data, where
  // MontarDANFCe passes another filler.
  const std::string avisos = BlocoAvisos('=');
  if (!T(avisos).empty()) Add(avisos);
}

// `fill` also selects the layout: '\0' means the narrow side column, wrapped at half width without
// filler; any other character fills the line around the pending notice.
std::string ZIZUzIVeDANFeESCPOS::BlocoAvisos(char fill) {
  const int w = ColunasUteis();
  const std::string c = TagCondensado();
  std::string r;
  if (NFe().Ide.tpAmb == TpcnTipoAmbiente::taHomologacao)
    r += "</ce>" + c + "<n>" +
         Wrap("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", fill == '\0' ? w / 2 : w) + "</n>\r\n";
  // A contingency receipt loses this notice as soon as a protocol number is present.
  if (NFe().Ide.tpEmis != TpcnTipoEmissao::teNormal && NFe().procNFe.nProt.empty()) {
    const std::string e = "EMITIDA EM CONTINGÊNCIA";
    const int n = Printer().ColunasFonteNormal();
    if (fill == '\0')
      r += "</ce></fn><n>" + Wrap(e, n / 2) + "</n>\r\n";
    else if (n < 46)
      r += "</ce></fn><n>" + Wrap(e, n) + "</n>\r\n";
    else
      r += "</ce></fn><e><n>" + Wrap(e, Printer().ColunasFonteExpandida()) + "</n></e>\r\n";
    if (fill != '\0')
      r += c + "<n>" + Center(" Pendente de autorização ", w, fill) + "</n>\r\n";
    else
      r += "</ce>" + c + "<n>Pendente de autorização</n>\r\n";
  }
  return r;
}

void ZIZUzIVeDANFeESCPOS::BlocoItens() {
  if (!ImprimeItens) return;
  const int w = ColunasUteis();
  const std::string c = TagCondensado();
  Add("</ae>" + c + Justify("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total", w));
  for (int i = 0; i < NFe().Det.Count(); ++i) {
    const TDetCollectionItem &det = NFe().Det[i];
    const TProd &p = det.Prod;
    const std::string n = Zero(p.nItem, 3);
    const std::string code = E(ManterCodigo(p.cEAN, p.cProd));
    std::string desc = E(ManterXProd(NFe(), i));
    const std::string q = FormatarQuantidade(p.qCom.ToDouble(), false);
    const std::string u = E(T(p.uCom));
    const std::string vu = FormatarValorUnitario(p.vUnCom);
    const std::string vt = Num(p.vProd);
    if (ImprimeEmUmaLinha()) {
      // The placeholder marks where the description goes while the fixed parts are measured; its 9
      // characters are added back when the room is computed.
      std::string x = n + " " + code + " " + "[DesProd]" + " " + q + " " + u + " X " + vu + " " + vt;
      std::string resto;
      // Only the first line of the description shares the row with the amounts. The rest is set
      // aside, so that it does not count in the padding, and returns below, starting at the
      // description's column.
      const size_t quebra = desc.find("\r\n");
      if (quebra != std::string::npos) {
        resto = desc.substr(quebra + 2);
        desc = desc.substr(0, quebra);
      }
      // With 64 columns and 40 taken by the other fields, Len(x) is 49 and the room is 24. When
      // nothing is left, the description is dropped so that the amounts still fit.
      const int room = w - Len(x) + 9;
      desc = room <= 0 ? std::string() : PadR(desc, room);
      const size_t pos = x.find("[DesProd]");
      const int antes = Len(x.substr(0, pos));
      x.replace(pos, 9, desc);
      if (!resto.empty()) x += "\r\n" + std::string(static_cast<size_t>(antes), ' ') + resto;
      Add("</ae>" + c + x);
    } else {
      Add("</ae>" + c + n + " " + code + " " + desc);
      // Narrow paper spreads three parts over the line; from 48 columns on, fixed fields align
      // quantity, unit and price from item to item, and only the total is pushed right.
      const std::string v = w < 48 ? q + "|" + u + " X " + vu + "|" + vt
                                   : PadR(q, 15) + " " + PadR(u, 6) + " X " + PadR(vu, 13) + "|" + vt;
      Add("</ae>" + c + Justify(v, w));
    }
    if (ImprimeDescAcrescItem) {
      // Insurance and other charges are printed together as one surcharge.
      const double so = p.vSeg.ToDouble() + p.vOutro.ToDouble();
      const double vf = p.vFrete.ToDouble();
      const double liquido = CalcularValorLiquidoItem(NFe(), i);
      const double desconto = CalcularValorDescontoItem(NFe(), i);
      if (desconto > 0)
        Add("</ae>" + c +
            Justify("Desconto " + PadL(Num(desconto, "-,0.00"), 15) + (so + vf > 0 ? "" : "|" + Num(liquido)), w));
      if (vf > 0)
        Add("</ae>" + c + Justify("Frete " + PadL(Num(vf, "+,0.00"), 15) + (so > 0 ? "" : "|" + Num(liquido)), w));
      if (so > 0) Add("</ae>" + c + Justify("Acréscimo " + PadL(Num(so, "+,0.00"), 15) + "|" + Num(liquido), w));
    }
    if (ExibeInforAdicProduto == TinfAdcProd::infSeparadamente && !T(det.infAdProd).empty())
      Add(c + E(det.infAdProd));
  }
}

void ZIZUzIVeDANFeESCPOS::BlocoTotais() {
  const int w = ColunasUteis();
  const std::string c = TagCondensado();
  const bool expandido = w >= 46;
  const std::string ea = expandido ? "<e>" : "", ef = expandido ? "</e>" : "";
  // Expanded letters take two columns each, so the line is justified to half the width: 24
  // characters on 48 columns.
  const int divisor = expandido ? 2 : 1;
  const std::string sufixo = ImprimeDescAcrescItem ? " total" : "";
  const TICMSTot &t = NFe().Total.ICMSTot;
  const double outros = t.vOutro.ToDouble() + t.vFrete.ToDouble() + t.vSeg.ToDouble();
  // Decides which line is the final one. Without adjustments the total itself is printed large and
  // no amount to pay follows; with them the total is plain and the large line comes last.
  const bool ajustes = t.vDesc.ToDouble() > 0 || (t.vICMSDeson.ToDouble() > 0 && ExibeICMSDesoneradoComoDesconto) ||
                       outros > 0;
  Add(c + Justify("Qtde. total de itens|" + Zero(NFe().Det.Count(), 3), w));
  // Goods and services are totalled apart in the document, so both are added here.
  const std::string total = "Valor total R$|" + Num(t.vProd + NFe().Total.ISSQNtot.vServ);
  if (ajustes)
    Add(c + Justify(total, w));
  else
    Add("</ae>" + c + ea + Justify(total, w / divisor) + ef);
  const double desconto = CalcularValorDescontoTotal(NFe());
  if (desconto > 0) Add(c + Justify("Desconto" + sufixo + "|" + Num(desconto, "-,0.00"), w));
  if (t.vOutro.ToDouble() + t.vSeg.ToDouble() > 0)
    Add(c + Justify("Acréscimo" + sufixo + "|" + Num(t.vOutro + t.vSeg, "+,0.00"), w));
  if (t.vFrete.ToDouble() > 0) Add(c + Justify("Frete" + sufixo + "|" + Num(t.vFrete, "+,0.00"), w));
  if (ajustes) Add("</ae>" + c + ea + Justify("Valor a Pagar R$|" + Num(t.vNF), w / divisor) + ef);
}

void ZIZUzIVeDANFeESCPOS::BlocoPagamentos() {
  const int w = ColunasUteis();
  const std::string c = TagCondensado();
  Add(c + Justify("FORMA DE PAGAMENTO | VALOR PAGO R$", w));
  for (const auto &pag : NFe().pag)
    Add(c + Justify(E(ManterDescricaoPagamentos(*pag)) + "|" + Num(pag->vPag), w));
  // The change recorded in the document takes precedence; the component's own vTroco serves when
  // the document has none.
  const Currency troco = NFe().pag.vTroco.ToDouble() > 0 ? NFe().pag.vTroco : vTroco;
  if (troco.ToDouble() > 0) Add(c + Justify("Troco R$|" + Num(troco), w));
}

void ZIZUzIVeDANFeESCPOS::BlocoConsultaChave() {
  const int w = ColunasUteis();
  const std::string c = TagCondensado();
  Add("</ce>" + c + "<n>Consulte pela Chave de Acesso em</n>");
  std::string url = NFe().infNFeSupl.urlChave;
  // The address in the document is preferred, so the component is required only when that field is
  // empty.
  if (url.empty()) {
    if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
    url = VUDiNFe()->GetURLConsultaNFCe(NFe().Ide.cUF, NFe().Ide.tpAmb, NFe().infNFe.Versao);
  }
  Add("</ce>" + c + Wrap(E(url), w));
  Add("</ce>" + c + Wrap(AgruparChaveAcesso(NFe().infNFe.ID), w));
}

namespace {
std::string EnderecoConsumidor(const std::string &xLgr, const std::string &nro, const std::string &xCpl,
                               const std::string &xBairro, const std::string &xMun, const std::string &uf) {
  // A house number is printed only together with a street. Callers test the trimmed result to
  // leave out an empty address line.
  return TrimDFe(T(xLgr) + " " + (T(xLgr).empty() ? std::string() : T(nro)) + " " + T(xCpl) + " " + T(xBairro) + " " +
                 T(xMun) + " " + T(uf));
}
}  // namespace

// Returns text instead of adding it, because the side-by-side layout has to measure the lines
// before it can open the region.
std::string ZIZUzIVeDANFeESCPOS::BlocoConsumidor(bool lateral) {
  const int w = lateral ? ColunasUteis() / 2 : ColunasUteis();
  const std::string c = TagCondensado();
  const TDest &d = NFe().Dest;
  // Without either identification the name and address are not printed, even if filled in.
  if (d.idEstrangeiro.empty() && d.CNPJCPF.empty()) return c + "CONSUMIDOR NÃO IDENTIFICADO\r\n";
  std::string id;
  if (!d.idEstrangeiro.empty())
    id = "CONSUMIDOR - Id. Estrangeiro " + d.idEstrangeiro;
  else if (T(d.CNPJCPF).size() < 12)
    id = "CONSUMIDOR - CPF " + FormatarCPF(d.CNPJCPF);
  else
    id = "CONSUMIDOR - CNPJ " + FormatarCNPJ(d.CNPJCPF);
  std::string r = "</ce>" + c + "<n>" + Wrap(E(id), w) + "</n> \r\n";
  r += Wrap(E(T(d.xNome)), w) + "\r\n";
  const auto &e = d.EnderDest;
  const std::string endereco = EnderecoConsumidor(e.xLgr, e.nro, e.xCpl, e.xBairro, e.xMun, e.UF);
  if (!endereco.empty()) r += c + Wrap(E(endereco), w) + "\r\n";
  return r;
}

std::string ZIZUzIVeDANFeESCPOS::BlocoIdentificacao(bool lateral) {
  const int w = lateral ? ColunasUteis() / 2 : ColunasUteis();
  const std::string c = TagCondensado();
  // The '|' marks a soft break: a new line in the narrow side column, a blank in the full-width
  // layout. It must be replaced before Wrap measures the text.
  auto sep = [&](const std::string &t) { return TrocarTextoDFe(t, "|", lateral ? "\r\n" : " "); };
  const TProcNFe &proc = NFe().procNFe;
  std::string r = "</ce>" + c + "<n>";
  std::string linha = "NFC-e nº " + NumeroDocumento() + " Série " + Zero(NFe().Ide.serie, 3) + "|" +
                      DataHora(NFe().Ide.dEmi.Serial) + "</n>";
  // The copy designation appears only while there is no protocol number.
  if (T(proc.nProt).empty()) linha += ViaConsumidor ? "|Via Consumidor" : "|Via Empresa";
  r += Wrap(sep(linha), w) + "\r\n";
  // An offline receipt not yet authorised has no protocol to show, so these lines are left out;
  // other emission types print the label even when the number is empty.
  if (!(NFe().Ide.tpEmis == TpcnTipoEmissao::teOffLine && T(proc.nProt).empty())) {
    r += Wrap(sep(c + "<n>" + "Protocolo de Autorização:" + "</n>|" + T(proc.nProt)), w) + "\r\n";
    if (proc.dhRecbto.Serial != 0)
      r += Wrap(sep(c + "<n>" + "Data de Autorização" + "</n>|" + DataHora(proc.dhRecbto.Serial)), w) + "\r\n";
  }
  return r + "</fn>";
}

std::string ZIZUzIVeDANFeESCPOS::BlocoFisco() {
  const std::string c = TagCondensado();
  std::string r;
  const std::string fisco = T(NFe().InfAdic.infAdFisco);
  // Escaping comes before the break marker is replaced, so tags typed in the text are neutralised
  // and the breaks still take effect.
  if (!fisco.empty()) r += c + TrocarTextoDFe(E(fisco), CaractereQuebraDeLinha(), "\r\n") + "\r\n";
  const std::string msg = T(NFe().procNFe.xMsg);
  if (!msg.empty()) r += c + E(msg) + "\r\n";
  return r;
}

// MontarDANFCe passes false in both layouts, as BlocoIdentificacao already prints the protocol
// there.
std::string ZIZUzIVeDANFeESCPOS::BlocoQRCode(const std::string &qr, bool comProtocolo) {
  const std::string c = TagCondensado();
  std::string r;
  if (comProtocolo) r += "</fn></linha_simples>\r\n</ce>Consulta via leitor de QR Code\r\n";
  // The module width comes from the printer's settings, while type and error level are fixed here.
  r += "<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>" +
       std::to_string(Printer().ConfigQRCode().LarguraModulo()) + "</qrcode_largura>" + "<qrcode>" + qr +
       "</qrcode>\r\n";
  if (comProtocolo) {
    const TProcNFe &proc = NFe().procNFe;
    r += c + "Protocolo de Autorização\r\n";
    r += c + T(proc.nProt) + " " + (proc.dhRecbto.Serial != 0 ? DataHora(proc.dhRecbto.Serial) : std::string()) +
         "</fn>\r\n";
    r += "</linha_simples>\r\n";
  }
  return r;
}

void ZIZUzIVeDANFeESCPOS::BlocoObservacoes() {
  const int w = ColunasUteis();
  const std::string c = TagCondensado();
  const std::string q = CaractereQuebraDeLinha();
  if (ImprimeInfContr)
    for (const auto &o : NFe().InfAdic.obsCont)
      Add(c + TrocarTextoDFe(E(T(o->xCampo) + ": " + T(o->xTexto)), q, "\r\n"));
  if (!T(NFe().InfAdic.infCpl).empty()) Add(c + TrocarTextoDFe(E(NFe().InfAdic.infCpl), q, "\r\n"));
  const TEntrega &en = NFe().Entrega;
  // The street decides whether there is a delivery address; without it the name is not printed
  // either.
  if (!en.xLgr.empty()) {
    std::string bloco = c + "INFORMAÇÕES SOBRE A ENTREGA";
    if (!T(en.xNome).empty()) bloco += "\r\n" + Wrap(E(T(en.xNome)), w);
    const std::string endereco = EnderecoConsumidor(en.xLgr, en.nro, en.xCpl, en.xBairro, en.xMun, en.UF);
    if (!endereco.empty()) bloco += "\r\n" + c + Wrap(E(endereco), w);
    Add(bloco);
  }
}

void ZIZUzIVeDANFeESCPOS::BlocoTributos() {
  if (ImprimeTributos == TpcnTributos::trbNenhum) return;
  const int w = ColunasUteis();
  const std::string c = TagCondensado();
  const Currency soma = vTribFed + vTribEst + vTribMun;
  // The split by level needs amounts set on the component. If their sum is zero, the receipt falls
  // back to the document's single total, and if that is zero too, nothing is printed.
  if (ImprimeTributos == TpcnTributos::trbSeparadamente && soma.ToDouble() > 0) {
    Add(c + Wrap("Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + Num(soma) + " Federal R$ " +
                     Num(vTribFed) + " Estadual R$ " + Num(vTribEst) + " Municipal R$ " + Num(vTribMun),
                 w));
  } else if (NFe().Total.ICMSTot.vTotTrib.ToDouble() > 0) {
    Add(c + Wrap("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " + Num(NFe().Total.ICMSTot.vTotTrib), w));
  }
}

void ZIZUzIVeDANFeESCPOS::BlocoRodape() {
  const int w = ColunasUteis();
  const std::string c = TagCondensado();
  if (!Sistema.empty()) Add("</ce>" + c + Wrap(E(Sistema), w));
  if (!Site.empty()) Add("</ce>" + c + Wrap(E(Site), w));
  // Printers that do not cut get a paper feed instead, so that the last lines can be torn off.
  Add(Printer().CortaPapel() ? "</corte>" : "</pular_linhas>");
}

void ZIZUzIVeDANFeESCPOS::ImprimirRelatorio(const std::vector<std::string> &ATexto, int AVias, bool ACortaPapel,
                                            bool ALogo) {
  TVUDiPosPrinter &p = Printer();
  Add("</zera>" + std::string(ALogo ? "</ce></logo>" : "") + "</ae>");
  // The lines go in unescaped, so a report may contain printer tags; a caller that inserts data
  // must escape it first.
  for (const std::string &l : ATexto) Add(l);
  Add(ACortaPapel ? "</corte>" : "</pular_linhas>");
  p.Imprimir("", true, true, true, AVias);
}
