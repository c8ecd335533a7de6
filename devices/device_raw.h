// TVUDiDeviceRaw: the spooler driver, one raw job per write to an installed printer.
#pragma once

#include <string>
#include <vector>

#include "devices/device_class.h"

class TVUDiDeviceRaw : public TVUDiDeviceClass {
 public:
  explicit TVUDiDeviceRaw(TVUDiDevice *owner) : TVUDiDeviceClass(owner) {}
  std::string ClassName() const override { return "TVUDiDeviceRaw"; }

  void Conectar(const std::string &porta, int timeOutMilissegundos) override;
  void EnviaString(const std::string &bytes) override;

  void AcharPortasRAW(std::vector<std::string> &lista);
  int GetLabelPrinterIndex(const std::string &nome);
  int GetPrinterIndex();
  // The position of a name in a printer list, without regard to case, or of a network entry
  // "\\server\name" with that name; -1 when neither is there.
  static int IndexInPrinterList(const std::vector<std::string> &impressoras, const std::string &nome);

 private:
  int PrinterIndexIn(const std::vector<std::string> &impressoras);
};
