// An amount of money written out in Portuguese words, as cheques carry it.
#pragma once

#include <string>

// "cento e vinte e três reais e quarenta e cinco centavos"; rounded to the cent; up to 999 billions.
std::string ValorPorExtenso(double valor);
