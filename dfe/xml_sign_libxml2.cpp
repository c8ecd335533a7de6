// TDFeSSLXmlSignLibXml2: enveloped XML-DSig with libxml2's C14N and the facade's digests.
#include "dfe/xml_sign_libxml2.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "dfe/dfe_exception.h"
#include "dfe/openssl_support.h"
#include "dfe/signature.h"
#include "dfe/ssl.h"
#include "dfe/xml_sign_schema.h"
#include "dfe/xml_sign_tree.h"

using namespace xmlsign;

namespace {

// Signs, validates and verifies documents on a libxml2 tree, with hashes, signatures and
// certificate data coming from the facade in FpDFeSSL. Assinar removes a signature found in the
// document, canonicalizes the content, inserts a template and fills it, and each of these steps
// depends on the one before. It leaves the finished tree and its text in FUltimo, which Validar
// can use for that same text. VerificarAssinatura parses its own tree and repeats the
// canonicalization. Signing and verifying both ask DefinirNoAssinaturaPadrao which node is the
// signature, so an override affects both.
struct DocFree {
  void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Never returns null, so callers use the result without a check. Getting the start node itself
// back counts as not found.
xmlNodePtr Exigir(xmlNodePtr inicio, const char *nome) {
  xmlNodePtr n = BuscarElemento(inicio, nome, "");
  if (!n || n == inicio) throw EVUDiDFeException(std::string("Node ") + nome + " não encontrado");
  return n;
}

// Returns the text between a and the next b after it. A missing mark and empty content both give
// an empty string, so callers can't tell them apart.
std::string EntreTextos(const std::string &s, const std::string &a, const std::string &b) {
  auto p = s.find(a);
  if (p == std::string::npos) return "";
  p += a.size();
  auto q = s.find(b, p);
  return q == std::string::npos ? "" : s.substr(p, q - p);
}

}  // namespace

TDFeSSLXmlSignLibXml2::~TDFeSSLXmlSignLibXml2() = default;

// Overwrites whatever the caller asked for, so the node name and namespace passed to Assinar and
// VerificarAssinatura take effect only if a descendant overrides this.
void TDFeSSLXmlSignLibXml2::DefinirNoAssinaturaPadrao(std::string &SignatureNode, std::string &SelectionNamespaces) {
  SignatureNode = "Signature";
  SelectionNamespaces = kDSigNamespace;
}

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string &ConteudoXML, const std::string &docElement,
                                           const std::string &infElement, const std::string &SignatureNode,
                                           const std::string &SelectionNamespaces, const std::string &IdSignature,
                                           const std::string &IdAttr, const std::string &IdSignatureValue) {
  std::string xml = SemQuebras(ConteudoXML);
  bool utf8 = DeclaraUTF8(xml);
  // The declaration is added for parsing and taken off again after saving, so the result carries
  // one only if the input declared UTF-8.
  if (!utf8) xml = ComDeclaracaoUTF8(xml);
  std::string uri = LocalizarURI(xml, docElement, IdAttr);

  xmlResetLastError();
  // Dropped before the new work starts, so a signing that fails halfway leaves no earlier document
  // behind for Validar.
  FUltimo.Liberar();
  DocPtr doc(LerDocumento(xml));
  if (!doc) throw EVUDiDFeException(AnexarErroLibXml2("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));

  std::string nome = SignatureNode, ns = SelectionNamespaces;
  DefinirNoAssinaturaPadrao(nome, ns);
  // The old signature has to go before canonicalization, or it would become part of the digested
  // content.
  UnlinkAndFree(LocalizarNoAssinatura(doc.get(), infElement, nome, ns));

  // An empty URI refers to the whole document, any other to infElement alone. Either way this must
  // run before the template is inserted, because the digest of an enveloped signature leaves the
  // signature itself out.
  std::string canonico = uri.empty() ? CanonizarNo(doc.get(), nullptr) : CanonizarElemento(doc.get(), infElement);
  // The template names SHA-1 for every digest but SHA-256 and SHA-512, so the values use SHA-1 too.
  TSSLDgst dgst = DigestDoModelo(FpDFeSSL->SSLDgst());
  xmlNodePtr assinatura = InserirTemplateAssinatura(
      doc.get(), ModeloAssinatura(uri, true, IdSignature, IdSignatureValue, dgst), docElement);

  // DigestValue lies inside SignedInfo, so it must be filled before SignedInfo is canonicalized.
  // The last argument is false for this plain digest and true for the signature below.
  DefinirConteudo(Exigir(assinatura, "DigestValue"),
                  FpDFeSSL->CalcHash(canonico, dgst, TSSLHashOutput::outBase64, false));
  // Canonicalized in its place in the tree, so the namespaces in scope there take part. A change
  // to SignedInfo after this line would invalidate the signature.
  std::string signedInfo = CanonizarNo(doc.get(), Exigir(assinatura, "SignedInfo"));
  DefinirConteudo(Exigir(assinatura, "SignatureValue"),
                  FpDFeSSL->CalcHash(signedInfo, dgst, TSSLHashOutput::outBase64, true));
  DefinirConteudo(Exigir(assinatura, "X509Certificate"), FpDFeSSL->DadosCertificado().DERBase64());

  std::string out = SalvarDocumento(doc.get());
  if (!utf8) out = RemoverDeclaracao(out);
  out = RemoverQuebrasForaDaRaiz(out);
  // Stored after the last text edit, because Validar looks the tree up by the very text returned
  // here. release hands the tree to FUltimo, so doc no longer frees it.
  FUltimo.Guardar(doc.release(), out);
  return out;
}

bool TDFeSSLXmlSignLibXml2::Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro) {
  MsgErro.clear();
  xmlResetLastError();
  // Validation reads the tree and never changes it, so the tree of the text just signed serves.
  xmlDocPtr lidoAgora = nullptr;
  xmlDocPtr doc = FUltimo.ParaOuLido(ConteudoXML, lidoAgora);
  // Owns only a tree that was parsed in this call. One held by FUltimo stays there, and a null
  // pointer frees nothing.
  DocPtr lido(lidoAgora);
  if (!doc || !xmlDocGetRootElement(doc)) {
    MsgErro = AnexarErroLibXml2("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
    return false;
  }
  TResultadoSchema r = ValidarDocumentoComSchema(doc, ArqSchema);
  // Adds code and reason only when the schema step reported an error: code 42 turns "Erro: Schema
  // inválido" into "Erro: Schema inválido --> 42 - " and the message.
  auto anexar = [&](const std::string &texto) {
    return r.TemErro ? texto + " --> " + std::to_string(r.Codigo) + " - " + r.Mensagem : texto;
  };
  switch (r.Etapa) {
    case TEtapaSchema::esValido: return true;
    case TEtapaSchema::esLeitura:
    case TEtapaSchema::esContextoParser:
      MsgErro = anexar("Error: não foi possivel criar um contexto de validação para o Schema");
      return false;
    case TEtapaSchema::esSchema: MsgErro = anexar("Erro: Schema inválido"); return false;
    case TEtapaSchema::esContextoValidacao: MsgErro = anexar("Erro: Não foi possivel criar um contexto para o Schema"); return false;
    case TEtapaSchema::esInvalido:
      MsgErro = r.TemErro ? anexar("") : "Erro indefinido, ao validar o Documento com o Schema";
      return false;
  }
  return false;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                                                const std::string &infElement, const std::string &SignatureNode,
                                                const std::string &SelectionNamespaces, const std::string &,
                                                const std::string &) {
  MsgErro.clear();
  // The destructor unloads the certificate on each way out, early returns and exceptions included,
  // so the public certificate loaded below doesn't stay in the facade after the check.
  struct Descarregar {
    TDFeSSL *ssl;
    ~Descarregar() { ssl->DescarregarCertificado(); }
  } descarregar{FpDFeSSL};

  xmlResetLastError();
  // Parsed afresh, since the branch for an empty URI changes the tree and the one in FUltimo must
  // keep matching its text.
  DocPtr doc(LerDocumento(ConteudoXML));
  if (!doc) {
    MsgErro = AnexarErroLibXml2("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
    return false;
  }
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!root) {
    MsgErro = "Erro: Falha ao localizar o nó Raiz";
    return false;
  }
  std::string nome = SignatureNode, ns = SelectionNamespaces;
  DefinirNoAssinaturaPadrao(nome, ns);
  xmlNodePtr assinatura = LocalizarNoAssinatura(doc.get(), infElement, nome, ns);
  if (!assinatura) {
    MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
    return false;
  }
  // The text is saved while the node is still in the tree: it supplies the URI and the algorithm,
  // and it is what gets reinserted below.
  std::string texto = SalvarNo(doc.get(), assinatura);
  std::string uri = EntreTextos(texto, "<Reference URI=\"", "\">");
  std::string digestValue;
  // Read and decoded before the branch below may free the node.
  DecodeBase64(ConteudoDe(Exigir(assinatura, "DigestValue")), digestValue);
  // One algorithm serves both the digest and the signature, just as Assinar uses one for both. An
  // unsupported name throws.
  TSSLDgst dgst = LerAlgoritmoAssinatura(texto);

  std::string canonico;
  if (!uri.empty()) {
    canonico = CanonizarElemento(doc.get(), infElement);
  } else {
    // For the whole document the signature is taken out, so the canonical text matches what
    // Assinar digested. It is put back afterwards because SignedInfo, SignatureValue and the
    // certificate are still looked up in this tree.
    xmlUnlinkNode(assinatura);
    xmlFreeNode(assinatura);
    canonico = CanonizarNo(doc.get(), nullptr);
    assinatura = InserirTemplateAssinatura(doc.get(), texto, "");
  }
  // The content is checked first, so a changed document is reported as such before a certificate
  // is loaded.
  if (!FpDFeSSL->ValidarHash(canonico, dgst, digestValue, false)) {
    MsgErro = "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado";
    return false;
  }
  // Must come before the last ValidarHash, which checks the signature against the certificate
  // loaded here.
  FpDFeSSL->CarregarCertificadoPublico(ConteudoDe(Exigir(root, "X509Certificate")));
  std::string signedInfo = CanonizarElemento(doc.get(), "SignedInfo");
  std::string valor;
  DecodeBase64(ConteudoDe(Exigir(root, "SignatureValue")), valor);
  return FpDFeSSL->ValidarHash(signedInfo, dgst, valor, true);
}
