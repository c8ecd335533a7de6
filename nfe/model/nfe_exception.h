// The exception of the NF-e component, its document list and the NF-e INI/TXT formats.
#pragma once

#include "dfe/dfe_exception.h"

class EVUDiNFeException : public EVUDiDFeException {
 public:
  using EVUDiDFeException::EVUDiDFeException;
};
