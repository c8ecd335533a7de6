// TDFeSSLXmlSignXmlSec: xmlsec canonicalises, digests, signs and verifies.
#include "dfe/xml_sign_xmlsec.h"

#include <libxml/parser.h>
#include <openssl/evp.h>
#include <libxml/tree.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "dfe/crypto_class.h"
#include "dfe/dfe_exception.h"
#include "dfe/openssl_support.h"
#include "dfe/signature.h"
#include "dfe/ssl.h"
#include "dfe/xml_sign_schema.h"
#include "dfe/xml_sign_tree.h"
#include "dfe/dfe_text.h"

using namespace xmlsign;

namespace {

// Guards gEngine and the library's global start and stop.
std::mutex gInitMutex;
// Empty while xmlsec is not running, otherwise the name of the engine in use; it doubles as the
// "initialised" flag.
std::string gEngine;

// Exit handler: stops the layers in the reverse order of their start, and does nothing if xmlsec
// is not running.
void Encerrar() {
  std::lock_guard<std::mutex> lock(gInitMutex);
  if (gEngine.empty()) return;
  xmlSecCryptoShutdown();
  xmlSecCryptoAppShutdown();
  xmlSecShutdown();
  gEngine.clear();
}

struct DocFree {
  void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Yields the local name and namespace by which the signature is looked up. Empty arguments mean
// "Signature" and the XMLDSig namespace; otherwise the namespace is the text between the first two
// double quotes.
void Padroes(const std::string &signatureNode, const std::string &selectionNamespaces, std::string &nome, std::string &ns) {
  nome = LocalSemPrefixo(signatureNode);
  if (nome.empty()) nome = reinterpret_cast<const char *>(xmlSecNodeSignature);
  const std::string dsig = reinterpret_cast<const char *>(xmlSecDSigNs);
  if (selectionNamespaces.empty()) {
    ns = dsig;
    return;
  }
  auto q1 = selectionNamespaces.find('"');
  auto q2 = q1 == std::string::npos ? std::string::npos : selectionNamespaces.find('"', q1 + 1);
  ns = q2 == std::string::npos ? "" : selectionNamespaces.substr(q1 + 1, q2 - q1 - 1);
  if (ns.size() < dsig.size() || ns.compare(ns.size() - dsig.size(), dsig.size(), dsig) != 0) {
    ns = dsig + " " + ns;
    // Without quoted text, ns is the XMLDSig namespace and a trailing blank, which is cut here.
    ns.erase(ns.find_last_not_of(' ') + 1);
  }
}

// Declares the attribute as type ID, which is what lets a reference such as "#NFe1" find its
// element in the parsed tree. The name "test" need not match the root, because the parser is not
// asked to validate.
std::string Doctype(const std::string &infElement, const std::string &idAttr) {
  return "<!DOCTYPE test [<!ATTLIST " + infElement + " " + idAttr + " ID #IMPLIED>]>";
}

// A DOCTYPE has to come after the XML declaration, so it goes right behind the first "?>", or at
// the very start if there is none.
void InserirDoctype(std::string &xml, const std::string &declaracao) {
  auto p = xml.find("?>");
  xml.insert(p == std::string::npos ? 0 : p + 2, declaracao);
}

// Returns the 32 raw bytes of the SHA-256, not hexadecimal. This digest is what FChaveSenha holds
// to notice a changed password.
std::string ResumoDaSenha(const std::string &senha) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(senha.data(), senha.size(), md, &n, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char *>(md), n);
}

// The DTD is unlinked before it is freed, or the document would still point to it and free it
// again. Call it after signing: the ID declaration it holds is needed until then.
void RemoverDTD(xmlDocPtr doc) {
  if (xmlDtdPtr dtd = xmlGetIntSubset(doc)) {
    xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(dtd));
    xmlFreeDtd(dtd);
  }
}

bool Branco(xmlChar c) { return c == ' ' || c == '\t' || c == '\n'; }

