// The C measuring stick of the signers: a text signed and schema-validated directly on libxml2 and
// xmlsec1, as a C program would do it, with the key and the schema read once by the caller.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <benchmark/benchmark.h>

#include <string>

namespace benchsupport {

// Parses the text, marks the Id of infNFe, adds the enveloped template (C14N, SHA-1, RSA-SHA1, the
// certificate) as the root's last child, signs with `key` (lent), writes the signed text and validates
// that tree with `schema`. False when anything fails.
inline bool AssinarEValidarDireto(const std::string &xml, xmlSecKeyPtr key, xmlSchemaPtr schema) {
  bool ok = true;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return false;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  xmlNodePtr inf = xmlSecFindNode(root, BAD_CAST "infNFe", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
  xmlAttrPtr id = inf ? xmlHasProp(inf, BAD_CAST "Id") : nullptr;
  if (!id) {
    xmlFreeDoc(doc);
    return false;
  }
  xmlChar *idValue = xmlNodeListGetString(doc, id->children, 1);
  xmlAddID(nullptr, doc, idValue, id);
  const std::string uri = std::string("#") + reinterpret_cast<const char *>(idValue);
  xmlFree(idValue);
  xmlNodePtr sig = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
  xmlAddChild(root, sig);
  xmlNodePtr ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.c_str(), nullptr);
  xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
  xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
  xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr));
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
  ctx->signKey = key;
  if (xmlSecDSigCtxSign(ctx, sig) < 0) ok = false;
  ctx->signKey = nullptr;
  xmlSecDSigCtxDestroy(ctx);
  xmlBufferPtr buf = xmlBufferCreate();
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_EMPTY);
  xmlSaveDoc(save, doc);
  xmlSaveClose(save);
  benchmark::DoNotOptimize(xmlBufferContent(buf));
  xmlBufferFree(buf);
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  if (xmlSchemaValidateDoc(vctx, doc) != 0) ok = false;
  xmlSchemaFreeValidCtxt(vctx);
  xmlFreeDoc(doc);
  return ok;
}

}  // namespace benchsupport
