// TVUDiXmlDocument and its node, attribute and namespace wrappers over the libxml2 tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dfe/dfe_value.h"
#include "platform/exception.h"

// Forward declarations of the library's structs keep the libxml2 headers out of the code that
// includes this one.
struct _xmlDoc;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;

class EVUDiXmlException : public Exception { public: using Exception::Exception; };

// The order is fixed: NodeType converts libxml2's type number, 1 to 21, straight to the enumerator
// at that position. Inserting or moving one would shift the meaning of the rest.
enum class TVUDiXmlNodeType {
  ntUnknown, ntElement, ntAttribute, ntText, ntCData, ntEntityRef, ntEntity, ntProcessingInstr, ntComment,
  ntDocument, ntDocType, ntDocFragment, ntNotation, ntHtmlDocument, ntDtd, ntElementDeclaration,
  ntAttributeDeclaration, ntEntityDeclaration, ntNamespaceDeclaration, ntXIncludeStart, ntXIncludeEnd,
  ntDocbDocument
};

// libxml2 save flags, summed into `SaveOptions`.
namespace VUDiXmlSave {
// Each flag is a separate bit, so they can be combined with |.
constexpr int Format = 1;
constexpr int NoDeclaration = 2;
// Writes an empty element as a start and an end tag instead of the short form.
constexpr int NoEmptyTags = 4;
constexpr int AsXml = 32;
}  // namespace VUDiXmlSave

class TVUDiXmlDocument;
class TVUDiXmlNode;
class TVUDiXmlAttribute;
class TVUDiXmlNamespace;

// Owns the wrappers of a node's direct children. Pointers it hands out are borrowed and last until
// the item is removed or the parent is destroyed.
class TVUDiXMLNodeList {
 public:
  explicit TVUDiXMLNodeList(TVUDiXmlNode *parent) : parent_(parent) {}
  TVUDiXmlNode *Parent() const { return parent_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // An index out of range, negative included, throws std::out_of_range.
  TVUDiXmlNode *Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  TVUDiXmlNode *Find(const std::string &Name) const;
  std::vector<TVUDiXmlNode *> FindAll(const std::string &Name) const;
  TVUDiXmlNode *FindAnyNs(const std::string &Name) const;
  std::vector<TVUDiXmlNode *> FindAllAnyNs(const std::string &Name) const;
  // Destroys the item, releasing its part of the tree.
  void Remove(TVUDiXmlNode *Item);

 private:
  friend class TVUDiXmlNode;
  TVUDiXmlNode *parent_;
  // Kept in document order: the constructor of the node fills it in tree order and AppendChild
  // adds at the end.
  std::vector<std::unique_ptr<TVUDiXmlNode>> items_;
};

class TVUDiXMLAttributeList {
 public:
  explicit TVUDiXMLAttributeList(TVUDiXmlNode *parent) : parent_(parent) {}
  TVUDiXmlNode *Parent() const { return parent_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TVUDiXmlAttribute *Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  // Compares the name without a namespace prefix and returns null when none matches.
  TVUDiXmlAttribute *GetItem(const std::string &AName) const;
  void Remove(TVUDiXmlAttribute *Item);

 private:
  friend class TVUDiXmlNode;
  TVUDiXmlNode *parent_;
  std::vector<std::unique_ptr<TVUDiXmlAttribute>> items_;
};

class TVUDiXMLNamespaceList {
 public:
  explicit TVUDiXMLNamespaceList(TVUDiXmlNode *parent) : parent_(parent) {}
  TVUDiXmlNode *Parent() const { return parent_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TVUDiXmlNamespace *Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  // Declares the namespace on the parent and puts the parent element in it.
  TVUDiXmlNamespace *Add(const std::string &ANamespace, const std::string &APrefix = "");
  void Remove(TVUDiXmlNamespace *Item);

 private:
  friend class TVUDiXmlNode;
  TVUDiXmlNode *parent_;
  std::vector<std::unique_ptr<TVUDiXmlNamespace>> items_;
};

// Owns one attribute of an element: destroying the wrapper deletes the attribute from the tree.
class TVUDiXmlAttribute {
 public:
  TVUDiXmlAttribute(TVUDiXmlNode *node, _xmlAttr *attr) : node_(node), attr_(attr) {}
  ~TVUDiXmlAttribute();
  // A copy would delete the same attribute twice.
  TVUDiXmlAttribute(const TVUDiXmlAttribute &) = delete;
  TVUDiXmlAttribute &operator=(const TVUDiXmlAttribute &) = delete;

