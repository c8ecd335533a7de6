// The IBGE municipality table over its cache file.
#include "platform/municipalities.h"

#include <fstream>
#include <system_error>

#include "platform/exception.h"
#include "platform/program_files.h"

namespace {

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::string NormalizarNomeMunicipio(const std::string &nome) {
  // One letter for each code point from U+00C0 to U+00FF, which UTF-8 writes as C3 followed by 80
  // to BF. "ã" is C3 A3, so index 0x23 gives "A", and "São Paulo" becomes "SAO PAULO".
  static const char kBase[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYbBAAAAAAACEEEEIIIIONOOOOO/OUUUUYBY";
  const std::string t = Trim(nome);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    auto c = static_cast<unsigned char>(t[i]);
    if (c == 0xC3 && i + 1 < t.size()) {
      auto n = static_cast<unsigned char>(t[i + 1]);
      if (n >= 0x80 && n <= 0xBF) {
        out += kBase[n - 0x80];
        ++i;
        continue;
      }
    }
    // Only ASCII letters are raised; other bytes, including UTF-8 sequences not led by C3, pass
    // unchanged.
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
  }
  return out;
}

void MunicipalityTable::SetFolder(const std::filesystem::path &folder) { folder_ = folder; }

std::filesystem::path MunicipalityTable::CacheFile() const {
  return folder_.empty() ? ReferenceFile(fileName_) : folder_ / fileName_;
}

void MunicipalityTable::Carregar() {
  const auto file = CacheFile();
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(file, ec);
  if (ec) throw Exception("Arquivo de municípios não encontrado: " + file.string());
  // Each search comes through here, so a changed folder, file name or file time causes a new read,
  // and otherwise the rows in memory serve.
  if (file == loadedFrom_ && stamp == loadedStamp_) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Exception("Não foi possível ler o arquivo de municípios: " + file.string());
  std::vector<Municipio> rows;
  for (std::string line; std::getline(in, line);) {
    // The name is all that follows the second semicolon, further semicolons included. A line with
    // fewer than two is skipped.
    const size_t a = line.find(';'), b = a == std::string::npos ? a : line.find(';', a + 1);
    if (b == std::string::npos) continue;
    try {
      rows.push_back({std::stoi(line.substr(0, a)), Trim(line.substr(a + 1, b - a - 1)), Trim(line.substr(b + 1))});
    } catch (const std::exception &) {
      // a header or damaged line is skipped
    }
  }
  // The rows, path and time are replaced together only after the read, so an exception above
  // leaves the former table whole.
  rows_ = std::move(rows);
  loadedFrom_ = file;
  loadedStamp_ = stamp;
}

std::vector<Municipio> MunicipalityTable::BuscarPorCodigo(int codigo) {
  Carregar();
  std::vector<Municipio> found;
  for (const auto &row : rows_)
    if (row.Codigo == codigo) found.push_back(row);
  return found;
}

std::vector<Municipio> MunicipalityTable::BuscarPorNome(const std::string &nome, const std::string &uf) {
  Carregar();
  // The sought name is folded once, the row names on each search, after the cheaper UF test.
  const std::string alvo = NormalizarNomeMunicipio(nome);
  std::vector<Municipio> found;
  for (const auto &row : rows_)
    if (row.UF == uf && NormalizarNomeMunicipio(row.Nome) == alvo) found.push_back(row);
  return found;
}
