// Postal-code (CEP) look-up over HTTPS: the addresses a CEP web service gives for a code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TEnderecoCEP {
  std::string CEP, TipoLogradouro, Logradouro, Complemento, Bairro, Municipio, UF, IBGE;
};

// The service's base address: "[CEP] URL" of the program's settings file, else the ViaCEP address.
std::string EnderecoServicoCEP();

// The addresses of `cep` (digits; a hyphen and blanks are dropped). An empty list when the service knows
// no such code; an Exception with a Portuguese message when the code is malformed or the service fails.
std::vector<TEnderecoCEP> ConsultarCEP(std::string_view cep, const std::string &baseUrl = EnderecoServicoCEP());

// The addresses of a ViaCEP JSON answer (one object, or a list of them; {"erro": true} for none).
std::vector<TEnderecoCEP> LerRespostaCEP(std::string_view json);
