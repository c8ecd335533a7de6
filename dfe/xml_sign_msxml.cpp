// TDFeSSLXmlSignMsXml: template without X509Data, XPath selection under SelectionNamespaces, xmlsec signs with
// the store's key and writes the certificates; TDFeSSLXmlSignMsXmlCapicom takes them from the CAPICOM view.
#include "dfe/xml_sign_msxml.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <memory>
#include <mutex>
#include <openssl/rsa.h>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/openssl_support.h"
#include "dfe/signature.h"
#include "dfe/ssl.h"
#include "dfe/wincrypt.h"
#include "dfe/xml_sign_schema.h"
#include "dfe/xml_sign_tree.h"
#include "dfe/xml_sign_xmlsec.h"
#include "platform/certificate_store.h"

using namespace xmlsign;

namespace {

// Signs and verifies through xmlsec, selecting the signature node by XPath. The two Assinar
// methods collect key and certificates from the facade's crypto plug-in into a TChaveAssinatura,
// and AssinarCom does the rest: template, parsing, selection, signing and clean-up. References to
// an element resolve through the document's ID table, so RegistrarIds has to run before xmlsec
// signs or verifies. When the key sits in a token, xmlsec signs with a provisional key and the
// facade's signature then replaces that value.
const std::string kXPathPadrao = ".//ds:Signature";
// XPath 1.0 ignores default namespaces, so the signature can only be named through a prefix bound
// like this.
const std::string kDeclaracaoDs = std::string("xmlns:ds=\"") + kDSigNamespace + "\"";

// Lets DocPtr free the tree on each way out, exceptions included.
struct DocFree {
  void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Every attribute of that name becomes an XML ID, as the parser of MSXML treats "Id" references.
void RegistrarIds(xmlDocPtr doc, xmlNodePtr node, const std::string &idAttr) {
  // Siblings are walked in the loop and children by recursion, so the depth of the calls follows
  // the nesting of the document.
  for (xmlNodePtr n = node; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlAttrPtr a = xmlHasProp(n, reinterpret_cast<const xmlChar *>(idAttr.c_str()))) {
      xmlChar *v = xmlNodeListGetString(doc, a->children, 1);
      // The first element with a given value keeps it: if two carry "A1", a reference to "#A1"
      // means the earlier one in document order. xmlAddID stores its own copy, so v can be freed.
      if (v && !xmlGetID(doc, v)) xmlAddID(nullptr, doc, v, a);
      xmlFree(v);
    }
    RegistrarIds(doc, n->children, idAttr);
  }
}

// The node the XPath picks, with the prefixes that SelectionNamespaces declares ("xmlns:p=\"uri\"" items).
xmlNodePtr Selecionar(xmlDocPtr doc, xmlNodePtr contexto, const std::string &xpath, const std::string &namespaces) {
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
  if (!ctx) return nullptr;
  // Relative paths start here. From the root element, the default path finds signatures below the
  // root but not the root itself.
  ctx->node = contexto ? contexto : xmlDocGetRootElement(doc);
  std::size_t p = 0;
  while ((p = namespaces.find("xmlns:", p)) != std::string::npos) {
    // For an item xmlns:ds="u" at position 0, igual is 8 and q1 is 9, so the prefix is the 2
    // characters from position 6 and the URI lies between the quotes. A missing part carries npos
    // down to the break, which ends the loop and keeps the prefixes registered so far.
    auto igual = namespaces.find('=', p);
    auto q1 = igual == std::string::npos ? igual : namespaces.find_first_of("\"'", igual);
    // Looks for the same kind of quote that opened the value, so the other kind may appear inside
    // it.
    auto q2 = q1 == std::string::npos ? q1 : namespaces.find(namespaces[q1], q1 + 1);
    if (q2 == std::string::npos) break;
    std::string prefixo = TrimDFe(namespaces.substr(p + 6, igual - p - 6));
    std::string uri = namespaces.substr(q1 + 1, q2 - q1 - 1);
    xmlXPathRegisterNs(ctx, reinterpret_cast<const xmlChar *>(prefixo.c_str()), reinterpret_cast<const xmlChar *>(uri.c_str()));
    p = q2 + 1;
  }
  xmlNodePtr found = nullptr;
  xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(xpath.c_str()), ctx);
  // With several matches the first in the set is taken; an XPath that yields a string or number
  // selects nothing.
  if (r && r->type == XPATH_NODESET && r->nodesetval && r->nodesetval->nodeNr > 0) found = r->nodesetval->nodeTab[0];
  xmlXPathFreeObject(r);
  xmlXPathFreeContext(ctx);
  return found && found->type == XML_ELEMENT_NODE ? found : nullptr;
}

