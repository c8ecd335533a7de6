// The object model over the libxml2 tree: wrappers own each other as the tree does.
#include "dfe/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>

#include "dfe/dfe_text.h"

namespace {

// The pointer borrows the string's buffer, so it is valid only while that string lives and stays
// unchanged. The library reads up to the first NUL.
const xmlChar *X(const std::string &s) { return reinterpret_cast<const xmlChar *>(s.c_str()); }

// A null pointer, such as the prefix of a default namespace, becomes an empty string.
std::string S(const xmlChar *s) { return s ? std::string(reinterpret_cast<const char *>(s)) : std::string(); }

// Takes ownership of a string the library allocated for the caller and frees it after copying.
// Strings that still belong to a node, such as its name, must go through S instead.
std::string Taken(xmlChar *s) {
  std::string out = S(s);
  xmlFree(s);
  return out;
}

// Parser start-up runs once per process even if several threads create their first document
// together.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

void SilentError(void *, xmlErrorPtr) {}

// Libxml2 messages end in a line break, hence the trim. The fallback serves when no error, or one
// without text, is recorded.
std::string LastErrorText(const char *fallback) {
  const xmlError *err = xmlGetLastError();
  if (err && err->message) return TrimDFe(err->message);
  return fallback;
}

// Namespace pointers of a subtree follow a declaration that takes another's place.
void ReplaceNsRefsTree(xmlNodePtr root, xmlNsPtr from, xmlNsPtr to) {
  // The walk visits the element, its attributes and its child elements, because both kinds of node
  // hold bare pointers to a declaration. A pointer left behind would refer to freed memory once
  // the caller frees the old one.
  if (!root) return;
  if (root->ns == from) root->ns = to;
  for (xmlAttrPtr a = root->properties; a; a = a->next)
    if (a->ns == from) a->ns = to;
  for (xmlNodePtr c = root->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) ReplaceNsRefsTree(c, from, to);
}

// Level 0 and format 0 add no indentation, so the text shows the node as the tree holds it,
// whatever SaveOptions says. Declarations made on ancestors are not repeated in the output.
std::string Serialize(xmlDocPtr doc, xmlNodePtr node) {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlNodeDump(buf, doc, node, 0, 0);
  std::string out(reinterpret_cast<const char *>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return out;
}

// Walks the format and the text side by side: "15/03/2024" with "dd/mm/yyyy" takes 15, skips one
// character, takes 3, skips one, then takes 2024. Month is mm and minute is nn. Text left over
// after the format ends is ignored.
DfeDateTime ParsePattern(const std::string &text, const std::string &format) {
  // Parts the format doesn't mention keep these values, so "hh:nn" yields a time on 1899-12-30.
  int y = 1899, m = 12, d = 30, h = 0, n = 0, s = 0;
  size_t ti = 0;
  // Reads exactly len digits and moves the text position on. Short text or a non-digit raises, so
  // "5/" fails for a two-digit day.
  auto take = [&](size_t len, int &out) {
    if (ti + len > text.size()) throw EDFeConvertError("'" + text + "' não é uma data e hora válida");
    int v = 0;
    for (size_t k = 0; k < len; ++k) {
      const char c = text[ti + k];
      if (c < '0' || c > '9') throw EDFeConvertError("'" + text + "' não é uma data e hora válida");
      v = v * 10 + (c - '0');
    }
    ti += len;
    out = v;
  };
  // Lower case makes the tokens case-insensitive: MM and mm both mean the month.
  const std::string f = MinusculasAsciiDFe(format);
  // The four-digit year is tested before the two-digit one, which would otherwise match its first
  // half. A two-digit year counts from 2000, so "24" gives 2024. Other characters, a lone d or m
  // included, skip one text character without comparing it.
  for (size_t fi = 0; fi < f.size();) {
    if (f.compare(fi, 4, "yyyy") == 0) { take(4, y); fi += 4; }
    else if (f.compare(fi, 2, "yy") == 0) { take(2, y); y += 2000; fi += 2; }
    else if (f.compare(fi, 2, "mm") == 0) { take(2, m); fi += 2; }
    else if (f.compare(fi, 2, "dd") == 0) { take(2, d); fi += 2; }
    else if (f.compare(fi, 2, "hh") == 0) { take(2, h); fi += 2; }
    else if (f.compare(fi, 2, "nn") == 0) { take(2, n); fi += 2; }
    else if (f.compare(fi, 2, "ss") == 0) { take(2, s); fi += 2; }
    else { ++fi; ++ti; }
  }
  // The digits were only checked for being digits, so a month such as 13 can still reach this
  // call.
  return DfeDateTime::EncodeChecked(y, m, d, h, n, s);
}

}  // namespace

_xmlDoc *VUDiXmlParse(const std::string &text) {
  InitLibrary();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw EVUDiXmlException("Não foi possível carregar a biblioteca LibXml2.");
  // Errors are kept in the context for the message, not printed.
  ctxt->sax->serror = SilentError;
  // No network, no external entities or DTD loading, no entity substitution.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                    XML_PARSE_NONET);
  // The message is copied out before the context is freed, because the error record belongs to the
  // context.
  std::string message;
  if (!doc || !ctxt->wellFormed) {
    const xmlError *err = xmlCtxtGetLastError(ctxt);
    message = err && err->message ? TrimDFe(err->message) : "Erro ao ler o XML";
    if (doc) xmlFreeDoc(doc);
    doc = nullptr;
  }
  xmlFreeParserCtxt(ctxt);
  if (!doc) throw EVUDiXmlException(message);
  return doc;
}

// ---- lists

namespace {
// Text and comment nodes carry names too ("text", "comment"); lookups want elements.
bool IsElement(const TVUDiXmlNode &n) { return n.NodeType() == TVUDiXmlNodeType::ntElement; }
}  // namespace

// Looks at direct children only and returns the first match in list order, or null. The comparison
// uses the stored name, so a parsed element matches without its prefix.
TVUDiXmlNode *TVUDiXMLNodeList::Find(const std::string &Name) const {
  for (const auto &n : items_)
    if (IsElement(*n) && n->Name() == Name) return n.get();
  return nullptr;
}

std::vector<TVUDiXmlNode *> TVUDiXMLNodeList::FindAll(const std::string &Name) const {
  std::vector<TVUDiXmlNode *> out;
  for (const auto &n : items_)
    if (IsElement(*n) && n->Name() == Name) out.push_back(n.get());
  return out;
}

// Like Find, but also matches names that carry a prefix in the name itself, as elements made by
// CreateElement can.
TVUDiXmlNode *TVUDiXMLNodeList::FindAnyNs(const std::string &Name) const {
  for (const auto &n : items_)
    if (IsElement(*n) && n->LocalName() == Name) return n.get();
  return nullptr;
}

std::vector<TVUDiXmlNode *> TVUDiXMLNodeList::FindAllAnyNs(const std::string &Name) const {
  std::vector<TVUDiXmlNode *> out;
  for (const auto &n : items_)
    if (IsElement(*n) && n->LocalName() == Name) out.push_back(n.get());
  return out;
}

// Matches by address, so an equal-looking node from another parent raises. Erasing runs the node's
// destructor, which frees its subtree; pointers to anything in it are dead afterwards.
void TVUDiXMLNodeList::Remove(TVUDiXmlNode *Item) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const auto &p) { return p.get() == Item; });
  if (it == items_.end()) throw EVUDiXmlException("Item não se encontra na lista.");
  items_.erase(it);
}

