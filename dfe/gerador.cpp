// TGerador: field formats by kind, the empty-field rules, alerts and the TXT-layout side line.
#include "dfe/gerador.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"

namespace {

const char *const kNenhumValor = "Nenhum valor informado";
const char *const kConteudoInvalido = "Conteúdo inválido";

// Length as the layouts count it: characters, not bytes.
int Comprimento(const std::string &text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string PadLeftZeros(const std::string &text, int width) {
  if (Comprimento(text) >= width) return text;
  return std::string(width - Comprimento(text), '0') + text;
}

bool SoDigitos(const std::string &text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int CasasDecimais(TpcnTipoCampo tipo) {
  switch (tipo) {
    case TpcnTipoCampo::tcDe1: return 1;
    case TpcnTipoCampo::tcDe2: return 2;
    case TpcnTipoCampo::tcDe3: return 3;
    case TpcnTipoCampo::tcDe4: return 4;
    case TpcnTipoCampo::tcDe5: return 5;
    case TpcnTipoCampo::tcDe6: return 6;
    case TpcnTipoCampo::tcDe7: return 7;
    case TpcnTipoCampo::tcDe8: return 8;
    case TpcnTipoCampo::tcDe10: return 10;
    default: return -1;
  }
}

std::string FormatarData(const DfeDateTime &moment, const char *pattern) {
  int y, m, d, h, n, s;
  moment.Decode(y, m, d, h, n, s);
  char buf[40];
  std::string p = pattern;
  if (p == "date") std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  else if (p == "datecfe") std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  else if (p == "vcto") std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
  else if (p == "bol") std::snprintf(buf, sizeof buf, "%02d%02d%04d", d, m, y);
  else if (p == "datehour") std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, h, n, s);
  else if (p == "datehourcfe") std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", y, m, d, h, n, s);
  else if (p == "hour") std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
  else std::snprintf(buf, sizeof buf, "%02d%02d%02d", h, n, s);
  return buf;
}

bool ListaContem(const std::string &lista, const std::string &tag) {
  const std::string alvo = "|" + tag;
  size_t start = 0;
  while (start <= lista.size()) {
    size_t bar = lista.find('|', start);
    std::string entrada = lista.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!entrada.empty() && alvo.find("|" + entrada) != std::string::npos) return true;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return false;
}

std::vector<std::string> SepararLinhas(const std::string &text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::string JuntarLinhas(const std::vector<std::string> &lines) {
  std::string out;
  // Every line ends in CR LF, so that records appended later start a line of their own.
  for (const auto &line : lines) out += line + "\r\n";
  return out;
}

// Replaces the first case-insensitive occurrence of `from`.
bool TrocarPrimeiroSemCaixa(std::string &line, const std::string &from, const std::string &to, size_t desde = 0) {
  size_t p = MaiusculasAsciiDFe(line).find(MaiusculasAsciiDFe(from), desde);
  if (p == std::string::npos) return false;
  line.replace(p, from.size(), to);
  return true;
}

const std::string kMarcaFim = "\xC2\xA8";  // the "¨" that closes a field marker of the TXT layout

}  // namespace

std::string FiltrarTextoGerador(const std::string &text, const TGeradorOpcoes &opcoes) {
  std::string out = text;
  if (opcoes.RetirarAcentos) out = RetirarAcentosDFe(out);
  out = EscaparXmlDFe(ConjuntoAnsiDFe(out));
  if (opcoes.RetirarEspacos) out = ReduzirEspacosDFe(out);
  out = TrocarQuebrasDeLinhaDFe(out, opcoes.QuebraLinha);
  return TrimDFe(out);
}

std::string FormatarCampoDFe(TpcnTipoCampo Tipo, const DfeValue &valor, int ocorrencias, int &min, int &max,
                             char decimalChar, bool suprimirDecimais, bool &vazio, bool &conteudoInvalido) {
  using K = TpcnTipoCampo;
  vazio = false;
  conteudoInvalido = false;
  std::string texto;
  switch (Tipo) {
    case K::tcStr:
      texto = TrimDFe(valor.AsString());
      vazio = texto.empty();
      break;
    case K::tcStrOrig:
      texto = valor.AsString();
      vazio = texto.empty();
      break;
    case K::tcNumStr:
      texto = PadLeftZeros(TrimDFe(valor.AsString()), min);
      vazio = texto.empty();
      break;
    case K::tcEsp:
      texto = TrimDFe(valor.AsString());
      conteudoInvalido = !SoDigitos(texto);
      vazio = texto.empty();
      break;
    case K::tcInt:
    case K::tcInt64: {
      auto numero = valor.TryInteger();
      if (numero && Tipo == K::tcInt && (*numero < INT32_MIN || *numero > INT32_MAX)) numero.reset();
      const int64_t n = numero.value_or(0);
      texto = PadLeftZeros(std::to_string(n), min);
      vazio = n == 0 && ocorrencias == 0;
      break;
    }
    case K::tcDat:
    case K::tcDatCFe:
    case K::tcDatVcto:
    case K::tcDatBol:
    case K::tcDatHor:
    case K::tcDatHorCFe: {
      const DfeDateTime moment = valor.AsDateTime();
      const char *pattern = Tipo == K::tcDat ? "date" : Tipo == K::tcDatCFe ? "datecfe" : Tipo == K::tcDatVcto ? "vcto"
                            : Tipo == K::tcDatBol ? "bol" : Tipo == K::tcDatHor ? "datehour" : "datehourcfe";
      texto = FormatarData(moment, pattern);
      vazio = moment.IsZeroDate();
      break;
    }
    case K::tcHor:
    case K::tcHorCFe: {
      const DfeDateTime moment = valor.AsDateTime();
      texto = FormatarData(moment, Tipo == K::tcHor ? "hour" : "hourcfe");
      vazio = moment.IsZeroTime();
      break;
    }
    case K::tcBoolStr:
      texto = valor.AsBoolean() ? "true" : "false";
      break;
    default: {
      const int casas = CasasDecimais(Tipo);
      if (!suprimirDecimais) {
        ++min;
        ++max;
      }
      bool zero = true;
      if (auto *money = std::get_if<Currency>(&valor.Value())) {
        zero = money->IsZero();
        const bool inteiro = money->Raw() % Currency::Scale == 0;
        texto = suprimirDecimais && inteiro ? FormatarDecimais(*money, 0, decimalChar)
                                             : FormatarDecimais(*money, casas, decimalChar);
      } else if (auto numero = valor.TryFloat(); numero && std::isfinite(*numero)) {
        zero = *numero == 0;
        texto = suprimirDecimais && std::trunc(*numero) == *numero ? FormatarDecimais(*numero, 0, decimalChar)
                                                                    : FormatarDecimais(*numero, casas, decimalChar);
      } else {
        texto = "0.00";
      }
      texto = PadLeftZeros(texto, min);
      vazio = zero && ocorrencias == 0;
      break;
    }
  }
  return texto;
}

std::string TGerador::Identacao() const {
  if (FNivelIdentacao <= 0) return "";
  return std::string(static_cast<size_t>(Opcoes.TamanhoIdentacao * FNivelIdentacao), ' ');
}

void TGerador::wCampo(TpcnTipoCampo Tipo, const std::string &ID, const std::string &TAG, int16_t min, int16_t max,
                      int16_t ocorrencias, const DfeValue &valor, const std::string &Descricao, bool ParseTextoXML,
                      const std::string &Atributo) {
  if (ocorrencias < 0) return;
  const std::string id = TrimDFe(ID);
  const std::string atributo = TrimDFe(Atributo);
  const std::string tag = Prefixo + TrimDFe(TAG);
  int minimo = min, maximo = max;
  bool vazio = false, invalido = false;
  const std::string texto = FormatarCampoDFe(Tipo, valor, ocorrencias, minimo, maximo, Opcoes.DecimalChar,
                                             Opcoes.SuprimirDecimais, vazio, invalido);
  if (invalido) wAlerta(id, tag, Descricao, kConteudoInvalido);

  std::string mensagem;
  const int tamanho = Comprimento(texto);
  if (ocorrencias == 1 && vazio && minimo > 0) mensagem = kNenhumValor;
  else if (tamanho < minimo && tamanho > 0) mensagem = "Tamanho menor que o mínimo permitido";
  if (tamanho > maximo) mensagem = "Tamanho maior que o máximo permitido";
  if (!mensagem.empty() && mensagem != kNenhumValor && !vazio) mensagem += " [" + valor.AsString() + "]";
  wAlerta(id, tag, Descricao, mensagem);

  if (Opcoes.SomenteValidar) return;
  gtCampo(tag, vazio ? std::string() : texto);

  const std::string a = atributo.empty() ? "" : " " + atributo;
  if (ocorrencias == 1 && vazio) {
    const std::string vazioResumido = "<" + tag + "/>";
    const std::string vazioLongo = "<" + tag + "></" + tag + ">";
    if (Opcoes.IdentarXML)
      ArquivoFormatoXML += Identacao() + (Opcoes.TagVaziaNoFormatoResumido ? vazioResumido : vazioLongo) + "\r\n";
    else
      ArquivoFormatoXML += Opcoes.TagVaziaNoFormatoResumido ? "<" + tag + a + "/>"
                                                             : "<" + tag + a + "></" + tag + ">";
  } else if (ocorrencias == 1 || !vazio) {
    const std::string conteudo = ParseTextoXML ? FiltrarTextoGerador(texto, Opcoes) : texto;
    const std::string elemento = "<" + tag + a + ">" + conteudo + "</" + tag + ">";
    ArquivoFormatoXML += Opcoes.IdentarXML ? Identacao() + elemento + "\r\n" : elemento;
  }
}

void TGerador::wGrupo(const std::string &TAG, const std::string &ID, bool Identar) {
  const bool fechamento = !TAG.empty() && TAG[0] == '/';
  const std::string t = fechamento ? "/" + Prefixo + TAG.substr(1) : Prefixo + TAG;
  gtNivel(ID);

  // An attribute of the tag text feeds the TXT layout like a field.
  if (size_t eq = t.find('='); eq != std::string::npos) {
    size_t q = eq + 1;
    if (q < t.size() && t[q] == ' ') ++q;
    if (q < t.size() && t[q] == '"') {
      size_t q1 = t.find('"'), q2 = t.find('"', q1 + 1);
      size_t blank = t.find(' ');
      if (q2 != std::string::npos && blank != std::string::npos) {
        size_t eqName = t.find('=', blank);
        gtCampo(t.substr(blank + 1, eqName - blank - 1), t.substr(q1 + 1, q2 - q1 - 1));
      }
    }
  }

  if (!ListaContem(FIgnorarTagNivel, t)) {
    if (!fechamento) FTagNivel += "<" + t + ">";
    if (fechamento && t.compare(1, 3, "det") == 0) {
      size_t p = FTagNivel.find("<det");
      FTagNivel = p == std::string::npos ? std::string() : FTagNivel.substr(0, p);
    } else {
      const std::string entrada = "<" + t.substr(1) + ">";
      if (size_t p = FTagNivel.find(entrada); p != std::string::npos) FTagNivel.erase(p, entrada.size());
    }
  }

  if (fechamento && Identar) --FNivelIdentacao;
  if (ListaContem(FIgnorarTagIdentacao, t)) --FNivelIdentacao;
  // Validation alone writes nothing, groups included; the level path still follows them.
  if (!Opcoes.SomenteValidar) {
    if (Opcoes.IdentarXML) ArquivoFormatoXML += Identacao() + "<" + t + ">\r\n";
    else ArquivoFormatoXML += "<" + t + ">";
  }
  if (!fechamento && Identar) ++FNivelIdentacao;
}

void TGerador::wCampoCNPJCPF(const std::string &ID1, const std::string &ID2, const std::string &CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
  std::string digitos = SomenteDigitosDFe(TrimDFe(CNPJCPF));
  int l = static_cast<int>(digitos.size());
  const int16_t ocorrencias = obrigatorio ? 1 : 0;
  if (l == 0 || l > 11) {
    if (PreencheZeros && l != 14 && (obrigatorio || l > 0)) {
      digitos = PadLeftZeros(digitos, 14).substr(0, 14);
      l = 14;
    }
    wCampo(TpcnTipoCampo::tcStr, ID1, "CNPJ", 0, 14, ocorrencias, digitos);
    if (l > 0 && !ConferirCNPJ(digitos)) wAlerta(ID1, "CNPJ", "CNPJ", kConteudoInvalido);
  } else {
    if (PreencheZeros && l != 11) {
      digitos = PadLeftZeros(digitos, 11);
      l = 11;
    }
    wCampo(TpcnTipoCampo::tcStr, ID2, "CPF", 0, 11, ocorrencias, digitos);
    if (!ConferirCPF(digitos)) wAlerta(ID2, "CPF", "CPF", kConteudoInvalido);
  }
  if (l != 0 && l != 11 && l != 14) wAlerta(ID1 + "-" + ID2, "CNPJ-CPF", "CNPJ/CPF", kConteudoInvalido);
}

void TGerador::wCampoCNPJ(const std::string &ID, const std::string &CNPJ, int cPais, bool obrigatorio) {
  if (cPais == 1058) {
    const std::string digitos = SomenteDigitosDFe(TrimDFe(CNPJ));
    wCampo(TpcnTipoCampo::tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, digitos, "CNPJ(MF)");
    if (!ConferirCNPJ(digitos)) wAlerta(ID, "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  } else {
    wCampo(TpcnTipoCampo::tcStr, ID, "CNPJ", 0, 0, 1, "");
  }
}

void TGerador::wCampoCPF(const std::string &ID, const std::string &CPF, int cPais, bool obrigatorio) {
  if (cPais == 1058) {
    const std::string digitos = SomenteDigitosDFe(TrimDFe(CPF));
    wCampo(TpcnTipoCampo::tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, digitos, "CPF");
    if (!ConferirCPF(digitos)) wAlerta(ID, "CPF", "CPF", kConteudoInvalido);
  } else {
    wCampo(TpcnTipoCampo::tcStr, ID, "CPF", 0, 0, 1, "");
  }
}

void TGerador::wAlerta(const std::string &ID, const std::string &TAG, const std::string &Descricao,
                       const std::string &Alerta) {
  if (TrimDFe(Alerta).empty()) return;
  std::string linha = Opcoes.FormatoAlerta;
  linha = TrocarTextoDFe(linha, "%TAGNIVEL%", FTagNivel);
  linha = TrocarTextoDFe(linha, "%TAG%", TAG);
  linha = TrocarTextoDFe(linha, "%ID%", ID);
  linha = TrocarTextoDFe(linha, "%MSG%", Alerta);
  linha = TrocarTextoDFe(linha, "%DESCRICAO%", TrimDFe(Descricao));
  ListaDeAlertas.push_back(linha);
}

void TGerador::wTexto(const std::string &Texto) { ArquivoFormatoXML += Texto; }

void TGerador::gtNivel(const std::string &ID) {
  IDNivel = MaiusculasAsciiDFe(ID);
  if (LayoutArquivoTXT.empty() || ID.empty()) return;
  const std::string marca = "<" + IDNivel + ">";
  for (const auto &linha : LayoutArquivoTXT)
    if (MaiusculasAsciiDFe(linha).find(marca) != std::string::npos) ArquivoFormatoTXT += linha + "\r";
}

void TGerador::gtCampo(const std::string &Tag, const std::string &ConteudoProcessado) {
  if (LayoutArquivoTXT.empty()) return;
  const std::string nivel = "<" + IDNivel + ">";
  const std::string marca = "|" + Tag + kMarcaFim;
  std::vector<std::string> linhas = SepararLinhas(ArquivoFormatoTXT);
  for (auto &linha : linhas) {
    const std::string upper = MaiusculasAsciiDFe(linha);
    if (upper.find(nivel) != std::string::npos && upper.find(MaiusculasAsciiDFe(marca)) != std::string::npos)
      TrocarPrimeiroSemCaixa(linha, marca, "|" + ConteudoProcessado);
  }
  ArquivoFormatoTXT = JuntarLinhas(linhas);
}

void TGerador::gtAjustarRegistros(const std::string &ID) {
  if (LayoutArquivoTXT.empty()) return;
  std::vector<std::string> marcas;
  for (const auto &linha : LayoutArquivoTXT) {
    for (size_t p = linha.find('|'); p != std::string::npos; p = linha.find('|', p + 1)) {
      size_t fim = linha.find(kMarcaFim, p + 1);
      if (fim == std::string::npos) break;
      const std::string marca = linha.substr(p, fim + kMarcaFim.size() - p);
      if (marca.find('|', 1) == std::string::npos) marcas.push_back(marca);
    }
  }
  std::vector<std::string> resultado;
  for (std::string linha : SepararLinhas(ArquivoFormatoTXT)) {
    bool nuncaPreenchida = false;
    for (const auto &layout : LayoutArquivoTXT)
      if (linha == layout && linha.find(kMarcaFim) != std::string::npos) nuncaPreenchida = true;
    if (nuncaPreenchida) continue;
    TrocarPrimeiroSemCaixa(linha, "^ID^", ID, 1);
    for (const auto &marca : marcas) linha = TrocarTextoDFe(linha, marca, "|");
    if (size_t gt = linha.find('>'); gt != std::string::npos) {
      linha = TrimDFe(linha.substr(gt + 1));
      const size_t bar = linha.find('|');
      const std::string registro = linha.substr(0, bar);
      if (registro.size() > 2 && MaiusculasAsciiDFe(registro) != "NOTA FISCAL" &&
          !(registro.back() >= '0' && registro.back() <= '9')) {
        char &ultimo = linha[registro.size() - 1];
        if (ultimo >= 'A' && ultimo <= 'Z') ultimo = static_cast<char>(ultimo - 'A' + 'a');
      }
    }
    resultado.push_back(linha);
  }
  ArquivoFormatoTXT = JuntarLinhas(resultado);
}

bool TGerador::SalvarArquivo(const std::string &CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao) {
  std::ofstream out(CaminhoArquivo, std::ios::binary | std::ios::trunc);
  if (!out) throw EVUDiDFeException("Não foi possível criar o arquivo " + CaminhoArquivo);
  out << (FormatoGravacao == TpcnFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT) << "\r\n";
  if (!out) throw EVUDiDFeException("Erro ao gravar o arquivo " + CaminhoArquivo);
  return true;
}
