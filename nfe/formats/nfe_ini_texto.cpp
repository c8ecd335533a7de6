// The in-memory INI text of the NF-e INI form.
#include "nfe/formats/nfe_ini_texto.h"

#include <cstdint>

#include "dfe/dfe_text.h"

namespace {

// The NUL byte counts as a blank as well, so padding at either end of a line, key or value is
// trimmed like spaces.
bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0'; }

std::string_view Aparar(std::string_view s) {
  while (!s.empty() && Branco(s.front())) s.remove_prefix(1);
  while (!s.empty() && Branco(s.back())) s.remove_suffix(1);
  return s;
}

char Minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Must give one hash to any two names that IgualSemCaixa calls equal, or the index could hold the
// same section twice. Only A to Z are folded here, so "Total" and "TOTAL" meet while accented
// letters count byte by byte; a wider folding in the comparison would need the same one here.
size_t TNFeIniTexto::HashSemCaixa::operator()(std::string_view s) const noexcept {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the lower-case bytes
  for (char c : s) {
    h ^= static_cast<unsigned char>(Minuscula(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

bool TNFeIniTexto::IgualSemCaixa::operator()(std::string_view a, std::string_view b) const noexcept {
  return IguaisSemCaixaDFe(a, b);
}

TNFeIniTexto TNFeIniTexto::Analisar(std::string_view texto) {
  TNFeIniTexto ini;
  size_t secoes = 0;
  // Each section line holds at least one "[", so the count is an upper bound (a "[" inside a value
  // adds to it) and filling the index and the list needs no regrowth.
  for (size_t p = texto.find('['); p != std::string_view::npos; p = texto.find('[', p + 1)) ++secoes;
  ini.indice_.reserve(secoes);
  ini.secoes_.reserve(secoes);
  Secao_ *atual = nullptr;
  size_t inicio = 0;
  // CR and LF each end a line, so CR LF yields an extra empty line that is skipped below. At the
  // end of the text inicio becomes size + 1, which stops the loop.
  while (inicio <= texto.size()) {
    size_t fim = texto.find_first_of("\r\n", inicio);
    if (fim == std::string_view::npos) fim = texto.size();
    std::string_view linha = Aparar(texto.substr(inicio, fim - inicio));
    inicio = fim + 1;
    if (linha.empty() || linha.front() == ';') continue;
    // A line that opens with "[" but does not end with "]" is no section and goes on as a key line
    // of the current one.
    if (linha.front() == '[' && linha.back() == ']') {
      std::string_view nome = Aparar(linha.substr(1, linha.size() - 2));
      auto it = ini.indice_.find(nome);
      if (it == ini.indice_.end()) {
        ini.indice_.emplace(std::string(nome), ini.secoes_.size());
        ini.secoes_.push_back(Secao_{std::string(nome), {}});
        atual = &ini.secoes_.back();
      } else {
        // Keys of a repeated section join the first one, where only new names count.
        atual = &ini.secoes_[it->second];
      }
      continue;
    }
    if (!atual) continue;
    const size_t igual = linha.find('=');
    if (igual == std::string_view::npos) continue;
    std::string_view chave = Aparar(linha.substr(0, igual));
    std::string_view valor = Aparar(linha.substr(igual + 1));
    bool existe = false;
    for (const auto &par : atual->chaves)
      if (IguaisSemCaixaDFe(par.first, chave)) {
        existe = true;
        break;
      }
    if (!existe) atual->chaves.emplace_back(std::string(chave), std::string(valor));
  }
  return ini;
}

// The shortcut compares the name exactly; another casing goes through the index and finds the same
// position. Positions stay valid because sections are only appended. This const lookup writes the
// remembered fields, so one object must not be read from two threads at once.
const TNFeIniTexto::Secao_ *TNFeIniTexto::Secao(std::string_view secao) const {
  if (temUltima_ && secao == ultimaSecao_) return &secoes_[ultimoIndice_];
  auto it = indice_.find(secao);
  if (it == indice_.end()) return nullptr;
  ultimaSecao_.assign(secao);
  ultimoIndice_ = it->second;
  temUltima_ = true;
  return &secoes_[it->second];
}

// The reference is good until the next section is added, since secoes_ may then move its elements.
TNFeIniTexto::Secao_ &TNFeIniTexto::SecaoParaEscrita(std::string_view secao) {
  if (temUltima_ && secao == ultimaSecao_) return secoes_[ultimoIndice_];
  auto it = indice_.find(secao);
  if (it == indice_.end()) {
    it = indice_.emplace(std::string(secao), secoes_.size()).first;
    secoes_.push_back(Secao_{std::string(secao), {}});
  }
  ultimaSecao_.assign(secao);
  ultimoIndice_ = it->second;
  temUltima_ = true;
  return secoes_[it->second];
}

const std::string *TNFeIniTexto::Valor(std::string_view secao, std::string_view chave) const {
  const Secao_ *s = Secao(secao);
  if (!s) return nullptr;
  for (const auto &par : s->chaves)
    if (IguaisSemCaixaDFe(par.first, chave)) return &par.second;
  return nullptr;
}

std::string TNFeIniTexto::ReadString(std::string_view secao, std::string_view chave, std::string_view def) const {
  const std::string *v = Valor(secao, chave);
  return v ? *v : std::string(def);
}

void TNFeIniTexto::WriteString(std::string_view secao, std::string_view chave, std::string_view valor) {
  std::string limpo(valor);
  for (char &c : limpo)
    if (c == '\r' || c == '\n') c = ' ';
  // The section comes into being here with its first key, so a section that is never written to
  // leaves no trace in the text.
  Secao_ &s = SecaoParaEscrita(secao);
  for (auto &par : s.chaves)
    if (IguaisSemCaixaDFe(par.first, chave)) {
      par.second = std::move(limpo);
      return;
    }
  s.chaves.emplace_back(std::string(chave), std::move(limpo));
}

std::string TNFeIniTexto::Text() const {
  std::string texto;
  size_t tamanho = 0;
  for (const auto &s : secoes_) {
    // 4 is "[", "]", CR and LF; 3 below is "=", CR and LF. Section A with B=1 reserves 5 + 5
    // bytes, the exact length.
    tamanho += s.nome.size() + 4;
    for (const auto &par : s.chaves) tamanho += par.first.size() + par.second.size() + 3;
  }
  texto.reserve(tamanho);
  for (const auto &s : secoes_) {
    texto += '[';
    texto += s.nome;
    texto += "]\r\n";
    for (const auto &par : s.chaves) {
      texto += par.first;
      texto += '=';
      texto += par.second;
      texto += "\r\n";
    }
  }
  return texto;
}