// Looks at direct children only and compares the local name without the namespace. A null parent
// gives null.
xmlNodePtr FilhoDSig(xmlNodePtr pai, const char *nome) {
  for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar *>(nome))) return n;
  return nullptr;
}

// Climbs through the parents, and the node itself counts as inside.
bool DentroDe(xmlNodePtr no, xmlNodePtr raiz) {
  for (; no; no = no->parent)
    if (no == raiz) return true;
  return false;
}

int VisivelSignedInfo(void *user, xmlNodePtr node, xmlNodePtr parent) {
  auto *raiz = static_cast<xmlNodePtr>(user);
  // A namespace node is an xmlNs, which has no parent field, so the element it is reported for is
  // tested in its place.
  if (node && node->type == XML_NAMESPACE_DECL) return DentroDe(parent, raiz) ? 1 : 0;
  return DentroDe(node, raiz) ? 1 : 0;
}

// Canonical XML 1.0 of SignedInfo in its document, as the signature covers it.
std::string CanonizarSignedInfo(xmlDocPtr doc, xmlNodePtr signedInfo) {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlOutputBufferPtr out = xmlOutputBufferCreateBuffer(buf, nullptr);
  // The whole document is walked and the callback lets only SignedInfo through. Namespaces
  // declared on its ancestors are therefore still written on it, as inclusive canonicalization
  // requires.
  int n = xmlC14NExecute(doc, VisivelSignedInfo, signedInfo, XML_C14N_1_0, nullptr, 0, out);
  // Closing flushes the output into buf, so it has to come before the content is read. buf itself
  // is freed separately.
  xmlOutputBufferClose(out);
  // A failure becomes an empty text, which AssinarCom reports as a failed signature.
  std::string texto = n < 0 ? "" : std::string(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  return texto;
}

// A key of the same kind for xmlsec to fill digests and structure; the token signs SignedInfo itself.
EVP_PKEY *ChaveProvisoria() {
  static EVP_PKEY *chave = nullptr;
  static std::once_flag once;
  // Generated once and kept for the life of the process, as making an RSA key is slow; call_once
  // covers simultaneous first calls. If generation fails the pointer stays null, and AssinarCom
  // checks for that.
  std::call_once(once, [] { chave = EVP_RSA_gen(2048); });
  return chave;
}

}  // namespace

void TDFeSSLXmlSignMsXml::DefinirPadroesMsXml(std::string &SignatureNode, std::string &SelectionNamespaces) {
  // An empty path gets the default. AssinarCom later compares against that same constant to decide
  // whether a template is needed.
  if (SignatureNode.empty()) SignatureNode = kXPathPadrao;
  // The ds declaration is made the sole content of an empty text, and is put in front of a text
  // that doesn't end with it: xmlns:n="u" becomes the ds declaration, a blank and xmlns:n="u". The
  // size is compared first so that the subtraction can't wrap below zero.
  if (SelectionNamespaces.empty())
    SelectionNamespaces = kDeclaracaoDs;
  else if (SelectionNamespaces.size() < kDeclaracaoDs.size() ||
           SelectionNamespaces.compare(SelectionNamespaces.size() - kDeclaracaoDs.size(), kDeclaracaoDs.size(), kDeclaracaoDs) != 0)
    SelectionNamespaces = kDeclaracaoDs + " " + SelectionNamespaces;
}

