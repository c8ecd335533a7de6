// NotaFiscal.Assinar + Validar of a 10-item NFC-e: the writing, the signature, the QR hash and the schema check,
// beside a C program signing and validating the same document.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/xmlsec_direto.h"
#include "nfe/model/nfe_samples.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"

namespace {

std::string Pfx() {
  EVP_PKEY *key = EVP_RSA_gen(2048);
  X509 *x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400L * 365);
  X509_set_pubkey(x, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char *>("EMPRESA TESTE:12345678000195"), -1, -1, 0);
  X509_set_issuer_name(x, X509_get_subject_name(x));
  X509_sign(x, key, EVP_sha256());
  PKCS12 *p12 = PKCS12_create("bench", "bench", key, x, nullptr, 0, 0, 0, 0, 0);
  unsigned char *der = nullptr;
  int n = i2d_PKCS12(p12, &der);
  std::string out(reinterpret_cast<char *>(der), static_cast<std::size_t>(n));
  OPENSSL_free(der);
  PKCS12_free(p12);
  X509_free(x);
  EVP_PKEY_free(key);
  return out;
}

// The schema folder as a till names it: one absolute path (the program's folder), not a walk through "..".
std::filesystem::path Schemas() {
  return std::filesystem::weakly_canonical(std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "dfe" /
                                           "data" / "schemas" / "PL_009_V4");
}

TNFe DezItens() {
  TNFe nfe = AmostraNFCeSimplesNacional();
  nfe.Emit.CNPJCPF = "12345678000195";
  while (nfe.Det.Count() < 10) {
    TDetCollectionItem &det = *nfe.Det.New();
    det.Assign(nfe.Det[1]);
    det.Prod.nItem = nfe.Det.Count();
  }
  Currency total;
  for (const auto &d : nfe.Det) total += d->Prod.vProd;
  nfe.Total.ICMSTot.vProd = nfe.Total.ICMSTot.vNF = total;
  nfe.pag.Clear();
  TpagCollectionItem &p = *nfe.pag.New();
  p.vPag = total;
  nfe.pag.vTroco = Currency();
  return nfe;
}

// A till issuing homologation NFC-e in SP with the signer chosen, the certificate `pfx` and the schemas.
void Configurar(ZIZUzIVe &nfe, TSSLXmlSignLib signer, const std::string &pfx) {
  TConfiguracoesNFe &c = nfe.Configuracoes();
  c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
  c.Geral().SetSSLXmlSignLib(signer);
  c.Certificados().SetSenha("bench");
  c.Certificados().SetDadosPFX(pfx);
  c.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
  c.Geral().SetIdCSC("1");
  c.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
  c.WebServices().SetUF("SP");
  c.WebServices().SetAmbiente(TpcnTipoAmbiente::taHomologacao);
  c.WebServices().SetParams({"[NFCe_SP_H]", "URL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode",
                             "URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"});
  c.Arquivos().SetPathSchemas(Schemas().string() + "/");
  c.Arquivos().SetSalvar(false);
}

void BM_AssinarEValidarNFCe10Itens(benchmark::State &state) {
  ZIZUzIVe nfe;
  // Argument 0: the libxml2 signer; 1: xmlsec, the one the OpenSSL set brings.
  Configurar(nfe, state.range(0) == 0 ? TSSLXmlSignLib::xsLibXml2 : TSSLXmlSignLib::xsXmlSec, Pfx());
  NotaFiscal &n = nfe.NotasFiscais().Add();
  n.NFe().Assign(DezItens());
  try {
    n.Assinar();
    n.Validar();
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
    return;
  }
  for (auto _ : state) {
    n.Assinar();
    n.Validar();
    benchmark::DoNotOptimize(n.XMLAssinado());
  }
}
BENCHMARK(BM_AssinarEValidarNFCe10Itens)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The measuring stick on the very document: the NFC-e as the till writes it (supplement included,
// signature left out) signed and validated directly on libxml2 and xmlsec1 by a C program.
void BM_AssinarEValidarNFCe10ItensCDireto(benchmark::State &state) {
  ZIZUzIVe nfe;
  const std::string pfx = Pfx();
  Configurar(nfe, TSSLXmlSignLib::xsXmlSec, pfx);
  NotaFiscal &n = nfe.NotasFiscais().Add();
  n.NFe().Assign(DezItens());
  std::string xml;
  try {
    n.Assinar();
    xml = n.XMLAssinado();
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
    return;
  }
  const size_t a = xml.find("<Signature "), b = xml.find("</Signature>");
  if (a == std::string::npos || b == std::string::npos) {
    state.SkipWithError("no signature");
    return;
  }
  xml.erase(a, b + 12 - a);
  xmlSecKeyPtr key = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte *>(pfx.data()),
                                                  static_cast<xmlSecSize>(pfx.size()), xmlSecKeyDataFormatPkcs12,
                                                  "bench", nullptr, nullptr);
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt((Schemas() / "nfe_v4.00.xsd").string().c_str());
  xmlSchemaPtr schema = pctx ? xmlSchemaParse(pctx) : nullptr;
  if (pctx) xmlSchemaFreeParserCtxt(pctx);
  bool valido = key && schema;
  if (valido)
    for (auto _ : state) valido = benchsupport::AssinarEValidarDireto(xml, key, schema) && valido;
  if (!valido) state.SkipWithError("not signed or not valid");
  if (schema) xmlSchemaFree(schema);
  if (key) xmlSecKeyDestroy(key);
}
BENCHMARK(BM_AssinarEValidarNFCe10ItensCDireto)->Unit(benchmark::kMicrosecond);

// The local business-rule check of a 990-item NF-e.
void BM_RegrasDeNegocio990Itens(benchmark::State &state) {
  ZIZUzIVe nfe;
  nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFe);
  nfe.Configuracoes().WebServices().SetUF("SP");
  NotaFiscal &n = nfe.NotasFiscais().Add();
  TNFe doc = AmostraNFeRegimeNormal();
  while (doc.Det.Count() < 990) {
    TDetCollectionItem &d = *doc.Det.New();
    d.Assign(doc.Det[0]);
    d.Prod.nItem = doc.Det.Count();
  }
  n.NFe().Assign(doc);
  n.GerarXML();
  for (auto _ : state) benchmark::DoNotOptimize(n.ValidarRegrasdeNegocios());
}
BENCHMARK(BM_RegrasDeNegocio990Itens)->Unit(benchmark::kMicrosecond);

}  // namespace
