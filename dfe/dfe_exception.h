// The exception of the whole fiscal-document stack and its two descendants.
#pragma once

#include <string>

#include "platform/exception.h"

class EVUDiDFeException : public Exception {
 public:
  explicit EVUDiDFeException(const std::string &message) : Exception(message) {}
};

class EVUDiDFeExceptionNoPrivateKey : public EVUDiDFeException {
 public:
  using EVUDiDFeException::EVUDiDFeException;
};

class EVUDiDFeExceptionTimeOut : public EVUDiDFeException {
 public:
  EVUDiDFeExceptionTimeOut() : EVUDiDFeException("Connection Time Out") {}
  using EVUDiDFeException::EVUDiDFeException;
};