std::string TDFeSSLXmlSignMsXml::AssinarCom(const std::string &ConteudoXML, const std::string &docElement,
                                            const std::string &SignatureNode, const std::string &SelectionNamespaces,
                                            const std::string &IdSignature, const std::string &IdAttr,
                                            const std::string &IdSignatureValue, const TChaveAssinatura &chave,
                                            const std::string &semNo, const std::string &semChave,
                                            const std::string &certificadoBase64) {
  TDFeSSLXmlSignXmlSec::GarantirXmlSec();
  std::string noAssinatura = SignatureNode, namespaces = SelectionNamespaces;
  DefinirPadroesMsXml(noAssinatura, namespaces);
  // Trimming serves only the test: a name that isn't blank is used exactly as given.
  std::string idAttr = TrimDFe(IdAttr).empty() ? "Id" : IdAttr;
  std::string xml = SemQuebras(ConteudoXML);
  // An existing signature is reused only with the default path. With a path of the caller's own, a
  // template is inserted even if the text already holds a signature.
  if (!ContemAssinatura(xml) || noAssinatura != kXPathPadrao)
    xml = InserirModeloAssinatura(xml, false, docElement, IdSignature, idAttr, IdSignatureValue);

  DocPtr doc(LerDocumento(xml));
  if (!doc || !xmlDocGetRootElement(doc.get())) throw EVUDiDFeException("Não foi possível carregar XML\r\n" + xml);
  RegistrarIds(doc.get(), xmlDocGetRootElement(doc.get()), idAttr);
  xmlNodePtr assinatura = Selecionar(doc.get(), nullptr, noAssinatura, namespaces);
  // The callers supply semNo and semChave so that each reports in its own words. The node is
  // checked before the key, so a document without a signature node is reported first.
  if (!assinatura) throw EVUDiDFeException(semNo);
  if (!chave.Key) throw EVUDiDFeException(semChave);

  // MSXML writes the certificates into KeyInfo: the template carries no X509Data for them.
  xmlNodePtr keyInfo = FilhoDSig(assinatura, "KeyInfo");
  // A signature that came with the document may lack KeyInfo, so it is created here.
  if (!keyInfo) keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
  for (xmlNodePtr n = keyInfo ? keyInfo->children : nullptr; n;) {
    // The next sibling is read before the node is freed, since the pointer is gone afterwards.
    xmlNodePtr next = n->next;
    UnlinkAndFree(n);
    n = next;
  }
  xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
  // Adds an empty certificate element, which xmlsec fills from the certificates attached to the
  // key while it signs.
  if (x509) xmlSecTmplX509DataAddCertificate(x509);

  EVP_PKEY *key = chave.NoToken ? ChaveProvisoria() : chave.Key;
  if (!key) throw EVUDiDFeException(semChave);
  // xmlSecOpenSSLEvpKeyAdopt takes over one reference. Without this extra one, destroying the
  // context would free the store's key or the shared provisional key.
  EVP_PKEY_up_ref(key);
  xmlSecKeyDataPtr dados = xmlSecOpenSSLEvpKeyAdopt(key);
  if (!dados) {
    // A failed adoption took nothing, so the extra reference is given back here.
    EVP_PKEY_free(key);
    throw EVUDiDFeException(semChave);
  }
  xmlSecKeyPtr chaveXmlSec = xmlSecKeyCreate();
  // Once the value is set, chaveXmlSec owns dados. Until then both must be destroyed separately,
  // as the failure branch does.
  if (!chaveXmlSec || xmlSecKeySetValue(chaveXmlSec, dados) < 0) {
    xmlSecKeyDataDestroy(dados);
    if (chaveXmlSec) xmlSecKeyDestroy(chaveXmlSec);
    throw EVUDiDFeException(semChave);
  }
  if (!chave.Certs.empty()) {
    xmlSecKeyDataPtr certs = xmlSecKeyEnsureData(chaveXmlSec, xmlSecOpenSSLKeyDataX509Id);
    for (std::size_t i = 0; certs && i < chave.Certs.size(); ++i) {
      // xmlsec takes ownership of what it adopts, while the pointers in chave.Certs still belong
      // to the caller, so copies are handed over.
      X509 *c = X509_dup(chave.Certs[i]);
      // The first one is also the key's own certificate; every one is written into X509Data.
      if (i == 0) {
        // The first certificate needs a second copy, because each successful adoption owns its
        // object and one shared between the two would be freed twice. The certificate that matches
        // the key must therefore come first in chave.Certs.
        X509 *k = X509_dup(chave.Certs[i]);
        if (xmlSecOpenSSLKeyDataX509AdoptKeyCert(certs, k) < 0) X509_free(k);
      }
      if (xmlSecOpenSSLKeyDataX509AdoptCert(certs, c) < 0) X509_free(c);
    }
  }
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
  if (!ctx) {
    // Only here is the key destroyed by hand. Once assigned to signKey it belongs to the context
    // and goes with it.
    xmlSecKeyDestroy(chaveXmlSec);
    throw EVUDiDFeException("Assinatura Falhou.");
  }
  ctx->signKey = chaveXmlSec;
  // Allows just the empty URI and references inside the document, so signing never reads a file or
  // a remote resource.
  ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
  // Fills in the digests, the signature value and the certificates directly in the tree. rc is
  // kept so that the context can be destroyed before a failure is thrown.
  int rc = xmlSecDSigCtxSign(ctx, assinatura);
  xmlSecDSigCtxDestroy(ctx);
  if (rc < 0) throw EVUDiDFeException("Assinatura Falhou.");
  if (chave.NoToken) {
    xmlNodePtr signedInfo = FilhoDSig(assinatura, "SignedInfo");
    xmlNodePtr valor = FilhoDSig(assinatura, "SignatureValue");
    // The digests don't depend on a key, so those xmlsec wrote remain valid; only SignatureValue
    // came from the provisional key. SignedInfo is canonicalized now that it holds the digests.
    std::string c14n = signedInfo ? CanonizarSignedInfo(doc.get(), signedInfo) : "";
    if (c14n.empty() || !valor) throw EVUDiDFeException("Assinatura Falhou.");
    // Signs with the facade's own key. DigestDoModelo gives the digest that the inserted template
    // names, so the value and SignatureMethod agree.
    std::string bytes = FpDFeSSL->CalcHash(c14n, DigestDoModelo(FpDFeSSL->SSLDgst()), TSSLHashOutput::outBase64, true);
    DefinirConteudo(valor, bytes);
  }
  return NormalizarXMLAssinado(SalvarDocumento(doc.get()), certificadoBase64);
}

