// Signing and schema-validating a 10-item NFC-e with each signer over OpenSSL, schemas and key already kept,
// beside the same work done directly on libxml2 and xmlsec1.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>

#include "dfe/ssl.h"
#include "dfe/xml_sign_xmlsec.h"
#include "bench/support/xmlsec_direto.h"

namespace {

// Times signing plus schema validation of one fixed NFC-e text along three paths: the component
// with each of two signers, and direct library calls. Each path makes its own RSA key and
// self-signed certificate, packed as PKCS#12, and finishes the loading of key and schema before
// the timed loop. The component paths prove the document valid once before timing and stop there
// if it is not. The direct path gathers the result of every iteration and reports a failure after
// the loop.
std::string Pfx() {
  EVP_PKEY *key = EVP_RSA_gen(2048);
  X509 *x = X509_new();
  // The X.509 version field counts from zero, so 2 means version 3.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400L * 365);
  X509_set_pubkey(x, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char *>("EMPRESA TESTE:12345678000195"), -1, -1, 0);
  // Issuer equals subject, which makes the certificate self-signed. The subject must be filled
  // before this copy, and signing comes last because the signature covers all the fields set
  // above.
  X509_set_issuer_name(x, X509_get_subject_name(x));
  X509_sign(x, key, EVP_sha256());
  // The first argument is the password, which the users of this container must repeat. The zeros
  // take the library's default ciphers and iteration counts.
  PKCS12 *p12 = PKCS12_create("bench", "bench", key, x, nullptr, 0, 0, 0, 0, 0);
  // A null pointer makes i2d_PKCS12 allocate the buffer, so it is released with OPENSSL_free once
  // copied. The copy goes by length because DER may hold zero bytes.
  unsigned char *der = nullptr;
  int n = i2d_PKCS12(p12, &der);
  std::string out(reinterpret_cast<char *>(der), static_cast<std::size_t>(n));
  OPENSSL_free(der);
  PKCS12_free(p12);
  X509_free(x);
  EVP_PKEY_free(key);
  return out;
}

std::string Item(int n) {
  // snprintf cuts text that does not fit, which would leave the XML malformed; a longer template
  // needs a larger buffer.
  char buf[1200];
  std::snprintf(buf, sizeof buf,
                "<det nItem=\"%d\"><prod><cProd>%04d</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE %d</xProd>"
                "<NCM>19052090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>2.5000000000</vUnCom>"
                "<vProd>2.50</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib>"
                "<vUnTrib>2.5000000000</vUnTrib><indTot>1</indTot></prod><imposto><vTotTrib>0.50</vTotTrib><ICMS><ICMSSN102>"
                "<orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT>"
                "<CST>07</CST></COFINSNT></COFINS></imposto></det>",
                n, n, n);
  return buf;
}

std::string NFCe() {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
      "<infNFe Id=\"NFe35261212345678000195650010000000011000000019\" versao=\"4.00\"><ide><cUF>35</cUF><cNF>00000001</cNF>"
      "<natOp>VENDA AO CONSUMIDOR</natOp><mod>65</mod><serie>1</serie><nNF>1</nNF><dhEmi>2026-12-15T10:00:00-03:00</dhEmi>"
      "<tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>9</cDV><tpAmb>2</tpAmb>"
      "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>PDV 1.0</verProc></ide>"
      "<emit><CNPJ>12345678000195</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro>"
      "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais>"
      "<xPais>BRASIL</xPais></enderEmit><IE>111111111119</IE><CRT>1</CRT></emit>";
  for (int i = 1; i <= 10; ++i) x += Item(i);
  // The totals are fixed text for ten items: 10 x 2.50 gives vProd 25.00 and 10 x 0.50 gives
  // vTotTrib 5.00. The payment of 30.00 less 5.00 change is again 25.00, so a new item count or
  // price means new figures here.
  x += "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST>"
       "<vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>25.00</vProd><vFrete>0.00</vFrete>"
       "<vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS>"
       "<vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>25.00</vNF><vTotTrib>5.00</vTotTrib></ICMSTot></total>"
       "<transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>30.00</vPag></detPag><vTroco>5.00</vTroco></pag>"
       "</infNFe><infNFeSupl><qrCode><![CDATA[https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=3526121234567800019565"
       "0010000000011000000019|2|2|1|0123456789ABCDEF0123456789ABCDEF01234567]]></qrCode>"
       "<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl></NFe>";
  return x;
}

// Starts from the path of this source as the compiler saw it, so the source tree must still be in
// that place when the benchmark runs.
std::filesystem::path Schema() {
  return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "dfe" / "data" / "schemas" / "PL_009_V4" /
         "nfe_v4.00.xsd";
}

void AssinarEValidar(benchmark::State &state, TSSLXmlSignLib lib) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SetSSLXmlSignLib(lib);
  ssl.SetSenha("bench");
  ssl.SetDadosPFX(Pfx());
  const std::string xml = NFCe();
  const std::string schema = Schema().string();
  std::string msg;
  // Loads the certificate and the schemas once, and shows that the document is valid.
  if (!ssl.Validar(ssl.Assinar(xml, "NFe", "infNFe"), schema, msg)) {
    state.SkipWithError(("documento inválido: " + msg).c_str());
    return;
  }
  for (auto _ : state) {
    // Each iteration signs the same unsigned text; feeding back the signed one would measure a
    // different document.
    std::string assinado = ssl.Assinar(xml, "NFe", "infNFe");
    bool ok = ssl.Validar(assinado, schema, msg);
    benchmark::DoNotOptimize(ok);
  }
}

