// The BR Code payload: EMV tag-length-value levels, the static and the dynamic PIX code, closed by CRC-16.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pix/pix_base.h"

// One element: two-digit ID, two-digit length, value.
class TVUDiTLV {
 public:
  uint8_t T = 0;
  const std::string &V() const { return fV; }
  void V(const std::string &value);
  uint8_t L() const { return static_cast<uint8_t>(fV.size()); }
  std::string AsString() const;
  void AsString(const std::string &text);
  void Clear() {
    T = 0;
    fV.clear();
  }

 private:
  std::string fV;
};

// One level of the payload: values by ID (0 to 99); an empty value means the ID is absent.
class TVUDiEMVList {
 public:
  virtual ~TVUDiEMVList() = default;
  std::string GetValueID(int id) const;
  void SetValueID(int id, const std::string &value);
  bool Has(int id) const { return id >= 0 && id < 100 && !fValues[static_cast<std::size_t>(id)].empty(); }
  bool Empty() const;
  virtual std::string AsString() const;
  virtual void AsString(const std::string &text);
  virtual void Clear();
  void Assign(const TVUDiEMVList &other) { fValues = other.fValues; }
  // Reads the level's elements from text (no clearing); the lengths count bytes, or characters when `caracteres`.
  void ReadTLVs(const std::string &text, bool caracteres = false);

 protected:
  std::array<std::string, 100> fValues;
};

class TVUDiBRCode : public TVUDiEMVList {
 public:
  TVUDiBRCode();
  std::string AsString() const override;  // builds (and so updates IDs 26, 27, 62, 80, 63)
  void AsString(const std::string &text) override;
  void Clear() override;
  virtual void AddDefaultValues();
  void Assign(const TVUDiBRCode &other);

  bool IgnoreErrors = false;

  int PayloadFormatIndicator() const;
  void PayloadFormatIndicator(int v);
  int PointOfInformationMethod() const;
  void PointOfInformationMethod(int v);
  std::string MerchantAccountInformationCards() const { return GetValueID(14); }
  void MerchantAccountInformationCards(const std::string &v);
  int MerchantCategoryCode() const;
  void MerchantCategoryCode(int v);
  int TransactionCurrency() const;
  void TransactionCurrency(int v);
  Currency TransactionAmount() const;
  void TransactionAmount(Currency v);
  std::string CountryCode() const { return GetValueID(58); }
  void CountryCode(const std::string &v);
  std::string MerchantName() const { return GetValueID(59); }
  void MerchantName(const std::string &v);
  std::string MerchantCity() const { return GetValueID(60); }
  void MerchantCity(const std::string &v);
  std::string PostalCode() const { return GetValueID(61); }
  void PostalCode(const std::string &v);
  std::string TxId() const { return fAdditionalDataField.GetValueID(5); }
  void TxId(const std::string &v);
  std::string CRC16() const { return GetValueID(63); }
  void CRC16(const std::string &v);

  TVUDiEMVList &MerchantAccountInformation() { return fMerchantAccountInformation; }
  TVUDiEMVList &MerchantAccountOtherInformation() { return fMerchantAccountOtherInformation; }
  TVUDiEMVList &AdditionalDataField() { return fAdditionalDataField; }
  TVUDiEMVList &UnreservedTemplates() { return fUnreservedTemplates; }

 protected:
  virtual void CheckTxId(const std::string &) const {}
  virtual void CheckRequired() const {}
  void RaiseError(const std::string &message) const;
  // The number a numeric field holds; one beyond int is absent (0) and an error unless errors are ignored.
  int Numero(const std::string &valor, const char *campo) const;
  std::string Build();  // the payload with its CRC
  // Reads the payload with its lengths counted in bytes or in characters; true when it ends on a CRC that checks.
  bool Ler(const std::string &text, bool caracteres);

  mutable TVUDiEMVList fMerchantAccountInformation, fMerchantAccountOtherInformation, fAdditionalDataField, fUnreservedTemplates;
};

class TVUDiPIXQRCodeEstatico : public TVUDiBRCode {
 public:
  TVUDiPIXQRCodeEstatico() { Clear(); }
  std::string PixKey() const { return fMerchantAccountInformation.GetValueID(1); }
  void PixKey(const std::string &v);
  TVUDiPIXTipoChave PixKeyType() const { return IdentificarTipoChave(PixKey()); }
  std::string AdditionalInfo() const { return fMerchantAccountInformation.GetValueID(2); }
  void AdditionalInfo(const std::string &v);
  int pss() const;
  void pss(int v);

 protected:
  void CheckTxId(const std::string &t) const override;
  void CheckRequired() const override;
};

class TVUDiPIXQRCodeDinamico : public TVUDiBRCode {
 public:
  TVUDiPIXQRCodeDinamico() { Clear(); }
  void AddDefaultValues() override;
  std::string URL() const { return fMerchantAccountInformation.GetValueID(25); }
  void URL(const std::string &v);

 protected:
  void CheckTxId(const std::string &t) const override;
  void CheckRequired() const override;
};