std::string TDFeSSLXmlSignMsXml::Assinar(const std::string &ConteudoXML, const std::string &docElement,
                                         const std::string &, const std::string &SignatureNode,
                                         const std::string &SelectionNamespaces, const std::string &IdSignature,
                                         const std::string &IdAttr, const std::string &IdSignatureValue) {
  // Has to come before the key and the context are read from the plug-in.
  FpDFeSSL->CarregarCertificadoSeNecessario();
  TChaveAssinatura chave;
  // Only the store plug-ins give a certificate context; the OpenSSL one gives none.
  if (auto *win = dynamic_cast<TDFeWinCrypt *>(FpDFeSSL->SSLCryptClass())) {
    chave.Key = win->ChavePrivada();
    chave.NoToken = win->Contexto() && win->Contexto()->NoToken;
    // The pointer is borrowed from the context and not freed here, as AssinarCom works on a copy.
    if (win->Contexto() && win->Contexto()->Cert) chave.Certs.push_back(win->Contexto()->Cert);
  }
  // The last argument is the facade's certificate, which NormalizarXMLAssinado writes in place of
  // those xmlsec put into X509Data.
  return AssinarCom(ConteudoXML, docElement, SignatureNode, SelectionNamespaces, IdSignature, IdAttr, IdSignatureValue,
                    chave, "Erro ao encontrar nó para Assinatura",
                    "Falha ao obter a Chave Privada do Certificado para Assinatura.",
                    FpDFeSSL->DadosCertificado().DERBase64());
}

std::string TDFeSSLXmlSignMsXmlCapicom::Assinar(const std::string &ConteudoXML, const std::string &docElement,
                                                const std::string &, const std::string &SignatureNode,
                                                const std::string &SelectionNamespaces, const std::string &IdSignature,
                                                const std::string &IdAttr, const std::string &IdSignatureValue) {
  auto *capicom = dynamic_cast<TDFeCapicom *>(FpDFeSSL->SSLCryptClass());
  // Checked before loading, so a wrong configuration is reported without opening a certificate.
  if (!capicom) throw EVUDiDFeException("Erro de configuração. SSLCryptClass não é TDFeCapicom");
  FpDFeSSL->CarregarCertificadoSeNecessario();
  TChaveAssinatura chave;
  // Owns the decoded certificates until the method ends, while chave.Certs holds plain pointers to
  // them. It must therefore outlive the call to AssinarCom.
  std::vector<std::unique_ptr<X509, decltype(&X509_free)>> certs;
  for (const auto &der : capicom->CertStoreMem()) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
    // d2i_X509 moves the pointer it is given, hence the separate p. An entry that doesn't decode
    // is skipped and the rest are still used.
    if (X509 *c = d2i_X509(nullptr, &p, static_cast<long>(der.size()))) {
      certs.emplace_back(c, &X509_free);
      chave.Certs.push_back(c);
    }
  }
  // Read after the certificate has been loaded, like the context flag on the next line.
  chave.Key = capicom->ChavePrivada();
  chave.NoToken = capicom->Contexto() && capicom->Contexto()->NoToken;
  return AssinarCom(ConteudoXML, docElement, SignatureNode, SelectionNamespaces, IdSignature, IdAttr, IdSignatureValue,
                    chave, "É preciso carregar o template antes de assinar.", "Erro ao criar a chave do CSP.", "");
}

