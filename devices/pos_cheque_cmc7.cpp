// The CMC7 line parser: three groups of 8, 10 and 12 digits with their modulo-10 check digits.
#include "devices/pos_cheque_cmc7.h"

char DigitoModulo10CMC7(const std::string &digitos) {
  int soma = 0;
  int peso = 2;
  for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
    int p = (*it - '0') * peso;
    soma += p / 10 + p % 10;
    peso = peso == 2 ? 1 : 2;
  }
  return static_cast<char>('0' + (10 - soma % 10) % 10);
}

int TVUDiCMC7::CodBanco() const { return Lido ? std::stoi(Banco) : 0; }

TVUDiCMC7 LerLinhaCMC7(const std::string &linha) {
  TVUDiCMC7 r;
  std::string d;
  for (char c : linha)
    if (c >= '0' && c <= '9') d.push_back(c);
  if (d.size() != 30) return r;
  r.Lido = true;
  r.Banco = d.substr(0, 3);
  r.Agencia = d.substr(3, 4);
  r.DV2 = d[7];
  r.Compensacao = d.substr(8, 3);
  r.Numero = d.substr(11, 6);
  r.Tipificacao = d.substr(17, 1);
  r.DV1 = d[18];
  r.Conta = d.substr(19, 10);
  r.DV3 = d[29];
  // DV1 checks bank and agency, DV2 the second group, DV3 the account.
  r.Valido = r.DV1 == DigitoModulo10CMC7(r.Banco + r.Agencia) &&
             r.DV2 == DigitoModulo10CMC7(r.Compensacao + r.Numero + r.Tipificacao) &&
             r.DV3 == DigitoModulo10CMC7(r.Conta);
  return r;
}
