// The exception of the whole fiscal-document stack and its descendants.
#pragma once

#include "platform/exception.h"

class EVUDiDFeException : public Exception { public: using Exception::Exception; };
class EVUDiDFeExceptionNoPrivateKey : public EVUDiDFeException { public: using EVUDiDFeException::EVUDiDFeException; };
class EVUDiDFeExceptionTimeOut : public EVUDiDFeException { public: using EVUDiDFeException::EVUDiDFeException; };