bool TDFeSSLXmlSignMsXml::Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro) {
  MsgErro.clear();
  // libxml2 keeps its last error between calls, so without this reset a failure could be reported
  // with the details of an earlier one.
  xmlResetLastError();
  DocPtr doc(LerDocumento(ConteudoXML));
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    const xmlError *e = xmlGetLastError();
    std::string razao = e && e->message ? TrimDFe(e->message) : "";
    MsgErro = "Não foi possível carregar o arquivo.\r\nErr: " + std::to_string(e ? e->code : 0) +
              ", Lin: " + std::to_string(e ? e->line : 0) + ", Pos: " + std::to_string(e ? e->int2 : 0) + " - " + razao;
    return false;
  }
  TResultadoSchema r = ValidarDocumentoComSchema(doc.get(), ArqSchema);
  if (r.Etapa == TEtapaSchema::esValido) return true;
  // Only a document that fails the schema gets the validator's message. The other stages concern
  // the schema itself and are reported with its file name.
  MsgErro = r.Etapa == TEtapaSchema::esInvalido ? TrimDFe(r.Mensagem) : "Schema não pode ser carregado: " + ArqSchema;
  return false;
}

// The signature is found by the XPath alone, with the same defaults as in signing; the unnamed
// arguments play no part.
bool TDFeSSLXmlSignMsXml::VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro, const std::string &,
                                              const std::string &SignatureNode, const std::string &SelectionNamespaces,
                                              const std::string &, const std::string &IdAttr) {
  TDFeSSLXmlSignXmlSec::GarantirXmlSec();
  std::string noAssinatura = SignatureNode, namespaces = SelectionNamespaces;
  DefinirPadroesMsXml(noAssinatura, namespaces);
  MsgErro.clear();
  DocPtr doc(LerDocumento(ConteudoXML));
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    MsgErro = "Não foi possível carregar o arquivo.";
    return false;
  }
  // Uses the same fallback name as AssinarCom, so references written by it resolve here too.
  RegistrarIds(doc.get(), xmlDocGetRootElement(doc.get()), TrimDFe(IdAttr).empty() ? "Id" : IdAttr);
  xmlNodePtr assinatura = Selecionar(doc.get(), nullptr, noAssinatura, namespaces);
  if (!assinatura) {
    MsgErro = "Não foi possível ler o nó de Assinatura (" + noAssinatura + ")";
    return false;
  }
  // Searches from the selected signature, so the certificate of another signature in the document
  // isn't picked up. The fixed ds declaration makes this independent of the caller's namespaces.
  xmlNodePtr certNo = Selecionar(doc.get(), assinatura, ".//ds:KeyInfo/ds:X509Data/ds:X509Certificate", kDeclaracaoDs);
  if (!certNo) {
    MsgErro = "Erro ao ler <X509Data> da Assinatura";
    return false;
  }
  std::string der;
  DecodeBase64(ConteudoDe(certNo), der);
  // The public key is read from the certificate's DER bytes. An empty certificate text and bytes
  // that can't be loaded both end in the same message.
  xmlSecKeyPtr chave = der.empty() ? nullptr
                                   : xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte *>(der.data()),
                                                                  static_cast<xmlSecSize>(der.size()),
                                                                  xmlSecKeyDataFormatCertDer, nullptr, nullptr, nullptr);
  if (!chave) {
    MsgErro = "Erro obter a Chave Publica de <X509Certificate>";
    return false;
  }
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
  if (!ctx) {
    xmlSecKeyDestroy(chave);
    MsgErro = "Erro ao verificar assinatura do arquivo: xmlSecDSigCtxCreate";
    return false;
  }
  // From here the context owns the key and frees it, so only the branch above destroys it
  // directly.
  ctx->signKey = chave;
  ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
  int rc = xmlSecDSigCtxVerify(ctx, assinatura);
  // Both tests are needed: xmlsec returns a negative rc only when processing fails, and a
  // signature that doesn't match comes back with rc 0 and another status. The status is read
  // before the context is destroyed.
  bool ok = rc >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
  xmlSecDSigCtxDestroy(ctx);
  // Keeps the two outcomes apart: a check that could not be completed, and one that was completed
  // and found the signature invalid.
  if (rc < 0) MsgErro = "Erro ao verificar assinatura do arquivo: Falha na verificação da Assinatura";
  else if (!ok) MsgErro = "Erro ao verificar assinatura do arquivo: Assinatura é inválida";
  return ok;
}