TVUDiXmlAttribute *TVUDiXMLAttributeList::GetItem(const std::string &AName) const {
  for (const auto &a : items_)
    if (a->Name() == AName) return a.get();
  return nullptr;
}

// Erasing the wrapper also removes the attribute from the element, through the wrapper's
// destructor.
void TVUDiXMLAttributeList::Remove(TVUDiXmlAttribute *Item) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const auto &p) { return p.get() == Item; });
  if (it == items_.end()) throw EVUDiXmlException("Item não se encontra na lista.");
  items_.erase(it);
}

// SetNamespace only declares the namespace; the element joins it here.
TVUDiXmlNamespace *TVUDiXMLNamespaceList::Add(const std::string &ANamespace, const std::string &APrefix) {
  TVUDiXmlNamespace *ns = parent_->SetNamespace(ANamespace, APrefix);
  // The library appends new declarations at the end of the list, so the last entry is the one just
  // made.
  xmlNsPtr declared = parent_->XmlNode()->nsDef;
  while (declared && declared->next) declared = declared->next;
  xmlSetNs(parent_->XmlNode(), declared);
  return ns;
}

// Elements and attributes of the parent's subtree that used the declaration end up without a
// namespace.
void TVUDiXMLNamespaceList::Remove(TVUDiXmlNamespace *Item) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const auto &p) { return p.get() == Item; });
  if (it == items_.end()) throw EVUDiXmlException("Item não se encontra na lista.");
  items_.erase(it);
}

