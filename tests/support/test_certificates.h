// Test certificates made once per test run: a CA, TLS servers, ICP-Brasil-shaped clients and their PFX files.
#pragma once

#include <filesystem>
#include <string>

struct TestCerts {
  std::filesystem::path Dir;
  std::filesystem::path CaPem;         // the trusted authority
  std::filesystem::path ServerPem, ServerKey;        // 127.0.0.1 and localhost, signed by the CA
  std::filesystem::path RogueServerPem, RogueServerKey;  // 127.0.0.1, signed by another authority
  std::filesystem::path WrongHostPem, WrongHostKey;  // signed by the CA for another host name
  // A chain as the SEFAZ servers have: root, SSL intermediate, server (127.0.0.1 and localhost).
  std::filesystem::path ChainRootPem, ChainIntermediatePem;
  std::filesystem::path ChainedServerPem, ChainedServerKey;  // the server certificate alone
  std::filesystem::path ChainedServerFullPem;  // the server certificate followed by the intermediate
  std::filesystem::path ClientPem;     // CN "EMPRESA TESTE:12345678000195"
  std::filesystem::path LegacyPfx;     // RC2-40, as older tools wrote them
  std::filesystem::path CurrentPfx;    // AES-256
  std::filesystem::path SanCnpjPfx;    // CNPJ only in the ICP-Brasil other-name 2.16.76.1.3.3
  std::filesystem::path SanCpfPfx;     // CPF only in the other-name 2.16.76.1.3.1
  std::filesystem::path ExpiredPfx;    // ended yesterday
  std::string Senha = "senha123";
  std::string ClientSerialHex;         // as `openssl x509 -serial` prints it
};

const TestCerts &Certs();
std::string ReadBytes(const std::filesystem::path &file);
// Runs a command through the shell; returns its exit status.
int Run(const std::string &command);
