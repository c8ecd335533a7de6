// The data of one digital certificate and an owning list of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dfe/ssl_types.h"

// Dates are day counts since 30/12/1899 with the time as the fraction (0 = not given).
class TDadosCertificado {
 public:
  // Assigns a newly constructed object, so a field added with a default initialiser is reset too.
  void Clear();

  const std::string &ThumbPrint() const { return FThumbPrint; }
  void SetThumbPrint(const std::string &v) { FThumbPrint = v; }
  // Has no setter: the value changes through SetIssuerName or Clear.
  const std::string &Certificadora() const { return FCertificadora; }
  const std::string &CNPJ() const { return FCNPJ; }
  void SetCNPJ(const std::string &v) { FCNPJ = v; }
  double DataVenc() const { return FDataVenc; }
  void SetDataVenc(double v) { FDataVenc = v; }
  const std::string &IssuerName() const { return FIssuerName; }
  // Also recomputes Certificadora from the new text.
  void SetIssuerName(const std::string &v);
  const std::string &NumeroSerie() const { return FNumeroSerie; }
  void SetNumeroSerie(const std::string &v) { FNumeroSerie = v; }
  const std::string &RazaoSocial() const { return FRazaoSocial; }
  void SetRazaoSocial(const std::string &v) { FRazaoSocial = v; }
  const std::string &SubjectName() const { return FSubjectName; }
  // Also recomputes RazaoSocial and CNPJ, overwriting values set before.
  void SetSubjectName(const std::string &v);
  TSSLTipoCertificado Tipo() const { return FTipo; }
  void SetTipo(TSSLTipoCertificado v) { FTipo = v; }
  const std::string &DERBase64() const { return FDER64base; }
  void SetDERBase64(const std::string &v) { FDER64base = v; }
  double DataInicioValidade() const { return FDataInicioValidade; }
  void SetDataInicioValidade(double v) { FDataInicioValidade = v; }

 private:
  std::string FThumbPrint;
  std::string FCertificadora;
  std::string FCNPJ;
  double FDataVenc = 0;
  std::string FIssuerName;
  std::string FNumeroSerie;
  std::string FRazaoSocial;
  std::string FSubjectName;
  TSSLTipoCertificado FTipo = TSSLTipoCertificado::tpcDesconhecido;
  std::string FDER64base;
  double FDataInicioValidade = 0;
};

// The list owns its items through unique_ptr. Pointers handed out stay valid while the vector
// grows, but end with Clear or with the replacement of their item.
class TListaCertificados {
 public:
  // Appends an empty item and returns a borrowed pointer for the caller to fill; the caller must
  // not delete it.
  TDadosCertificado *New();
  void Add(std::unique_ptr<TDadosCertificado> item) { FItems.push_back(std::move(item)); }
  // The bounds-checked access throws std::out_of_range for a bad index.
  TDadosCertificado *Objects(std::size_t index) const { return FItems.at(index).get(); }
  // Destroys the item held at that index; it replaces and cannot append.
  void SetObjects(std::size_t index, std::unique_ptr<TDadosCertificado> item) { FItems.at(index) = std::move(item); }
  std::size_t Count() const { return FItems.size(); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TDadosCertificado>> FItems;
};

// Derivations from the printed names, also used by the crypto plug-ins.
std::string RazaoSocialDoSubject(const std::string &subjectName);
// Gives the digits of a CNPJ or a CPF that passes its check, else empty text.
std::string CNPJDoSubject(const std::string &subjectName);
// Gives the text after "CN=" up to "RFB", or up to the first comma when "RFB" is absent.
std::string CertificadoraDoIssuer(const std::string &issuerName);

// National check-digit rules of the taxpayer numbers (digits only).
bool CNPJValido(const std::string &digits);
bool CPFValido(const std::string &digits);
// Keeps ASCII digits and drops the rest, so "12.345-6" becomes "123456".
std::string SomenteDigitos(const std::string &text);
