// A stand-in of the MF-e integrator program: takes finished ".xml" commands from the input folder and drops
// answers in the output folder.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IntegradorResponder {
 public:
  // `Responder` gets the command text and its exchange number and gives the answer (empty: none). Files are
  // left alone for `AtrasoMs` after the start, as an integrator slow to pick them up.
  using Responder = std::function<std::string(const std::string &comando, int numeroSessao)>;
  IntegradorResponder(std::filesystem::path input, std::filesystem::path output, Responder responder, int AtrasoMs = 0);
  ~IntegradorResponder();
  IntegradorResponder(const IntegradorResponder &) = delete;
  IntegradorResponder &operator=(const IntegradorResponder &) = delete;

  std::vector<std::string> Comandos() const;  // the texts taken, in order
  std::vector<std::string> Arquivos() const;  // their file names

  // The answer document of an exchange number with an IntegradorResposta and the given inner XML.
  static std::string Resposta(int numeroSessao, const std::string &codigo, const std::string &corpo);

 private:
  void Loop();

  std::filesystem::path input_, output_;
  Responder responder_;
  std::chrono::steady_clock::time_point inicio_;
  int atraso_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> comandos_, arquivos_;
  std::thread thread_;
};