  TVUDiXmlNode *Node() const { return node_; }
  std::string Name() const;
  void SetName(const std::string &value);
  std::string Content() const;
  void SetContent(const std::string &value);

 private:
  friend class TVUDiXmlNode;
  TVUDiXmlNode *node_;
  // Renaming replaces this pointer, so callers should keep the wrapper and not the library
  // attribute.
  _xmlAttr *attr_;
};

// Owns one declaration on an element. Changing its prefix or address replaces the declaration,
// while the wrapper stays valid.
class TVUDiXmlNamespace {
 public:
  TVUDiXmlNamespace(TVUDiXmlNode *node, _xmlNs *ns) : node_(node), ns_(ns) {}
  ~TVUDiXmlNamespace();
  TVUDiXmlNamespace(const TVUDiXmlNamespace &) = delete;
  TVUDiXmlNamespace &operator=(const TVUDiXmlNamespace &) = delete;

  TVUDiXmlNode *Node() const { return node_; }
  std::string Prefixo() const;
  void SetPrefixo(const std::string &value);
  std::string Content() const;
  void SetContent(const std::string &value);

 private:
  void Replace(const std::string &href, const std::string &prefix);
  TVUDiXmlNode *node_;
  // Linked in the owner's declaration list and also referred to by elements and attributes below
  // it, which must be redirected before it is freed.
  _xmlNs *ns_;
};

// Owns a library node together with the wrappers of its children, attributes and declarations;
// destroying it removes the whole subtree. It holds a bare pointer to its document and must not
// outlive it.
class TVUDiXmlNode {
 public:
  // Wraps the library node and, at once, its whole subtree.
  TVUDiXmlNode(TVUDiXmlDocument *document, _xmlNode *node);
  ~TVUDiXmlNode();
  TVUDiXmlNode(const TVUDiXmlNode &) = delete;
  TVUDiXmlNode &operator=(const TVUDiXmlNode &) = delete;

  TVUDiXmlDocument *Document() const { return document_; }
  // Borrowed: the wrapper still frees this node, and nodes added to it directly through the
  // library get no wrapper.
  _xmlNode *XmlNode() const { return node_; }
  std::string Name() const;
  void SetName(const std::string &value);
  std::string LocalName() const;
  TVUDiXMLNamespaceList &Namespaces() { return namespaces_; }
  TVUDiXMLNodeList &Childrens() { return childrens_; }
  TVUDiXMLAttributeList &Attributes() { return attributes_; }
  std::string Content() const;
  void SetContent(const std::string &value);
  std::string OuterXml() const;
  std::string InnerXml() const;
  bool FloatIsIntString = false;
  TVUDiXmlNodeType NodeType() const;

  TVUDiXmlNode *AddChild(const std::string &AName, const std::string &ANamespace = "", const std::string &APrefix = "");
  // Takes the node into this document's tree as the last child; a missing node is ignored.
  TVUDiXmlNode *AppendChild(std::unique_ptr<TVUDiXmlNode> ANode);
  // Appends copies of the text's top-level elements; empty text does nothing and malformed text
  // raises.
  void ImportXml(const std::string &AXmlString);
  // Sets the value if the name exists, otherwise adds the attribute; returns the wrapper either
  // way.
  TVUDiXmlAttribute *SetAttribute(const std::string &AName, const std::string &AContent);
  TVUDiXmlNamespace *SetNamespace(const std::string &AHref, const std::string &APrefix = "");

