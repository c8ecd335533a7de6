// TVUDiUSBIDDataBase: the known USB devices (vendor, model, kind, printer protocol), built in or from VUDiUSBID.ini.
#pragma once

#include <map>
#include <string>

enum class TVUDiUSBHardwareType { htUnknown, htPOSPrinter, htLabelPrinter, htFiscal };

// The built-in copy of the database, as INI text.
const std::string &VUDiUSBIDBuiltIn();
// Raises "%S inválido [%s]" unless the identifier is hexadecimal (the empty text passes).
void ValidarIdentificadorUSB(const std::string &nomeCampo, const std::string &valor);

class TVUDiUSBIDDataBase {
 public:
  // The file defaults to "VUDiUSBID.ini" in the program's folder.
  explicit TVUDiUSBIDDataBase(const std::string &fileName = {}, const std::string &resourceName = "VUDiUSBID");

  const std::string &FileName() const { return FFileName; }
  void SetFileName(const std::string &value);
  const std::string &ResourceName() const { return FResourceName; }
  bool Loaded() const { return FLoaded; }

  void Load();
  bool FindDeviceByID(const std::string &vendorID, const std::string &productID, TVUDiUSBHardwareType &kind,
                      int &protocol, std::string &model, std::string &vendorName);

 private:
  std::string Value(const std::string &section, const std::string &key) const;

  std::map<std::string, std::map<std::string, std::string>> FIni;  // lower-case section -> lower-case key -> value
  std::string FFileName;
  std::string FResourceName;
  bool FLoaded = false;
};