// ---- attribute

TVUDiXmlAttribute::~TVUDiXmlAttribute() {
  // Removing the property also frees it, so the owning element must still exist at this point.
  if (attr_) xmlRemoveProp(attr_);
}

std::string TVUDiXmlAttribute::Name() const { return S(attr_->name); }

// The library attribute is deleted and created again under the new name, which puts it last on the
// element, while the wrapper keeps its place in the list.
void TVUDiXmlAttribute::SetName(const std::string &value) {
  if (TrimDFe(value).empty()) throw EVUDiXmlException("O nome do atributo não pode ser vazio.");
  // Read before the removal, which frees the attribute along with its value.
  const std::string content = Content();
  xmlNodePtr owner = node_->XmlNode();
  xmlRemoveProp(attr_);
  attr_ = xmlSetProp(owner, X(value), X(content));
  if (!attr_) throw EVUDiXmlException("Erro ao adicionar atributo");
}

std::string TVUDiXmlAttribute::Content() const {
  return Taken(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr_)));
}

void TVUDiXmlAttribute::SetContent(const std::string &value) {
  // Passing the attribute's own namespace and name makes the library update that one instead of
  // adding a second.
  xmlAttrPtr a = xmlSetNsProp(node_->XmlNode(), attr_->ns, attr_->name, X(value));
  if (!a) throw EVUDiXmlException("Erro ao adicionar atributo");
  attr_ = a;
}

// ---- namespace

TVUDiXmlNamespace::~TVUDiXmlNamespace() {
  if (!ns_) return;
  xmlNodePtr owner = node_->XmlNode();
  if (owner) {
    // Following the address of each link lets the head and the middle of the list be unlinked by
    // the same code.
    for (xmlNsPtr *link = &owner->nsDef; *link; link = &(*link)->next)
      if (*link == ns_) {
        *link = ns_->next;
        break;
      }
    // A declaration is in scope only within its owner's subtree, so clearing the references there
    // is enough before it is freed.
    ReplaceNsRefsTree(owner, ns_, nullptr);
  }
  ns_->next = nullptr;
  xmlFreeNs(ns_);
}

std::string TVUDiXmlNamespace::Prefixo() const { return S(ns_->prefix); }
void TVUDiXmlNamespace::SetPrefixo(const std::string &value) { Replace(Content(), value); }
std::string TVUDiXmlNamespace::Content() const { return S(ns_->href); }
void TVUDiXmlNamespace::SetContent(const std::string &value) { Replace(value, Prefixo()); }

// Swaps in a new declaration at the same position in the owner's list, so the order of
// declarations is kept, and then redirects the subtree to it. The old one is freed last, when
// nothing there refers to it any more.
void TVUDiXmlNamespace::Replace(const std::string &href, const std::string &prefix) {
  // Created without an owner, since the library refuses a second declaration of the same prefix on
  // one element. A blank prefix means the default namespace.
  xmlNsPtr fresh = xmlNewNs(nullptr, X(href), TrimDFe(prefix).empty() ? nullptr : X(prefix));
  if (!fresh) throw EVUDiXmlException("Erro ao adicionar namespace");
  xmlNodePtr owner = node_->XmlNode();
  for (xmlNsPtr *link = &owner->nsDef; *link; link = &(*link)->next)
    if (*link == ns_) {
      fresh->next = ns_->next;
      *link = fresh;
      break;
    }
  ReplaceNsRefsTree(owner, ns_, fresh);
  ns_->next = nullptr;
  xmlFreeNs(ns_);
  ns_ = fresh;
}

