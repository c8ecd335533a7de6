// The fiscal-document exception keeps its message and its family.
#include "dfe/dfe_exception.h"

#include <gtest/gtest.h>

// Each exception is thrown as its own type and caught by reference to a base; the timeout, built
// without arguments, supplies its own text.
TEST(EVUDiDFeException, CarriesTheMessageAndDerivesFromTheBase) {
  try {
    throw EVUDiDFeExceptionNoPrivateKey("Certificado sem chave privada");
  } catch (const EVUDiDFeException &e) {
    EXPECT_EQ(e.Message(), "Certificado sem chave privada");
  }
  try {
    throw EVUDiDFeExceptionTimeOut();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), "Connection Time Out");
  }
}
