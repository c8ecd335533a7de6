// The SEFAZ stand-in as a program of its own, for trying the till by hand: writes the services table and an
// NFC-e settings file (test certificate, SP homologation) into the given program folder and serves until stopped.
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/sefaz_server.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s <pasta do programa> [atraso das respostas em ms]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path pasta = argv[1];
  SefazServer servidor(testsupport::SchemasDir());
  // A slow authority, for watching the till while it waits.
  if (argc > 2) servidor.Script().DelayMs = std::atoi(argv[2]);
  {
    std::ofstream f(pasta / "VUDiNFeServicos.ini", std::ios::binary | std::ios::trunc);
    for (const std::string &l : servidor.Tabela()) f << l << "\r\n";
  }
  {
    std::ofstream f(pasta / "pdvNFCE.ini", std::ios::binary | std::ios::trunc);
    f << "[Certificado]\r\nSSLLib=1\r\nCryptLib=1\r\nHttpLib=3\r\nXmlSignLib=1\r\nCaminho=" << Certs().CurrentPfx.string()
      << "\r\nSenha=" << Certs().Senha << "\r\n[Geral]\r\nModeloDF=1\r\nVersaoDF=3\r\nIdToken=000001\r\n"
      << "Token=0123456789ABCDEF0123456789ABCDEF\r\nOffline=0\r\nPathSalvar=" << (pasta / "Docs").string()
      << "\r\nPathSchemas=" << testsupport::SchemasDir().string() << "/\r\n[WebService]\r\nUF=SP\r\nAmbiente=1\r\n"
      << "CABundle=" << Certs().CaPem.string() << "\r\n[Emitente]\r\nCNPJ=12345678000195\r\nIE=111111111119\r\n"
      << "RazaoSocial=LOJA DEMONSTRACAO LTDA\r\nFantasia=LOJA DEMO\r\nCEP=01001000\r\nLogradouro=RUA DAS FLORES\r\n"
      << "Numero=100\r\nBairro=CENTRO\r\nCodCidade=3550308\r\nCidade=SAO PAULO\r\nUF=SP\r\n";
  }
  std::printf("SEFAZ stand-in em %s\n", servidor.Url().c_str());
  std::fflush(stdout);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto aut = servidor.Autorizados();
    static size_t vistos = 0;
    if (aut.size() != vistos) {
      for (const auto &[chave, prot] : aut) std::printf("autorizada %s protocolo %s\n", chave.c_str(), prot.c_str());
      std::fflush(stdout);
      vistos = aut.size();
    }
  }
}