// ---- node

TVUDiXmlNode::TVUDiXmlNode(TVUDiXmlDocument *document, _xmlNode *node)
    : document_(document), node_(node), childrens_(this), attributes_(this), namespaces_(this) {
  // Both pointers are required, as the other methods use them without checking.
  if (!document) throw EVUDiXmlException("XmlDocument não pode ser nulo.");
  if (!node) throw EVUDiXmlException("XmlNode não pode ser nulo.");
  // An entity reference's children belong to the entity declaration, not to it.
  if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_FRAG_NODE) return;
  // Each child wrapper builds its own children in turn, so the wrapper tree matches the library
  // tree when the constructor returns.
  for (xmlNodePtr c = node->children; c; c = c->next)
    childrens_.items_.push_back(std::make_unique<TVUDiXmlNode>(document, c));
  // A fragment gets child wrappers only; attributes and declarations exist only on elements.
  if (node->type != XML_ELEMENT_NODE) return;
  for (xmlAttrPtr a = node->properties; a; a = a->next)
    attributes_.items_.push_back(std::make_unique<TVUDiXmlAttribute>(this, a));
  for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
    namespaces_.items_.push_back(std::make_unique<TVUDiXmlNamespace>(this, ns));
}

TVUDiXmlNode::~TVUDiXmlNode() {
  // Null after AppendChild merged this text into a neighbour; the library has already freed the
  // node.
  if (!node_) return;
  // Wrappers go first, while the library node they refer to still exists, and declarations go
  // after the children and attributes that may use them. Freeing the node first would leave each
  // wrapper to free its part a second time.
  childrens_.items_.clear();
  attributes_.items_.clear();
  namespaces_.items_.clear();
  // Freeing a node doesn't repair its neighbours' links, so it is unlinked first.
  xmlUnlinkNode(node_);
  xmlFreeNode(node_);
}

std::string TVUDiXmlNode::Name() const { return S(node_->name); }

void TVUDiXmlNode::SetName(const std::string &value) {
  if (TrimDFe(value).empty()) throw EVUDiXmlException("O nome do nó não pode ser vazio.");
  xmlNodeSetName(node_, X(value));
}