// Drops the blanks of every text under the node, and the texts left empty.
void SemBrancos(xmlNodePtr node) {
  for (xmlNodePtr c = node->children, prox = nullptr; c; c = prox) {
    // The next node is read first, because c may be freed below.
    prox = c->next;
    if (c->type == XML_ELEMENT_NODE) {
      SemBrancos(c);
    } else if (c->type == XML_TEXT_NODE && c->content) {
      std::string t;
      for (const xmlChar *p = c->content; *p; ++p)
        if (!Branco(*p)) t += static_cast<char>(*p);
      if (t.empty()) {
        UnlinkAndFree(c);
      } else if (t.size() != static_cast<std::size_t>(xmlStrlen(c->content))) {
        // On a text node libxml2 stores these bytes as they are, with no entity parsing, so no
        // escaping is needed, unlike in DefinirConteudo.
        xmlNodeSetContentLen(c, reinterpret_cast<const xmlChar *>(t.data()), static_cast<int>(t.size()));
      }
    }
  }
}

// Gives the signed tree the texts the signed document carries: the Base64 values without the
// line breaks xmlsec writes, and the certificate as the facade reads it. A tree that still
// differs from its text is noticed by the caller and not kept.
void AjustarArvoreAoTexto(xmlNodePtr assinatura, const std::string &certificado) {
  // Nothing before SignatureValue is touched: SignedInfo is what the signature was computed over,
  // and changing its text would invalidate it.
  bool depoisDoValor = false;
  for (xmlNodePtr c = assinatura->children; c; c = c->next) {
    if (NoConfere(c, "SignatureValue", "")) depoisDoValor = true;
    if (!depoisDoValor || c->type != XML_ELEMENT_NODE) continue;
    SemBrancos(c);
    if (certificado.empty() || !NoConfere(c, "KeyInfo", "")) continue;
    for (xmlNodePtr d = c->children; d; d = d->next) {
      if (!NoConfere(d, "X509Data", "")) continue;
      xmlNodePtr cert = d->children;
      // Replaced only when it is the sole child of X509Data; a chain of several certificates keeps
      // the values xmlsec wrote.
      if (cert && !cert->next && NoConfere(cert, "X509Certificate", "")) DefinirConteudo(cert, certificado);
    }
  }
}

}  // namespace

// Starts xmlsec once per process; while it runs, later calls return at once, whatever engine they
// name. "mscrypto" is mapped to "openssl", and another name is refused.
void TDFeSSLXmlSignXmlSec::IniciarXmlSec(const std::string &engine) {
  std::lock_guard<std::mutex> lock(gInitMutex);
  if (!gEngine.empty()) return;
  std::string nome = engine == "mscrypto" ? "openssl" : engine;
  OpenSSLCarregarProvedores();
  if (xmlSecInit() < 0) throw EVUDiDFeException("Falha ao inicializar Biblioteca XMLSec.");
  // Asks for a library whose ABI is compatible with 1.2.20; a result other than 1 stops the start.
  if (xmlSecCheckVersionExt(1, 2, 20, xmlSecCheckVersionABICompatible) != 1) {
    xmlSecShutdown();
    throw EVUDiDFeException("Essa versão da Biblioteca XMLSec não é compatível com o VUDi.");
  }
  // The OpenSSL engine is linked in; no other engine exists here.
  if (nome != "openssl") {
    xmlSecShutdown();
    throw EVUDiDFeException("Falha ao carregar biblioteca de Criptografia do XMLSec [" + nome + "]");
  }
  if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
    xmlSecShutdown();
    throw EVUDiDFeException("Falha ao inicializar a Biblioteca de Criptografia do XMLSec [" + nome + "]");
  }
  // Failures reach the caller as messages; nothing is printed.
  xmlSecErrorsDefaultCallbackEnableOutput(0);
  // Set last, after the steps that can throw, so a failed start leaves it empty and the next call
  // tries again from the beginning.
  gEngine = nome;
  // Keeps the exit handler from being registered twice; it is read and written under the lock
  // taken above.
  static bool registrado = false;
  if (!registrado) {
    registrado = true;
    std::atexit(Encerrar);
  }
}

