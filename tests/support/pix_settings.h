// The PIX settings the tests give a till: the GerenciaNet provider at a PSP stand-in, the receiver set.
#pragma once

#include <string>

#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "support/test_certificates.h"

namespace testsupport {

// Written into the till's PIX settings file beside the program; `url` is the stand-in's address.
inline void ConfigurarPixNoStandIn(const std::string &url) {
  IniFile ini(ChangeProgramExt(".ini"));
  ini.WriteString("Recebedor", "Nome", "Loja Demonstração");
  ini.WriteString("Recebedor", "CEP", "01001-000");
  ini.WriteString("Recebedor", "Cidade", "São Paulo");
  ini.WriteString("Recebedor", "UF", "SP");
  ini.WriteInteger("PIX", "PSP", 7);
  ini.WriteString("PIX", "CABundle", Certs().CaPem.string());
  ini.WriteString("GerenciaNet", "ChavePIX", "fulano@example.com");
  ini.WriteString("GerenciaNet", "ClientID", "cliente-teste");
  ini.WriteString("GerenciaNet", "ClientSecret", "segredo-teste");
  ini.WriteString("GerenciaNet", "ArqPFX", "");
  ini.WriteString("GerenciaNet", "HostHomologacao", url);
}

}  // namespace testsupport
