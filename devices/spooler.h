// The system's print spooler (CUPS): installed printers, the default one, and raw jobs.
#pragma once

#include <string>
#include <vector>

#include "platform/exception.h"

class ESpoolerError : public Exception {
 public:
  using Exception::Exception;
};

// The installed printer names, in the spooler's order; empty when no spooler answers.
std::vector<std::string> SpoolerPrinters();
// The index of the default printer in that list, -1 when none is set.
int SpoolerDefaultPrinterIndex(const std::vector<std::string> &printers);
// Sends the bytes as one job of raw data; a job the spooler refuses or fails raises ESpoolerError.
void SpoolerPrintRaw(const std::string &printer, const std::string &documentName, const std::string &bytes);