void TDFeSSLXmlSignXmlSec::GarantirXmlSec() {
  {
    // The lock ends with this block because IniciarXmlSec takes the same mutex, which is not
    // recursive. If two threads get past the test, the second finds gEngine set inside
    // IniciarXmlSec and returns.
    std::lock_guard<std::mutex> lock(gInitMutex);
    if (!gEngine.empty()) return;
  }
  try {
    IniciarXmlSec("openssl");
  } catch (const EVUDiDFeException &e) {
    if (std::string(e.what()).find("mscrypto") == std::string::npos) throw;
    IniciarXmlSec("openssl");
  }
}

TDFeSSLXmlSignXmlSec::~TDFeSSLXmlSignXmlSec() {
  // The context goes first: LiberarContexto compares its key with FChave, which must still exist.
  LiberarContexto();
  if (FChave) xmlSecKeyDestroy(FChave);
}

void TDFeSSLXmlSignXmlSec::LiberarContexto() {
  if (FdsigCtx) {
    // The kept key is lent to the context, not given: the context must not destroy it.
    if (FdsigCtx->signKey == FChave) FdsigCtx->signKey = nullptr;
    xmlSecDSigCtxDestroy(FdsigCtx);
  }
  FdsigCtx = nullptr;
}

// Prepares FdsigCtx for one signature. A throw after the context is created leaves it in FdsigCtx,
// and Assinar releases it in its catch block.
void TDFeSSLXmlSignXmlSec::CriarContextoAssinatura() {
  GarantirXmlSec();
  LiberarContexto();
  // Must come before CertPFXData, which is read from the certificate loaded here.
  FpDFeSSL->CarregarCertificadoSeNecessario();
  FdsigCtx = xmlSecDSigCtxCreate(nullptr);
  if (!FdsigCtx) throw EVUDiDFeException("Erro: Falha ao criar Ctx \"xmlSecDSigCtxCreate\"");
  std::string pfx = FpDFeSSL->SSLCryptClass()->CertPFXData();
  if (pfx.empty()) throw EVUDiDFeException("Erro: Falha ao ler DadosPFX");
  std::string senha = FpDFeSSL->Senha();
  const std::string marca = ResumoDaSenha(senha);
  // The key is parsed again only when there is none, or when the PFX bytes or the password's
  // digest differ from those it was loaded with.
  if (!FChave || FChavePFX != pfx || FChaveSenha != marca) {
    // No context can still be holding the old key, since LiberarContexto ran above. Clearing the
    // marks too means a failed load leaves neither a key nor a record of one.
    if (FChave) xmlSecKeyDestroy(FChave);
    FChave = nullptr;
    FChavePFX.clear();
    FChaveSenha.clear();
    FChave = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte *>(pfx.data()),
                                          static_cast<xmlSecSize>(pfx.size()), xmlSecKeyDataFormatPkcs12,
                                          senha.c_str(), nullptr, nullptr);
    if (!FChave) throw EVUDiDFeException("Erro: Falha ao ler a Chave Privada de DadosPFX");
    FChavePFX = pfx;
    FChaveSenha = marca;
  }
  // Signing only reads the key, so the kept one serves every signature (a duplicate would cost
  // as much as the signature: OpenSSL copies a key by encoding and decoding it).
  FdsigCtx->signKey = FChave;
  // Limits references to the empty URI and to "#..." within the document; xmlsec refuses one that
  // points to a file or to the network.
  FdsigCtx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
}

