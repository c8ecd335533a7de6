// The exceptions of the fiscal-document stack.
#pragma once

#include "platform/exception.h"

class EVUDiDFeException : public Exception { public: using Exception::Exception; };
class EVUDiDFeExceptionNoPrivateKey : public EVUDiDFeException { public: using EVUDiDFeException::EVUDiDFeException; };
class EVUDiDFeExceptionTimeOut : public EVUDiDFeException { public: using EVUDiDFeException::EVUDiDFeException; };
