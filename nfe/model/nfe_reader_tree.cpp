// The NF-e reader's element tree: a single forward scan that checks nesting and keeps raw views.
#include "nfe/model/nfe_reader_tree.h"

#include <cstring>
#include <string>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"

namespace {

constexpr size_t npos = std::string_view::npos;

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A name starts with a letter, "_", ":" or a byte of a multi-byte character.
bool InicioDeNome(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Stopping at "<" as well keeps an unfinished tag such as "<a<b>" from swallowing the next one
// into its name.
bool FimDeNome(char c) { return Branco(c) || c == '/' || c == '>' || c == '=' || c == '<'; }

// Positions are byte offsets counted from 1 and include a byte order mark. Since this never
// returns, the callers go on without an else, and the checks before an index into the text rely on
// that.
[[noreturn]] void Falha(const std::string &motivo, size_t pos) {
  throw EVUDiDFeException("XML inválido: " + motivo + " (posição " + std::to_string(pos + 1) + ")");
}

}  // namespace

// Eight bytes at a time; OR-ing 0x20 folds ASCII case (and merges a few punctuation
// marks, which the exact comparison after the hash tells apart).
uint32_t TNFeRArvore::Hash(std::string_view nome) {
  constexpr uint64_t dobra = 0x2020202020202020ull;
  // The length seeds the hash, so the zero bytes that pad a short tail do not make names of
  // different length alike.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ nome.size();
  size_t i = 0;
  for (; i + 8 <= nome.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, nome.data() + i, 8);
    h = (h ^ (x | dobra)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
  }
  if (const size_t resto = nome.size() - i; resto > 0) {
    uint64_t x = 0;
    std::memcpy(&x, nome.data() + i, resto);
    // The mask is cut to the bytes really present: with resto = 3 it is shifted right by 40 bits
    // and leaves 0x202020, so "IDE" and "ide" give the same x on a little-endian load while the
    // padding stays zero.
    h = (h ^ (x | (dobra >> (8 * (8 - resto))))) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

TNFeRArvore::TNFeRArvore(std::string_view t) {
  size_t pos = 0;
  if (t.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  // Only a first guess to spare reallocations: 4800 bytes reserve 104 nodes, and the vector still
  // grows past that.
  nos_.reserve(t.size() / 48 + 4);
  // Indices rather than pointers, because push_back on nos_ may move the nodes.
  std::vector<int> abertos;
  bool raizFechada = false;

  while (pos < t.size()) {
    const size_t lt = t.find('<', pos);
    // Outside the root only blanks may stand between markup.
    if (abertos.empty()) {
      // With no further "<" the check runs to the end of the text, which catches stray characters
      // after the root.
      for (size_t i = pos; i < (lt == npos ? t.size() : lt); ++i)
        if (!Branco(t[i])) Falha("texto fora do elemento raiz", i);
    }
    if (lt == npos) break;
    pos = lt;
    const std::string_view resto = t.substr(pos);

    if (resto.starts_with("<?")) {
      // The search starts past the opening mark, so the "?" of "<?>" cannot serve as its own end;
      // the comment case below skips four characters for the same reason.
      const size_t fim = t.find("?>", pos + 2);
      if (fim == npos) Falha("instrução de processamento não terminada", pos);
      pos = fim + 2;
      continue;
    }
    if (resto.starts_with("<!--")) {
      const size_t fim = t.find("-->", pos + 4);
      if (fim == npos) Falha("comentário não terminado", pos);
      pos = fim + 3;
      continue;
    }
    if (resto.starts_with("<![CDATA[")) {
      if (abertos.empty()) Falha("seção CDATA fora do elemento raiz", pos);
      // Skipped whole, so a "<" inside the section does not start a tag. The section stays,
      // markers included, in the Conteudo of the elements around it.
      const size_t fim = t.find("]]>", pos + 9);
      if (fim == npos) Falha("seção CDATA não terminada", pos);
      pos = fim + 3;
      continue;
    }
    // Must come after the comment and CDATA cases, which also begin with "<!".
    if (resto.starts_with("<!")) {
      // A document type declaration could define entities or point outside: refused.
      Falha("declaração de tipo de documento (DTD) não é aceita", pos);
    }

    if (resto.starts_with("</")) {
      size_t i = pos + 2;
      while (i < t.size() && !FimDeNome(t[i])) ++i;
      const std::string_view nome = t.substr(pos + 2, i - pos - 2);
      while (i < t.size() && Branco(t[i])) ++i;
      if (i >= t.size()) Falha("documento truncado na tag </" + std::string(nome) + ">", pos);
      if (t[i] != '>') Falha("tag de fechamento malformada", pos);
      if (abertos.empty()) Falha("tag </" + std::string(nome) + "> sem abertura", pos);
      // Just the innermost open element may close, and the name must match with its case; that is
      // what rejects crossed tags.
      TNFeRNo &no = nos_[static_cast<size_t>(abertos.back())];
      if (nome != no.Nome)
        Falha("tag </" + std::string(nome) + "> fecha o elemento <" + std::string(no.Nome) + ">", pos);
      // The content starts where the start tag view ends. In "<a>xy</a>" Abertura is at 0 with
      // size 3, so inicio is 3, pos is 5 and Conteudo is "xy".
      const size_t inicio = static_cast<size_t>(no.Abertura.data() - t.data()) + no.Abertura.size();
      no.Conteudo = t.substr(inicio, pos - inicio);
      // Nodes appended since the start tag are its descendants, so the present count is one past
      // the last of them.
      no.Fim = static_cast<int32_t>(nos_.size());
      // The bits move up one level at each close, so an element's filter is complete once its own
      // end tag has been read.
      const uint64_t filtro = no.Filtro;
      abertos.pop_back();
      if (abertos.empty()) raizFechada = true;
      else nos_[static_cast<size_t>(abertos.back())].Filtro |= filtro;
      pos = i + 1;
      continue;
    }

    // Start tag.
    if (raizFechada) Falha("mais de um elemento raiz", pos);
    size_t i = pos + 1;
    if (i >= t.size() || !InicioDeNome(t[i])) Falha("caractere '<' fora de uma tag", pos);
    while (i < t.size() && !FimDeNome(t[i])) ++i;
    const std::string_view nome = t.substr(pos + 1, i - pos - 1);
    bool vazio = false;
    for (;;) {
      // Remembers where the previous name or value ended. If no blank was skipped, a further
      // attribute is refused, as in a="1"b="2".
      const size_t antes = i;
      while (i < t.size() && Branco(t[i])) ++i;
      if (i >= t.size()) Falha("documento truncado na tag <" + std::string(nome) + ">", pos);
      if (t[i] == '>') break;
      if (t[i] == '/') {
        if (i + 1 >= t.size()) Falha("documento truncado na tag <" + std::string(nome) + ">", pos);
        if (t[i + 1] != '>') Falha("tag <" + std::string(nome) + "> malformada", i);
        vazio = true;
        // Leaves i on the ">" as the other exit does, so Abertura ends with it in both cases.
        ++i;
        break;
      }
      if (i == antes || !InicioDeNome(t[i])) Falha("atributo malformado na tag <" + std::string(nome) + ">", i);
      while (i < t.size() && !FimDeNome(t[i])) ++i;
      while (i < t.size() && Branco(t[i])) ++i;
      if (i >= t.size()) Falha("documento truncado na tag <" + std::string(nome) + ">", pos);
      if (t[i] != '=') Falha("atributo sem valor na tag <" + std::string(nome) + ">", i);
      ++i;
      while (i < t.size() && Branco(t[i])) ++i;
      if (i >= t.size()) Falha("documento truncado na tag <" + std::string(nome) + ">", pos);
      const char aspas = t[i];
      if (aspas != '"' && aspas != '\'') Falha("valor de atributo sem aspas na tag <" + std::string(nome) + ">", i);
      // Looks for the same quote that opened the value, so the other kind may occur inside it.
      const size_t fecha = t.find(aspas, i + 1);
      if (fecha == npos) Falha("documento truncado na tag <" + std::string(nome) + ">", pos);
      if (t.substr(i + 1, fecha - i - 1).find('<') != npos)
        Falha("caractere '<' em valor de atributo na tag <" + std::string(nome) + ">", i);
      i = fecha + 1;
    }
    TNFeRNo no;
    no.Nome = nome;
    no.Abertura = t.substr(pos, i + 1 - pos);
    no.HashNome = Hash(nome);
    no.Filtro = Bit(no.HashNome);
    // Final for an empty element, whose range holds itself alone; an element with an end tag gets
    // its value replaced there.
    no.Fim = static_cast<int32_t>(nos_.size()) + 1;
    nos_.push_back(no);
    if (!vazio) abertos.push_back(static_cast<int>(nos_.size()) - 1);
    else if (abertos.empty()) raizFechada = true;
    else nos_[static_cast<size_t>(abertos.back())].Filtro |= no.Filtro;
    pos = i + 1;
  }

  if (!abertos.empty())
    Falha("documento truncado: elemento <" + std::string(nos_[static_cast<size_t>(abertos.back())].Nome) +
              "> não fechado",
          t.size() ? t.size() - 1 : 0);
  // Reached by a text that is empty or holds just blanks, comments or processing instructions.
  if (nos_.empty()) Falha("nenhum elemento encontrado", 0);
  Indexar();
}

// The table size is a power of two at least twice the node count (100 nodes give 256), so masking
// replaces the modulo and free slots remain to end every probe. Visiting nodes in ascending order
// keeps each chain in document order, which the searches depend on.
void TNFeRArvore::Indexar() {
  size_t tamanho = 64;
  while (tamanho < nos_.size() * 2) tamanho *= 2;
  // Distinct names are few; the table is sized for the worst case anyway.
  cabeca_.assign(tamanho, -1);
  // Tail of the chain in each slot, needed only while building, so that appending does not walk
  // the chain.
  std::vector<int32_t> ultimo(tamanho, -1);
  proximo_.assign(nos_.size(), -1);
  for (size_t i = 0; i < nos_.size(); ++i) {
    const uint32_t h = nos_[i].HashNome;
    size_t k = h & (tamanho - 1);
    while (cabeca_[k] >= 0 && nos_[static_cast<size_t>(cabeca_[k])].HashNome != h) k = (k + 1) & (tamanho - 1);
    if (cabeca_[k] < 0) cabeca_[k] = static_cast<int32_t>(i);
    else proximo_[static_cast<size_t>(ultimo[k])] = static_cast<int32_t>(i);
    ultimo[k] = static_cast<int32_t>(i);
  }
}

// Follows the same linear probe as Indexar and stops at the first free slot. Equal hashes may
// still belong to different names or spellings, so callers compare the name itself.
int TNFeRArvore::Primeiro(uint32_t hash) const {
  const size_t tamanho = cabeca_.size();
  size_t k = hash & (tamanho - 1);
  while (cabeca_[k] >= 0) {
    if (nos_[static_cast<size_t>(cabeca_[k])].HashNome == hash) return cabeca_[k];
    k = (k + 1) & (tamanho - 1);
  }
  return -1;
}

int TNFeRArvore::Procurar(int pai, std::string_view nome, int item, bool semCaixa) const {
  if (pai < 0 || pai >= Count()) return -1;
  const uint32_t h = Hash(nome);
  // A clear bit proves the name is absent from the subtree; a set bit may come from another name,
  // as 64 bits are shared by all hashes.
  if (!(nos_[static_cast<size_t>(pai)].Filtro & Bit(h))) return -1;
  const int fim = nos_[static_cast<size_t>(pai)].Fim;
  if (pai == 0) {
    // The root's range is the whole vector, so the hash chain gives the same matches as the scan
    // below without visiting other names.
    for (int i = Primeiro(h); i >= 0; i = proximo_[static_cast<size_t>(i)]) {
      const TNFeRNo &no = nos_[static_cast<size_t>(i)];
      if (semCaixa ? !IguaisSemCaixaDFe(no.Nome, nome) : no.Nome != nome) continue;
      // Counts matches down: item = 3 passes over two and returns the third, while zero or a
      // negative item acts like 1.
      if (--item <= 0) return i;
    }
    return -1;
  }
  for (int i = pai; i < fim; ++i) {
    const TNFeRNo &no = nos_[static_cast<size_t>(i)];
    if (no.HashNome != h) continue;
    if (semCaixa ? !IguaisSemCaixaDFe(no.Nome, nome) : no.Nome != nome) continue;
    if (--item <= 0) return i;
  }
  return -1;
}

std::vector<int> TNFeRArvore::Todos(int pai, std::string_view nome) const {
  std::vector<int> r;
  if (pai < 0 || pai >= Count()) return r;
  const uint32_t h = Hash(nome);
  if (!(nos_[static_cast<size_t>(pai)].Filtro & Bit(h))) return r;
  const int fim = nos_[static_cast<size_t>(pai)].Fim;
  if (pai == 0) {
    for (int i = Primeiro(h); i >= 0; i = proximo_[static_cast<size_t>(i)])
      if (nos_[static_cast<size_t>(i)].Nome == nome) r.push_back(i);
    return r;
  }
  // Starts at pai itself, and an element nested in another of the same name is returned as well.
  for (int i = pai; i < fim; ++i) {
    const TNFeRNo &no = nos_[static_cast<size_t>(i)];
    if (no.HashNome == h && no.Nome == nome) r.push_back(i);
  }
  return r;
}