// Prepares the text, parses it, signs the tree, and writes it back as text. The order matters:
// line breaks go before the digest is computed, the ID declaration must be there when the text is
// parsed, and the DTD is removed only once the signature is made.
std::string TDFeSSLXmlSignXmlSec::Assinar(const std::string &ConteudoXML, const std::string &docElement,
                                          const std::string &infElement, const std::string &SignatureNode,
                                          const std::string &SelectionNamespaces, const std::string &IdSignature,
                                          const std::string &IdAttr, const std::string &IdSignatureValue) {
  GarantirXmlSec();
  // A blank attribute name means "Id". The same value serves the DOCTYPE and the search for the
  // URI, which have to agree.
  std::string idAttr = TrimDFe(IdAttr).empty() ? "Id" : IdAttr;
  std::string xml = SemQuebras(ConteudoXML);
  bool utf8 = DeclaraUTF8(xml);
  // A declaration added here is removed again from the result, so the caller gets back a text
  // without one.
  if (!utf8) xml = ComDeclaracaoUTF8(xml);
  if (!infElement.empty()) InserirDoctype(xml, Doctype(infElement, idAttr));
  std::string uri = LocalizarURI(xml, docElement, idAttr);

  FUltimo.Liberar();
  DocPtr doc(LerDocumento(xml));
  if (!doc || !xmlDocGetRootElement(doc.get())) throw EVUDiDFeException("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");

  std::string out;
  try {
    CriarContextoAssinatura();
    std::string nome, ns;
    Padroes(SignatureNode, SelectionNamespaces, nome, ns);
    // A signature element already in the document is filled in; the template is inserted only if
    // none is found.
    xmlNodePtr assinatura = LocalizarNoAssinatura(doc.get(), infElement, nome, ns);
    if (!assinatura)
      assinatura = InserirTemplateAssinatura(
          doc.get(), ModeloAssinatura(uri, true, IdSignature, IdSignatureValue, FpDFeSSL->SSLDgst()), docElement);
    int rc = xmlSecDSigCtxSign(FdsigCtx, assinatura);
    if (rc < 0)
      throw EVUDiDFeException("Erro " + std::to_string(rc) + ": Falha ao assinar o Documento\r\n" +
                              (xmlSecErrorsGetMsg(2) ? xmlSecErrorsGetMsg(2) : ""));
    RemoverDTD(doc.get());
    // Done before saving, so the text and the tree that may be kept carry the same values.
    AjustarArvoreAoTexto(assinatura, FpDFeSSL->DadosCertificado().DERBase64());
    // Room for the text read and the signature's values.
    out = SalvarDocumento(doc.get(), xml.size() + 4096);
  } catch (...) {
    // The context lasts for one signature, so it is released on failure as well; the kept key
    // survives it.
    LiberarContexto();
    throw;
  }
  LiberarContexto();
  if (!utf8) out = RemoverDeclaracao(out);
  std::string salvo = RemoverQuebrasForaDaRaiz(out);
  out = NormalizarXMLAssinado(out, FpDFeSSL->DadosCertificado().DERBase64());
  if (!infElement.empty()) {
    std::string dtd = Doctype(infElement, idAttr);
    auto p = ProcurarTextoDFe(out, dtd);
    if (p != std::string::npos) out.erase(p, dtd.size());
  }
  // The tree serves the validation of this very text only when the text is the tree as written.
  if (utf8 && out == salvo) FUltimo.Guardar(doc.release(), std::move(salvo));
  return out;
}

bool TDFeSSLXmlSignXmlSec::Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro) {
  GarantirXmlSec();
  MsgErro.clear();
  // Validation reads the tree and never changes it, so the tree of the text just signed serves.
  xmlDocPtr lidoAgora = nullptr;
  xmlDocPtr doc = FUltimo.ParaOuLido(ConteudoXML, lidoAgora);
  // Owns only a tree parsed in this call. When the kept tree is used, lidoAgora is null and
  // nothing is freed here, since that tree belongs to FUltimo.
  DocPtr lido(lidoAgora);
  if (!doc || !xmlDocGetRootElement(doc)) {
    MsgErro = "Erro: unable to parse";
    return false;
  }
  TResultadoSchema r = ValidarDocumentoComSchema(doc, ArqSchema);
  switch (r.Etapa) {
    case TEtapaSchema::esValido: return true;
    case TEtapaSchema::esLeitura: MsgErro = "Erro: Schema não pode ser carregado ou está corrompido"; return false;
    case TEtapaSchema::esContextoParser: MsgErro = "Erro: unable to create a parser context for the schema"; return false;
    case TEtapaSchema::esSchema: MsgErro = "Error: the schema itself is not valid"; return false;
    case TEtapaSchema::esContextoValidacao: MsgErro = "Error: unable to create a validation context for the schema"; return false;
    case TEtapaSchema::esInvalido:
      // Shows the last error as "code - message". The message stays empty if the library reported
      // none; the full list is in ErrosDaUltimaValidacao.
      MsgErro = r.TemErro ? std::to_string(r.Codigo) + " - " + r.Mensagem : "";
      return false;
  }
  return false;
}

