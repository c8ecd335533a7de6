// The failure of a database operation, carrying its Portuguese message.
#pragma once

#include "platform/exception.h"

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};