  // Returns false after the last child, leaves Item as it was and starts over on the following
  // call.
  bool GetNextChild(TVUDiXmlNode *&Item);
  bool GetNextAttribute(TVUDiXmlAttribute *&Item);
  bool GetNextNamespace(TVUDiXmlNamespace *&Item);

  std::string AsString() const { return Content(); }
  int64_t AsInteger() const;
  double AsDouble() const;
  // `Format` with the tokens yyyy, mm, dd, hh, nn, ss; empty takes ISO date-times.
  DfeDateTime AsDateTime(const std::string &Format = "") const;
  DfeDateTime AsDate(const std::string &Format = "") const;
  DfeDateTime AsTime(const std::string &Format = "") const;

 private:
  friend class TVUDiXmlDocument;
  friend class TVUDiXMLNodeList;
  friend class TVUDiXmlNamespace;
  void AdoptDocument(TVUDiXmlDocument *doc);
  TVUDiXmlDocument *document_;
  // Null only when a merge in AppendChild consumed the node, just before the wrapper is destroyed.
  _xmlNode *node_;
  TVUDiXMLNodeList childrens_;
  TVUDiXMLAttributeList attributes_;
  TVUDiXMLNamespaceList namespaces_;
  // Cursors of the three GetNext methods; -1 stands before the first item. They belong to the
  // node, so two nested loops over the same list of one node disturb each other.
  int childIndex_ = -1, attributeIndex_ = -1, namespaceIndex_ = -1;
};

// Owns the library document and the wrapper of its root, through which the other nodes are
// reached. New nodes are created here and then handed to SetRoot or AppendChild.
class TVUDiXmlDocument {
 public:
  // An empty name gives a document without a root.
  explicit TVUDiXmlDocument(const std::string &AName = "", const std::string &ANamespace = "",
                            const std::string &APrefix = "");
  ~TVUDiXmlDocument();
  TVUDiXmlDocument(const TVUDiXmlDocument &) = delete;
  TVUDiXmlDocument &operator=(const TVUDiXmlDocument &) = delete;

  std::string Name() const;
  // Null until a root is set, and again after Clear.
  TVUDiXmlNode *Root() const { return root_.get(); }
  void SetRoot(std::unique_ptr<TVUDiXmlNode> node);
  // The default is 1 | 32 = 33: indented XML with its declaration. It governs Xml, SaveToFile and
  // SaveToStream, but not OuterXml or InnerXml.
  int SaveOptions = VUDiXmlSave::Format | VUDiXmlSave::AsXml;

  std::unique_ptr<TVUDiXmlNode> CreateElement(const std::string &AName, const std::string &ANamespace = "",
                                              const std::string &APrefix = "");
  std::unique_ptr<TVUDiXmlNode> CreateCDATA(const std::string &AContent);
  void Clear();

  std::string Xml() const;
  void SaveToFile(const std::string &AFilename) const;
  void SaveToStream(std::ostream &AStream) const;
  // Parsed without network access, external entities or DTDs; malformed text raises
  // and leaves the document as it was.
  void LoadFromXml(const std::string &AXmlDocument);
  void LoadFromFile(const std::string &AFilename);
  void LoadFromStream(std::istream &AStream);

  // Borrowed, and replaced by each successful load, so it shouldn't be kept across one.
  _xmlDoc *XmlDoc() const { return doc_; }

 private:
  _xmlDoc *doc_ = nullptr;
  // Its nodes live inside doc_, so it has to be reset before that document is freed or replaced.
  std::unique_ptr<TVUDiXmlNode> root_;
};

// Parses a text into a library document with the safe options of this layer; raises
// EVUDiXmlException with the library's message. The caller frees the result.
_xmlDoc *VUDiXmlParse(const std::string &text);