void BM_AssinarEValidarNFCe(benchmark::State &state) { AssinarEValidar(state, TSSLXmlSignLib::xsLibXml2); }
BENCHMARK(BM_AssinarEValidarNFCe)->Unit(benchmark::kMicrosecond);

void BM_AssinarEValidarNFCeXmlSec(benchmark::State &state) { AssinarEValidar(state, TSSLXmlSignLib::xsXmlSec); }
BENCHMARK(BM_AssinarEValidarNFCeXmlSec)->Unit(benchmark::kMicrosecond);

// The same work written directly on libxml2 and xmlsec1, as a C program would: parse the text, mark
// the Id, add the enveloped template (C14N, SHA-1, RSA-SHA1, the certificate), sign with a key read
// once, write the signed text, and validate that tree with the schema parsed once.
void BM_AssinarEValidarNFCeCDireto(benchmark::State &state) {
  // Comes first because xmlsec must be initialised before a key can be loaded.
  TDFeSSLXmlSignXmlSec::GarantirXmlSec();
  const std::string pfx = Pfx();
  xmlSecKeyPtr key = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte *>(pfx.data()),
                                                  static_cast<xmlSecSize>(pfx.size()), xmlSecKeyDataFormatPkcs12,
                                                  "bench", nullptr, nullptr);
  // The parser context is needed only for the parse and is freed at once. If it cannot be made,
  // schema stays null and the check below stops the run.
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(Schema().string().c_str());
  xmlSchemaPtr schema = pctx ? xmlSchemaParse(pctx) : nullptr;
  if (pctx) xmlSchemaFreeParserCtxt(pctx);
  if (!key || !schema) {
    state.SkipWithError("key or schema");
    return;
  }
  const std::string xml = NFCe();
  bool valido = true;
  // The call stands to the left of && so that it runs in every iteration. With valido first, one
  // failure would skip the work from then on and the loop would time nothing.
  for (auto _ : state) valido = benchsupport::AssinarEValidarDireto(xml, key, schema) && valido;
  if (!valido) state.SkipWithError("not signed or not valid");
  xmlSchemaFree(schema);
  xmlSecKeyDestroy(key);
}
BENCHMARK(BM_AssinarEValidarNFCeCDireto)->Unit(benchmark::kMicrosecond);

}  // namespace
