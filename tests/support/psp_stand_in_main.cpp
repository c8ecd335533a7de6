// The PSP stand-in as a program, for trying the till by hand: it serves the Central Bank API on loopback, writes the
// program's PIX settings to point at it (GerenciaNet in the test environment) and pays each new charge after a delay.
//   pdv_psp_stand_in <program>.ini [seconds before paying, default 15]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ini_file.h"
#include "support/psp_stand_in.h"
#include "support/test_certificates.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s <programa>.ini [segundos até pagar]\n", argv[0]);
    return 2;
  }
  const int espera = argc > 2 ? std::atoi(argv[2]) : 15;
  PspStandInOptions o;
  o.ApiPrefixes = {"/v2"};
  PspStandIn stand(o);
  IniFile ini{std::filesystem::path(argv[1])};
  ini.WriteInteger("PIX", "PSP", 7);
  ini.WriteInteger("PIX", "Ambiente", 0);
  ini.WriteString("PIX", "CABundle", Certs().CaPem.string());
  ini.WriteString("GerenciaNet", "ChavePIX", "fulano@example.com");
  ini.WriteString("GerenciaNet", "ClientID", "cliente-teste");
  ini.WriteString("GerenciaNet", "ClientSecret", "segredo-teste");
  ini.WriteString("GerenciaNet", "ArqPFX", "");
  ini.WriteString("GerenciaNet", "HostHomologacao", stand.Url());
  std::printf("PSP de teste em %s; pagamento %d s após cada cobrança\n", stand.Url().c_str(), espera);
  std::fflush(stdout);
  std::string ultima;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string tx = stand.UltimoTxId();
    if (tx.empty() || tx == ultima) continue;
    ultima = tx;
    std::this_thread::sleep_for(std::chrono::seconds(espera));
    std::printf("pago %s: %s\n", tx.c_str(), stand.Pagar(tx).c_str());
    std::fflush(stdout);
  }
}
