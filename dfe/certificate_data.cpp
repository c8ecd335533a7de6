// Certificate data, the derivations of company name, CNPJ and authority, and the number checks.
#include "dfe/certificate_data.h"

#include <cctype>

void TDadosCertificado::Clear() { *this = TDadosCertificado(); }

void TDadosCertificado::SetIssuerName(const std::string &v) {
  FIssuerName = v;
  FCertificadora = CertificadoraDoIssuer(v);
}

void TDadosCertificado::SetSubjectName(const std::string &v) {
  FSubjectName = v;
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
  if (end == std::string::npos) end = subjectName.find(',', start);
  return subjectName.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string CNPJDoSubject(const std::string &subjectName) {
  auto cn = subjectName.find("CN=");
  if (cn == std::string::npos) return "";
  auto colon = subjectName.find(':', cn + 3);
  if (colon == std::string::npos) return "";
  std::string digits = SomenteDigitos(subjectName.substr(colon + 1, 14));
  return (CNPJValido(digits) || CPFValido(digits)) ? digits : "";
}

std::string CertificadoraDoIssuer(const std::string &issuerName) {
  auto cn = issuerName.find("CN=");
  if (cn == std::string::npos) return "";
  auto start = cn + 3;
  auto end = issuerName.find("RFB", start);
  if (end == std::string::npos) end = issuerName.find(',', start);
  return TrimDelphi(issuerName.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

std::string SomenteDigitos(const std::string &text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string TrimDelphi(const std::string &text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

namespace {

bool TodosIguais(const std::string &d) { return d.find_first_not_of(d[0]) == std::string::npos; }

int DigitoMod11(const std::string &d, std::size_t count, int maxWeight) {
  int sum = 0, weight = 2;
  for (std::size_t i = count; i-- > 0;) {
    sum += (d[i] - '0') * weight;
    weight = weight == maxWeight ? 2 : weight + 1;
  }
  int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

}  // namespace

bool CNPJValido(const std::string &d) {
  if (d.size() != 14 || SomenteDigitos(d) != d || TodosIguais(d)) return false;
  return DigitoMod11(d, 12, 9) == d[12] - '0' && DigitoMod11(d, 13, 9) == d[13] - '0';
}

bool CPFValido(const std::string &d) {
  if (d.size() != 11 || SomenteDigitos(d) != d || TodosIguais(d)) return false;
  return DigitoMod11(d, 9, 11) == d[9] - '0' && DigitoMod11(d, 10, 11) == d[10] - '0';
}
