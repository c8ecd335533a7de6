// IntegradorResponder: polls the input folder every 20 ms; answers are written as ".tmp" and then renamed.
#include "support/integrador_responder.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Both folders exist before the thread starts, so a caller can drop a command or look for an
// answer as soon as the constructor returns.
IntegradorResponder::IntegradorResponder(fs::path input, fs::path output, Responder responder, int AtrasoMs)
    : input_(std::move(input)), output_(std::move(output)), responder_(std::move(responder)),
      inicio_(std::chrono::steady_clock::now()), atraso_(AtrasoMs) {
  fs::create_directories(input_);
  fs::create_directories(output_);
  thread_ = std::thread([this] { Loop(); });
}

// Joins the thread while the members it uses are still alive; a command being answered is finished
// first.
IntegradorResponder::~IntegradorResponder() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> IntegradorResponder::Comandos() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return comandos_;
}

std::vector<std::string> IntegradorResponder::Arquivos() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return arquivos_;
}

// The arguments go in unescaped, which is what lets `corpo` carry XML elements of its own.
std::string IntegradorResponder::Resposta(int numeroSessao, const std::string &codigo, const std::string &corpo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Integrador><Identificador><Valor>" + std::to_string(numeroSessao) +
         "</Valor></Identificador><IntegradorResposta><Codigo>" + codigo + "</Codigo><Valor>resposta</Valor>"
         "</IntegradorResposta>" + corpo + "</Integrador>";
}

namespace {
// The session number of "<Identificador><Valor>n</Valor>", -1 without one. A plain search: std::regex
// recurses per character and overflows a thread's stack on a whole document.
int NumeroDaSessao(const std::string &comando) {
  const std::string marca = "<Identificador><Valor>";
  const size_t i = comando.find(marca);
  if (i == std::string::npos) return -1;
  const size_t inicio = i + marca.size();
  size_t fim = inicio;
  while (fim < comando.size() && fim - inicio < 9 && comando[fim] >= '0' && comando[fim] <= '9') ++fim;
  // The scan takes nine digits at the most, so stoi cannot overflow an int. With ten digits it
  // stops before the tenth, the closing tag is not found there, and the result is -1.
  if (fim == inicio || comando.compare(fim, 8, "</Valor>") != 0) return -1;
  return std::stoi(comando.substr(inicio, fim - inicio));
}
}  // namespace

void IntegradorResponder::Loop() {
  while (!stop_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The delay counts from construction, not from each file's arrival; after it has passed, files
    // are taken at the next round.
    if (std::chrono::steady_clock::now() - inicio_ < std::chrono::milliseconds(atraso_)) continue;
    std::vector<fs::path> arquivos;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(input_, ec))
      if (e.path().extension() == ".xml") arquivos.push_back(e.path());
    // A directory is listed in no set order; sorting by path makes the order of Comandos() and
    // Arquivos() within a round predictable.
    std::sort(arquivos.begin(), arquivos.end());
    for (const auto &a : arquivos) {
      std::ifstream in(a, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      in.close();
      // Removed as soon as it is read, so the next round does not answer the same command again.
      fs::remove(a, ec);
      std::string comando = s.str();
      {
        // The lock covers only the two lists, which grow together so that their indexes match. The
        // responder runs outside it and may therefore call Comandos() itself.
        std::lock_guard<std::mutex> lock(mutex_);
        comandos_.push_back(comando);
        arquivos_.push_back(a.filename().string());
      }
      const int n = NumeroDaSessao(comando);
      std::string resposta = responder_(comando, n);
      // No answer is written, but the command has already been recorded.
      if (resposta.empty()) continue;
      fs::path tmp = output_ / ("resposta-" + std::to_string(n) + ".tmp");
      {
        std::ofstream out(tmp, std::ios::binary);
        out << resposta;
      }
      // The stream was closed by the block above, so the ".xml" name appears only on a written
      // file. A later answer to the same number replaces the earlier one.
      fs::rename(tmp, output_ / ("resposta-" + std::to_string(n) + ".xml"), ec);
    }
  }
}
