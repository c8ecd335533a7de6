// The Brazilian masks the printed documents use: CNPJ, CPF, CEP, telephone and state registration.
#pragma once

#include <string>

// Only the digits count: 14 digits in the CNPJ mask, anything else in the CPF mask; empty stays empty.
std::string FormatarCNPJouCPF(const std::string &documento);
std::string FormatarCNPJ(const std::string &cnpj);
std::string FormatarCPF(const std::string &cpf);
// 99999-999; 0 gives an empty text.
std::string FormatarCEP(int cep);
// (99)9999-9999 or (99)99999-9999 by the count of digits; other lengths as they stand.
std::string FormatarFone(const std::string &fone);
// The registration in the mask of its state; "ISENTO", a state without a known mask or a
// number of the wrong length stays as given.
std::string FormatarIE(const std::string &ie, const std::string &uf);
