// The IBGE municipality table, read from its cache file ("codigo;UF;nome" per line).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Municipio {
  int Codigo = 0;
  std::string UF;
  std::string Nome;
};

class MunicipalityTable {
 public:
  // Folder of the cache file; empty means the program's folder (ProgramDir()), where the build installs the table.
  void SetFolder(const std::filesystem::path &folder);
  void SetFileName(const std::string &fileName) { fileName_ = fileName; }
  const std::string &FileName() const { return fileName_; }
  std::filesystem::path CacheFile() const;

  // Matches in file order. A missing or unreadable cache file raises Exception.
  std::vector<Municipio> BuscarPorCodigo(int codigo);
  // The name compares without regard to letter case, accents and surrounding blanks;
  // the UF exactly.
  std::vector<Municipio> BuscarPorNome(const std::string &nome, const std::string &uf);

 private:
  void Carregar();
  std::filesystem::path folder_;
  std::string fileName_ = "VUDiIBGE.txt";
  std::filesystem::path loadedFrom_;
  std::filesystem::file_time_type loadedStamp_{};
  std::vector<Municipio> rows_;
};

// The name folded for comparison: upper case, Latin-1 accents removed, blanks trimmed.
std::string NormalizarNomeMunicipio(const std::string &nome);
