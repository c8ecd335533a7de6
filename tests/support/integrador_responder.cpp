// IntegradorResponder: polls the input folder every 20 ms; answers are written as ".tmp" and then renamed.
#include "support/integrador_responder.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

IntegradorResponder::IntegradorResponder(fs::path input, fs::path output, Responder responder, int AtrasoMs)
    : input_(std::move(input)), output_(std::move(output)), responder_(std::move(responder)),
      inicio_(std::chrono::steady_clock::now()), atraso_(AtrasoMs) {
  fs::create_directories(input_);
  fs::create_directories(output_);
  thread_ = std::thread([this] { Loop(); });
}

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

std::string IntegradorResponder::Resposta(int numeroSessao, const std::string &codigo, const std::string &corpo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Integrador><Identificador><Valor>" + std::to_string(numeroSessao) +
         "</Valor></Identificador><IntegradorResposta><Codigo>" + codigo + "</Codigo><Valor>resposta</Valor>"
         "</IntegradorResposta>" + corpo + "</Integrador>";
}

void IntegradorResponder::Loop() {
  static const std::regex numero("<Identificador><Valor>([0-9]+)</Valor>");
  while (!stop_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (std::chrono::steady_clock::now() - inicio_ < std::chrono::milliseconds(atraso_)) continue;
    std::vector<fs::path> arquivos;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(input_, ec))
      if (e.path().extension() == ".xml") arquivos.push_back(e.path());
    std::sort(arquivos.begin(), arquivos.end());
    for (const auto &a : arquivos) {
      std::ifstream in(a, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      in.close();
      fs::remove(a, ec);
      std::string comando = s.str();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        comandos_.push_back(comando);
        arquivos_.push_back(a.filename().string());
      }
      std::smatch m;
      int n = std::regex_search(comando, m, numero) ? std::stoi(m[1]) : -1;
      std::string resposta = responder_(comando, n);
      if (resposta.empty()) continue;
      fs::path tmp = output_ / ("resposta-" + std::to_string(n) + ".tmp");
      {
        std::ofstream out(tmp, std::ios::binary);
        out << resposta;
      }
      fs::rename(tmp, output_ / ("resposta-" + std::to_string(n) + ".xml"), ec);
    }
  }
}
