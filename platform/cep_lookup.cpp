// The CEP look-up on the ViaCEP web service ("<base>/<cep>/json/").
#include "platform/cep_lookup.h"

#include <nlohmann/json.hpp>

#include "platform/exception.h"
#include "platform/http_client.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"

namespace {

// Asks a web service for the addresses of a postal code. ConsultarCEP checks the code, makes the
// request and maps HTTP failures to exceptions; LerRespostaCEP then turns the body into a list,
// field by field through Texto, which gives an empty string for a missing or non-text field.
std::string Texto(const nlohmann::json &o, const char *nome) {
  auto it = o.find(nome);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

TEnderecoCEP Endereco(const nlohmann::json &o) {
  TEnderecoCEP e;
  // TipoLogradouro has no source here and stays empty.
  e.CEP = Texto(o, "cep");
  e.Logradouro = Texto(o, "logradouro");
  e.Complemento = Texto(o, "complemento");
  e.Bairro = Texto(o, "bairro");
  e.Municipio = Texto(o, "localidade");
  e.UF = Texto(o, "uf");
  e.IBGE = Texto(o, "ibge");
  return e;
}

}  // namespace

std::string EnderecoServicoCEP() {
  return IniFile(ChangeProgramExt(".ini")).ReadString("CEP", "URL", "https://viacep.com.br/ws");
}

std::vector<TEnderecoCEP> LerRespostaCEP(std::string_view json) {
  // The false argument turns parse exceptions off; bad text gives a discarded value instead.
  nlohmann::json r = nlohmann::json::parse(json, nullptr, false);
  if (r.is_discarded()) throw Exception("Resposta inválida do serviço de CEP.");
  std::vector<TEnderecoCEP> enderecos;
  auto um = [&](const nlohmann::json &o) {
    if (!o.is_object()) return;
    auto erro = o.find("erro");
    // An "erro" of true or any string, such as "true", means no address; a boolean false does not.
    if (erro != o.end() && ((erro->is_boolean() && erro->get<bool>()) || erro->is_string())) return;
    enderecos.push_back(Endereco(o));
  };
  if (r.is_array())
    for (const auto &o : r) um(o);
  else
    um(r);
  return enderecos;
}

std::vector<TEnderecoCEP> ConsultarCEP(std::string_view cep, const std::string &baseUrl) {
  std::string digitos;
  for (char c : cep) {
    if (c >= '0' && c <= '9')
      digitos += c;
    else if (c != '-' && c != '.' && c != ' ')
      throw Exception("CEP inválido: " + std::string(cep));
  }
  // "01001-000" becomes "01001000" and passes; seven digits throw.
  if (digitos.size() != 8) throw Exception("CEP inválido: " + std::string(cep) + ". Informe os 8 dígitos.");
  // Trailing slashes go, so the joined path has no double slash.
  std::string base = baseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  THttpClient http;
  http.TimeOut = 15000;
  http.ConnectTimeOut = 10000;
  http.Protocol = "1.1";
  http.CABundle = IniFile(ChangeProgramExt(".ini")).ReadString("CEP", "CA");
  if (!http.HttpMethod("GET", base + "/" + digitos + "/json/"))
    throw Exception("Não foi possível consultar o CEP: " + http.SocketErrorText);
  if (http.ResultCode == 400) throw Exception("CEP inválido: " + std::string(cep));
  // 400 was handled above as a malformed code.
  if (http.ResultCode != 200)
    throw Exception("Erro na consulta do CEP: HTTP " + std::to_string(http.ResultCode) + " " + http.ResultString);
  return LerRespostaCEP(http.Response);
}
