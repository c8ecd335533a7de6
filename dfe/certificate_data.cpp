// Certificate data, the derivations of company name, CNPJ and authority, and the number checks.
#include "dfe/certificate_data.h"

#include <cctype>

#include "dfe/dfe_util.h"
#include "dfe/dfe_text.h"

// Derives the company name, taxpayer number and certificate authority from the text of the subject
// and issuer names whenever those are set. The derivations are plain text searches starting at
// "CN=", and each gives empty text when that mark is absent.
void TDadosCertificado::Clear() { *this = TDadosCertificado(); }

void TDadosCertificado::SetIssuerName(const std::string &v) {
  FIssuerName = v;
  FCertificadora = CertificadoraDoIssuer(v);
}

void TDadosCertificado::SetSubjectName(const std::string &v) {
  FSubjectName = v;
  // Both derived fields are replaced, even by empty text, so values given through SetRazaoSocial
  // or SetCNPJ must be set after the subject name.
  FRazaoSocial = RazaoSocialDoSubject(v);
  FCNPJ = CNPJDoSubject(v);
}

TDadosCertificado *TListaCertificados::New() {
  FItems.push_back(std::make_unique<TDadosCertificado>());
  return FItems.back().get();
}

std::string RazaoSocialDoSubject(const std::string &subjectName) {
  auto cn = subjectName.find("CN=");
  if (cn == std::string::npos) return "";
  auto start = cn + 3;
  auto end = subjectName.find(':', start);
  // The colon before the taxpayer number ends the name; without one the next comma does, else the
  // end of the text.
  if (end == std::string::npos) end = subjectName.find(',', start);
  return subjectName.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string CNPJDoSubject(const std::string &subjectName) {
  auto cn = subjectName.find("CN=");
  if (cn == std::string::npos) return "";
  auto colon = subjectName.find(':', cn + 3);
  if (colon == std::string::npos) return "";
  // Fourteen characters hold a full CNPJ. A CPF has eleven digits, and a comma or letters picked
  // up after it are filtered out.
  std::string digits = SomenteDigitos(subjectName.substr(colon + 1, 14));
  return (CNPJValido(digits) || CPFValido(digits)) ? digits : "";
}

std::string CertificadoraDoIssuer(const std::string &issuerName) {
  auto cn = issuerName.find("CN=");
  if (cn == std::string::npos) return "";
  auto start = cn + 3;
  auto end = issuerName.find("RFB", start);
  // "CN=AC EXEMPLO RFB G5, O=X" is cut before "RFB" and trimmed to "AC EXEMPLO".
  if (end == std::string::npos) end = issuerName.find(',', start);
  return TrimDFe(issuerName.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

std::string SomenteDigitos(const std::string &text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

bool CNPJValido(const std::string &d) { return ConferirCNPJ(d); }

bool CPFValido(const std::string &d) { return ConferirCPF(d); }