// The parser moves a prefix into the namespace, but CreateElement leaves "ds:Signature" whole in
// the name. Here the colon is at 2 and the result is "Signature"; a name without a colon returns
// unchanged.
std::string TVUDiXmlNode::LocalName() const {
  const std::string name = Name();
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string TVUDiXmlNode::Content() const { return Taken(xmlNodeGetContent(node_)); }

// Adds to what the node already holds rather than replacing it.
void TVUDiXmlNode::SetContent(const std::string &value) {
  // For "<![CDATA[a<b]]>" the marker is at 0, the text starts at 9 and ends at 12, leaving "a<b".
  // Without an opening marker the text starts at 0, and without a closing one it runs to the end.
  if (value.find("CDATA") != std::string::npos) {
    const size_t a = value.find("<![CDATA[");
    const size_t start = a == std::string::npos ? 0 : a + 9;
    const size_t b = value.find("]]>", start);
    const std::string text = value.substr(start, b == std::string::npos ? std::string::npos : b - start);
    AppendChild(document_->CreateCDATA(text));
  } else {
    // The value is raw text: characters such as < and & are escaped when the tree is written. The
    // text node made here gets no wrapper in the child list.
    xmlNodeAddContent(node_, X(value));
  }
}

std::string TVUDiXmlNode::OuterXml() const { return Serialize(document_->XmlDoc(), node_); }

// Serializes child by child, so the element's own tags stay out. A node without children gives an
// empty string.
std::string TVUDiXmlNode::InnerXml() const {
  std::string out;
  for (xmlNodePtr c = node_->children; c; c = c->next) out += Serialize(document_->XmlDoc(), c);
  return out;
}

TVUDiXmlNodeType TVUDiXmlNode::NodeType() const {
  const int t = static_cast<int>(node_->type);
  // The library's type numbers equal the positions in TVUDiXmlNodeType: 1 is an element, 3 text,
  // 21 the last.
  return t >= 1 && t <= 21 ? static_cast<TVUDiXmlNodeType>(t) : TVUDiXmlNodeType::ntUnknown;
}

TVUDiXmlNode *TVUDiXmlNode::AddChild(const std::string &AName, const std::string &ANamespace, const std::string &APrefix) {
  return AppendChild(document_->CreateElement(AName, ANamespace, APrefix));
}

// Ownership passes to this node. On failure the result is null and the node given is destroyed
// with its wrapper.
TVUDiXmlNode *TVUDiXmlNode::AppendChild(std::unique_ptr<TVUDiXmlNode> ANode) {
  if (!ANode) return nullptr;
  xmlNodePtr given = ANode->node_;
  xmlNodePtr added = xmlAddChild(node_, given);
  if (!added) return nullptr;
  if (added != given) {
    // The library merged adjacent text and freed the node given.
    ANode->node_ = nullptr;
    // The merged text lives on in the neighbour, so that one's wrapper is returned, or null if the
    // neighbour has none, as with text added by SetContent.
    for (const auto &c : childrens_.items_)
      if (c->node_ == added) return c.get();
    return nullptr;
  }
  // A node created by another document must use this one from now on, for serializing and for new
  // CDATA.
  ANode->AdoptDocument(document_);
  childrens_.items_.push_back(std::move(ANode));
  return childrens_.items_.back().get();
}

void TVUDiXmlNode::ImportXml(const std::string &AXmlString) {
  if (AXmlString.empty()) return;
  // The temporary root lets the text hold several siblings, such as "<x/><y/>". An XML declaration
  // inside the text is malformed there and raises.
  xmlDocPtr temp = VUDiXmlParse("<a>" + AXmlString + "</a>");
  xmlNodePtr wrapper = xmlDocGetRootElement(temp);
  for (xmlNodePtr c = wrapper ? wrapper->children : nullptr; c; c = c->next) {
    // Text and comments at the top level are dropped; those inside the imported elements are
    // copied with them.
    if (c->type != XML_ELEMENT_NODE) continue;
    // A deep copy is needed because the temporary document is freed below with its nodes.
    xmlNodePtr copy = xmlDocCopyNode(c, document_->XmlDoc(), 1);
    if (copy) AppendChild(std::make_unique<TVUDiXmlNode>(document_, copy));
  }
  xmlFreeDoc(temp);
}

TVUDiXmlAttribute *TVUDiXmlNode::SetAttribute(const std::string &AName, const std::string &AContent) {
  xmlAttrPtr a = xmlSetProp(node_, X(AName), X(AContent));
  if (!a) throw EVUDiXmlException("Erro ao adicionar atributo");
  // For a name already present the library updates and returns the same attribute. Finding its
  // wrapper keeps one owner per attribute, where a second would free it again.
  for (const auto &w : attributes_.items_)
    if (w->attr_ == a) return w.get();
  attributes_.items_.push_back(std::make_unique<TVUDiXmlAttribute>(this, a));
  return attributes_.items_.back().get();
}

// Declares the namespace without putting the element in it. A prefix already declared on this node
// makes the library return null, which raises.
TVUDiXmlNamespace *TVUDiXmlNode::SetNamespace(const std::string &AHref, const std::string &APrefix) {
  if (TrimDFe(AHref).empty()) throw EVUDiXmlException("Erro Namespace não pode ser vazio ou nulo");
  xmlNsPtr ns = xmlNewNs(node_, X(AHref), TrimDFe(APrefix).empty() ? nullptr : X(APrefix));
  if (!ns) throw EVUDiXmlException("Erro ao adicionar namespace");
  namespaces_.items_.push_back(std::make_unique<TVUDiXmlNamespace>(this, ns));
  return namespaces_.items_.back().get();
}

// Advances a cursor kept in the node: with two children the calls give index 0, index 1, then
// false, and the cursor is back at -1. Leaving a loop early makes the next call resume there.
// Removing the current child during a loop skips the one after it.
bool TVUDiXmlNode::GetNextChild(TVUDiXmlNode *&Item) {
  if (++childIndex_ < childrens_.Count()) {
    Item = childrens_.Item(childIndex_);
    return true;
  }
  childIndex_ = -1;
  return false;
}

bool TVUDiXmlNode::GetNextAttribute(TVUDiXmlAttribute *&Item) {
  if (++attributeIndex_ < attributes_.Count()) {
    Item = attributes_.Item(attributeIndex_);
    return true;
  }
  attributeIndex_ = -1;
  return false;
}

bool TVUDiXmlNode::GetNextNamespace(TVUDiXmlNamespace *&Item) {
  if (++namespaceIndex_ < namespaces_.Count()) {
    Item = namespaces_.Item(namespaceIndex_);
    return true;
  }
  namespaceIndex_ = -1;
  return false;
}

int64_t TVUDiXmlNode::AsInteger() const {
  const std::string t = TrimDFe(Content());
  int64_t v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be the number: empty text, "12a", "12.5" and values beyond 64 bits all
  // raise.
  if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
    throw EDFeConvertError("'" + t + "' não é um número inteiro válido");
  return v;
}

double TVUDiXmlNode::AsDouble() const {
  const std::string t = TrimDFe(Content());
  double v = 0;
  // The decimal mark is a point whatever the locale, so "1,5" stops at the comma and raises.
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
    throw EDFeConvertError("'" + t + "' não é um número válido");
  return v;
}

DfeDateTime TVUDiXmlNode::AsDateTime(const std::string &Format) const {
  const std::string t = TrimDFe(Content());
  return Format.empty() ? DfeValue(t).AsDateTime() : ParsePattern(t, Format);
}

DfeDateTime TVUDiXmlNode::AsDate(const std::string &Format) const {
  const DfeDateTime v = AsDateTime(Format);
  // The whole part of the serial is the day: 45000.75 gives 45000.
  return DfeDateTime{static_cast<double>(static_cast<int64_t>(v.Serial))};
}

DfeDateTime TVUDiXmlNode::AsTime(const std::string &Format) const {
  const DfeDateTime v = AsDateTime(Format);
  // The fraction is the time of day: 45000.75 gives 0.75, which is 18:00.
  return DfeDateTime{v.Serial - static_cast<double>(static_cast<int64_t>(v.Serial))};
}

// Goes through the whole subtree, since each wrapper holds its own document pointer.
void TVUDiXmlNode::AdoptDocument(TVUDiXmlDocument *doc) {
  document_ = doc;
  for (const auto &c : childrens_.items_) c->AdoptDocument(doc);
}

// ---- document

TVUDiXmlDocument::TVUDiXmlDocument(const std::string &AName, const std::string &ANamespace, const std::string &APrefix) {
  InitLibrary();
  doc_ = xmlNewDoc(X("1.0"));
  if (!doc_) throw EVUDiXmlException("Não foi possível carregar a biblioteca LibXml2.");
  if (!AName.empty()) SetRoot(CreateElement(AName, ANamespace, APrefix));
}

TVUDiXmlDocument::~TVUDiXmlDocument() {
  // The root wrapper must go while the document exists, because it unlinks and frees its own
  // nodes. Left to member destruction, it would run after the tree was freed.
  root_.reset();
  xmlFreeDoc(doc_);
}

std::string TVUDiXmlDocument::Name() const { return root_ ? root_->Name() : std::string(); }

void TVUDiXmlDocument::SetRoot(std::unique_ptr<TVUDiXmlNode> node) {
  // The old root leaves the tree first, so the library has nothing to displace. A null node
  // therefore leaves the document without a root.
  root_.reset();
  if (!node) return;
  xmlDocSetRootElement(doc_, node->XmlNode());
  node->AdoptDocument(this);
  root_ = std::move(node);
}

// The element isn't in the tree yet: the returned pointer owns it until AppendChild or SetRoot
// takes it, and dropping the pointer frees it.
std::unique_ptr<TVUDiXmlNode> TVUDiXmlDocument::CreateElement(const std::string &AName, const std::string &ANamespace,
                                                              const std::string &APrefix) {
  xmlNodePtr node = xmlNewDocNode(doc_, nullptr, X(AName), nullptr);
  if (!node) throw EVUDiXmlException("O nome do nó não pode ser vazio.");
  auto wrapper = std::make_unique<TVUDiXmlNode>(this, node);
  if (!ANamespace.empty()) wrapper->SetNamespace(ANamespace, APrefix);
  return wrapper;
}

std::unique_ptr<TVUDiXmlNode> TVUDiXmlDocument::CreateCDATA(const std::string &AContent) {
  xmlNodePtr node = xmlNewCDataBlock(doc_, X(AContent), static_cast<int>(AContent.size()));
  return std::make_unique<TVUDiXmlNode>(this, node);
}

void TVUDiXmlDocument::Clear() { root_.reset(); }

std::string TVUDiXmlDocument::Xml() const {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buf, "UTF-8", SaveOptions);
  if (!ctxt) {
    xmlBufferFree(buf);
    throw EVUDiXmlException(LastErrorText("Erro ao gerar o XML"));
  }
  // The result is checked only after the close, so the save context is released on failure too.
  // Closing also flushes the remaining output, and the buffer is complete only then.
  const long written = xmlSaveDoc(ctxt, doc_);
  xmlSaveClose(ctxt);
  if (written < 0) {
    xmlBufferFree(buf);
    throw EVUDiXmlException(LastErrorText("Erro ao gerar o XML"));
  }
  std::string out(reinterpret_cast<const char *>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return out;
}

void TVUDiXmlDocument::SaveToFile(const std::string &AFilename) const {
  xmlSaveCtxtPtr ctxt = xmlSaveToFilename(AFilename.c_str(), "UTF-8", SaveOptions);
  // The temporary message lives until the end of this statement, long enough for LastErrorText to
  // copy it.
  if (!ctxt) throw EVUDiXmlException(LastErrorText(("Erro ao gravar o arquivo " + AFilename).c_str()));
  const long written = xmlSaveDoc(ctxt, doc_);
  // The close comes first in the test so that it always runs. Its own result counts as well,
  // because a write error may only show in the final flush.
  if (xmlSaveClose(ctxt) < 0 || written < 0)
    throw EVUDiXmlException(LastErrorText(("Erro ao gravar o arquivo " + AFilename).c_str()));
}

void TVUDiXmlDocument::SaveToStream(std::ostream &AStream) const { AStream << Xml(); }

void TVUDiXmlDocument::LoadFromXml(const std::string &AXmlDocument) {
  // Parsing comes before any change, so a failure leaves the current tree alone.
  xmlDocPtr fresh = VUDiXmlParse(AXmlDocument);
  xmlNodePtr root = xmlDocGetRootElement(fresh);
  if (!root) {
    xmlFreeDoc(fresh);
    throw EVUDiXmlException(LastErrorText("Documento XML sem elemento raiz"));
  }
  // The old wrappers free their nodes before the old document goes. Pointers to earlier nodes are
  // invalid from here on.
  root_.reset();
  xmlFreeDoc(doc_);
  doc_ = fresh;
  root_ = std::make_unique<TVUDiXmlNode>(this, root);
}

void TVUDiXmlDocument::LoadFromFile(const std::string &AFilename) {
  // Binary mode hands the bytes over unchanged, and the parser works out the encoding.
  std::ifstream in(AFilename, std::ios::binary);
  if (!in) throw EVUDiXmlException("Arquivo não encontrado: " + AFilename);
  LoadFromStream(in);
}

// Reads from the stream's current position to its end. An empty stream gives empty text, which the
// parser rejects.
void TVUDiXmlDocument::LoadFromStream(std::istream &AStream) {
  std::ostringstream buf;
  buf << AStream.rdbuf();
  LoadFromXml(buf.str());
}