bool TDFeSSLXmlSignXmlSec::VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                                               const std::string &infElement, const std::string &SignatureNode,
                                               const std::string &SelectionNamespaces, const std::string &,
                                               const std::string &IdAttr) {
  GarantirXmlSec();
  std::string nome, ns;
  Padroes(SignatureNode, SelectionNamespaces, nome, ns);
  MsgErro.clear();
  std::string idAttr = TrimDFe(IdAttr).empty() ? "Id" : IdAttr;

  std::string certTexto;
  auto a = ConteudoXML.find("<X509Certificate>");
  auto b = a == std::string::npos ? a : ConteudoXML.find("</X509Certificate>", a);
  // 17 is the length of the opening tag: 15 letters and digits plus its two brackets. The search
  // is literal, so a tag with a prefix or attributes is not found and certTexto stays empty.
  if (b != std::string::npos) certTexto = ConteudoXML.substr(a + 17, b - a - 17);
  std::string der;
  DecodeBase64(certTexto, der);
  // Line breaks stay, unlike in Assinar: the digest covers the document as it was received, and
  // removing them would change it.
  std::string xml = ConteudoXML;
  if (!infElement.empty()) InserirDoctype(xml, Doctype(infElement, idAttr));

  xmlSecKeysMngrPtr mngr = xmlSecKeysMngrCreate();
  if (!mngr) {
    MsgErro = "Erro: Falha ao criar Gerenciador de Chaves \"xmlSecKeysMngrCreate\"";
    return false;
  }
  // Destroys the manager on each of the returns below.
  struct MngrFree {
    xmlSecKeysMngrPtr m;
    ~MngrFree() { xmlSecKeysMngrDestroy(m); }
  } mngrFree{mngr};
  if (xmlSecCryptoAppDefaultKeysMngrInit(mngr) < 0) {
    MsgErro = "Erro: Falha ao inicializar o Gerenciador de Chaves \"xmlSecCryptoAppDefaultKeysMngrInit\"";
    return false;
  }
  if (der.empty() || xmlSecCryptoAppKeysMngrCertLoadMemory(mngr, reinterpret_cast<const xmlSecByte *>(der.data()),
                                                          static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatDer,
                                                          xmlSecKeyDataTypeTrusted) < 0) {
    MsgErro = "Erro: Falha ao ler informação do Certificado no Gerenciador de Chaves";
    return false;
  }
  DocPtr doc(LerDocumento(xml));
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    MsgErro = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
    return false;
  }
  xmlNodePtr assinatura = LocalizarNoAssinatura(doc.get(), infElement, nome, ns);
  if (!assinatura || nome != reinterpret_cast<const char *>(assinatura->name)) {
    MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
    return false;
  }
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(mngr);
  if (!ctx) {
    MsgErro = "Erro: Falha ao criar Ctx \"xmlSecDSigCtxCreate\"";
    return false;
  }
  // Declared after the manager and the document, so it is destroyed before them, while what the
  // context refers to still exists.
  struct CtxFree {
    xmlSecDSigCtxPtr c;
    ~CtxFree() { xmlSecDSigCtxDestroy(c); }
  } ctxFree{ctx};
  ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
  // This key belongs to the context and is destroyed with it, unlike the lent FChave of the
  // signing path.
  ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte *>(der.data()),
                                              static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer, nullptr,
                                              nullptr, nullptr);
  if (!ctx->signKey) {
    MsgErro = "Erro: Falha ao ler a Chave Publica do Certificado";
    return false;
  }
  // A negative result means the check could not be carried out. A result of 0 does not yet mean a
  // valid signature: whether the digests and the value match is told by ctx->status, tested next.
  if (xmlSecDSigCtxVerify(ctx, assinatura) < 0) {
    MsgErro = "Erro: Falha na verificação da Assinatura";
    return false;
  }
  if (ctx->status != xmlSecDSigStatusSucceeded) {
    MsgErro = "Erro: Assinatura é inválida";
    return false;
  }
  return true;
}
