// The base of the PIX API's JSON records and arrays, and the records several others share.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "pix/pix_base.h"

using TVUDiJSON = nlohmann::ordered_json;

// A record is one JSON object, under fpObjectName in its parent (or the whole object when that is empty).
// Children are held by value, so a record copies deeply; Assign keeps the target's own key.
class TVUDiPIXSchema {
 public:
  // An empty name makes the record write straight into the object it is given, as array items and
  // whole documents do.
  explicit TVUDiPIXSchema(std::string objectName = "") : fpObjectName(std::move(objectName)) {}
  virtual ~TVUDiPIXSchema() = default;
  TVUDiPIXSchema(const TVUDiPIXSchema &) = default;
  TVUDiPIXSchema &operator=(const TVUDiPIXSchema &) = default;

  virtual std::string ClassName() const { return "TVUDiPIXSchema"; }
  std::string AsJSON() const;
  void AsJSON(const std::string &json);
  // Lets an array copy its items without knowing their type. Classes declared with PIX_SCHEMA_ITEM
  // override it.
  virtual void AssignSchema(const TVUDiPIXSchema &source);
  virtual void Clear();
  // WriteToJSon skips a record when this is true, so a class that keeps this default is always
  // written.
  virtual bool IsEmpty() const { return false; }
  void WriteToJSon(TVUDiJSON &json) const;
  void ReadFromJSon(const TVUDiJSON &json);
  const std::string &ObjectName() const { return fpObjectName; }

  // Turns on the txid check in the setters that consult it. It is not part of the JSON, and Assign
  // keeps the target's value.
  bool IsBacen = false;

 protected:
  // Receives the record's own object, already found by WriteToJSon, and runs only for non-empty
  // records. An override in a derived class has to call its parent's version, or the inherited
  // keys are lost.
  virtual void DoWriteToJSon(TVUDiJSON &json) const;
  virtual void DoReadFromJSon(const TVUDiJSON &json);
  [[noreturn]] void NaoImplementado(const char *metodo) const;

  std::string fpObjectName;
};

// Copies every field of a record of the same class and keeps the target's key.
template <class T>
void AssignKeepingName(T &to, const T &from) {
  if (&to == &from) return;
  // The copy below overwrites the key and IsBacen, so both are saved and put back: a source keyed
  // "a" copied into a target keyed "b" still leaves "b". Nested records do take the source's keys
  // and flags.
  std::string name = to.ObjectName();
  bool bacen = to.IsBacen;
  to = from;
  to.SetObjectName(name);
  to.IsBacen = bacen;
}

// Gives a class its name, a typed Assign and the SetObjectName that AssignKeepingName calls. A
// derived class has to repeat it; otherwise it would report its parent's name, and Assign would
// copy only the parent's fields. It leaves the access level at public.
#define PIX_SCHEMA_CLASS(X)                                         \
 public:                                                            \
  std::string ClassName() const override { return #X; }             \
  void Assign(const X &source) { AssignKeepingName(*this, source); } \
  void SetObjectName(const std::string &n) { fpObjectName = n; }

// Adds the AssignSchema override that TVUDiPIXSchemaArray::Assign calls on new items. A source of
// another class fails the cast and leaves the target unchanged, without an error.
#define PIX_SCHEMA_ITEM(X)                                          \
  PIX_SCHEMA_CLASS(X)                                               \
  void AssignSchema(const TVUDiPIXSchema &source) override {        \
    if (auto *p = dynamic_cast<const X *>(&source)) Assign(*p);    \
  }

// An ordered list of owned records under fpArrayName in the parent object. Reading and Assign
// create items through the virtual NewSchema, so this class needs no knowledge of the item type.
// Its unique_ptr items cannot be copied; TVUDiPIXSchemaArrayOf supplies the deep copy.
class TVUDiPIXSchemaArray {
 public:
  explicit TVUDiPIXSchemaArray(std::string arrayName) : fpArrayName(std::move(arrayName)) {}
  virtual ~TVUDiPIXSchemaArray() = default;

  virtual std::string ClassName() const { return "TVUDiPIXSchemaArray"; }
  virtual void Clear() { fItems.clear(); }
  virtual TVUDiPIXSchema *NewSchema();
  virtual bool IsEmpty() const { return fItems.empty(); }
  void Assign(const TVUDiPIXSchemaArray &source);
  void WriteToJSon(TVUDiJSON &json) const;
  void ReadFromJSon(const TVUDiJSON &json);
  std::string AsJSON() const;
  void AsJSON(const std::string &json);
  int Count() const { return static_cast<int>(fItems.size()); }
  // Requires 0 <= index < Count(). The item is destroyed and those after it move down one place.
  void Delete(int index) { fItems.erase(fItems.begin() + index); }

 protected:
  // Appends an item (owned); limits are told here.
  virtual int AddSchema(std::unique_ptr<TVUDiPIXSchema> item);

  std::string fpArrayName;
  std::vector<std::unique_ptr<TVUDiPIXSchema>> fItems;
};

// Typed access to the base's untyped storage. The static_casts rely on stored items being T
// objects, which Add, Insert, New and CopyItems ensure by their types.
template <class T>
class TVUDiPIXSchemaArrayOf : public TVUDiPIXSchemaArray {
 public:
  using TVUDiPIXSchemaArray::TVUDiPIXSchemaArray;
  TVUDiPIXSchemaArrayOf(const TVUDiPIXSchemaArrayOf &o) : TVUDiPIXSchemaArray(o.fpArrayName) { CopyItems(o); }
  TVUDiPIXSchemaArrayOf &operator=(const TVUDiPIXSchemaArrayOf &o) {
    // Without this test an array assigned to itself would clear its items before copying them.
    if (this != &o) {
      fpArrayName = o.fpArrayName;
      fItems.clear();
      CopyItems(o);
    }
    return *this;
  }

  // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and fails
  // the same way. Items live on the heap, so the reference stays valid when others are added.
  T &Items(int i) const { return static_cast<T &>(*fItems.at(static_cast<std::size_t>(i))); }
  T &operator[](int i) const { return Items(i); }
  // Takes ownership at once: if AddSchema throws, item is deleted, so the caller must not delete
  // it in either case.
  int Add(T *item) { return AddSchema(std::unique_ptr<TVUDiPIXSchema>(item)); }
  void Insert(int index, T *item) {
    std::unique_ptr<TVUDiPIXSchema> p(item);
    // Appending first puts the item through AddSchema's checks; it is then moved from the end to
    // index. Inserting c at 0 into [a, b] gives [a, b, c], then [a, b], then [c, a, b]. index may
    // run from 0 to the old Count().
    int at = AddSchema(std::move(p));
    auto moved = std::move(fItems[static_cast<std::size_t>(at)]);
    fItems.erase(fItems.begin() + at);
    fItems.insert(fItems.begin() + index, std::move(moved));
  }
  T *New() {
    // The empty key makes the item write its fields straight into its array element; T therefore
    // needs a constructor that accepts a name.
    T *item = new T("");
    Add(item);
    return item;
  }
  TVUDiPIXSchema *NewSchema() override { return New(); }

 private:
  void CopyItems(const TVUDiPIXSchemaArrayOf &o) {
    // T's copy constructor clones each item with its nested records, key and IsBacen. AddSchema is
    // not called here.
    for (const auto &i : o.fItems) fItems.push_back(std::make_unique<T>(static_cast<const T &>(*i)));
  }
};

// The charge calendar ("calendario") of immediate charges.
class TVUDiPIXCalendarioCobBase : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXCalendarioCobBase)
 public:
  explicit TVUDiPIXCalendarioCobBase(const std::string &name = "calendario") : TVUDiPIXSchema(name) { Clear(); }
  void Clear() override;
  bool IsEmpty() const override;

  // Each timestamp travels with its own bias: both go to PutTimestamp when writing and are set by
  // Timestamp when reading.
  TDateTime criacao = 0;
  int criacao_Bias = 0;
  TDateTime apresentacao = 0;
  int apresentacao_Bias = 0;
  int expiracao = 0;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

class TVUDiPIXCalendarioCobSolicitada : public TVUDiPIXCalendarioCobBase {
  PIX_SCHEMA_CLASS(TVUDiPIXCalendarioCobSolicitada)
 public:
  using TVUDiPIXCalendarioCobBase::TVUDiPIXCalendarioCobBase;
};

class TVUDiPIXCalendarioCobGerada : public TVUDiPIXCalendarioCobBase {
  PIX_SCHEMA_CLASS(TVUDiPIXCalendarioCobGerada)
 public:
  using TVUDiPIXCalendarioCobBase::TVUDiPIXCalendarioCobBase;
};

// Debtor and receiver data: nine texts, all written when non-empty.
class TVUDiPIXDevedorRecebedorBase : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXDevedorRecebedorBase)
 public:
  explicit TVUDiPIXDevedorRecebedorBase(const std::string &name) : TVUDiPIXSchema(name) { Clear(); }
  void Clear() override;
  bool IsEmpty() const override;

  const std::string &cnpj() const { return fcnpj; }
  void cnpj(const std::string &v);
  const std::string &cpf() const { return fcpf; }
  void cpf(const std::string &v);
  const std::string &nome() const { return fnome; }
  // Overlong names are cut by CopyUtf8 with a limit of 200, whereas the validating setters such as
  // cnpj throw.
  void nome(const std::string &v) { fnome = CopyUtf8(v, 200); }
  const std::string &nomeFantasia() const { return fnomeFantasia; }
  void nomeFantasia(const std::string &v) { fnomeFantasia = CopyUtf8(v, 200); }
  const std::string &email() const { return femail; }
  void email(const std::string &v);
  const std::string &logradouro() const { return flogradouro; }
  void logradouro(const std::string &v) { flogradouro = CopyUtf8(v, 200); }
  const std::string &cidade() const { return fcidade; }
  void cidade(const std::string &v) { fcidade = CopyUtf8(v, 200); }
  const std::string &cep() const { return fcep; }
  void cep(const std::string &v);
  const std::string &uf() const { return fuf; }
  void uf(const std::string &v);

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string fcnpj, fcpf, fnome, fnomeFantasia, femail, flogradouro, fcidade, fcep, fuf;
};

class TVUDiPIXDevedor : public TVUDiPIXDevedorRecebedorBase {
  PIX_SCHEMA_CLASS(TVUDiPIXDevedor)
 public:
  explicit TVUDiPIXDevedor(const std::string &name = "devedor") : TVUDiPIXDevedorRecebedorBase(name) {}
};

class TVUDiPIXDadosDevedor : public TVUDiPIXDevedor {
  PIX_SCHEMA_CLASS(TVUDiPIXDadosDevedor)
 public:
  using TVUDiPIXDevedor::TVUDiPIXDevedor;
};

// Reuses the debtor's fields under another default key, so both parties can sit side by side in
// one parent object.
class TVUDiPIXDadosRecebedor : public TVUDiPIXDevedor {
  PIX_SCHEMA_CLASS(TVUDiPIXDadosRecebedor)
 public:
  explicit TVUDiPIXDadosRecebedor(const std::string &name = "recebedor") : TVUDiPIXDevedor(name) {}
};

// The payload location ("loc") of a charge.
class TVUDiPIXLocationBase : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXLocationBase)
 public:
  explicit TVUDiPIXLocationBase(const std::string &name = "loc") : TVUDiPIXSchema(name) { Clear(); }
  void Clear() override;
  bool IsEmpty() const override;

  int64_t id = 0;
  TVUDiPIXTipoCobranca tipoCob = TVUDiPIXTipoCobranca::tcoNenhuma;
  const std::string &txId() const { return ftxId; }
  void txId(const std::string &v);
  std::string location;
  TDateTime criacao = 0;
  int criacao_Bias = 0;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string ftxId;
};

class TVUDiPIXLocationCobSolicitada : public TVUDiPIXLocationBase {
  PIX_SCHEMA_CLASS(TVUDiPIXLocationCobSolicitada)
 public:
  using TVUDiPIXLocationBase::TVUDiPIXLocationBase;
};

class TVUDiPIXLocationCompleta : public TVUDiPIXLocationBase {
  PIX_SCHEMA_CLASS(TVUDiPIXLocationCompleta)
 public:
  using TVUDiPIXLocationBase::TVUDiPIXLocationBase;
};

class TVUDiPIXViolacao : public TVUDiPIXSchema {
  PIX_SCHEMA_ITEM(TVUDiPIXViolacao)
 public:
  explicit TVUDiPIXViolacao(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { razao.clear(), propriedade.clear(), valor.clear(); }
  bool IsEmpty() const override { return razao.empty() && propriedade.empty() && valor.empty(); }
  std::string razao, propriedade, valor;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

class TVUDiPIXViolacoes : public TVUDiPIXSchemaArrayOf<TVUDiPIXViolacao> {
 public:
  explicit TVUDiPIXViolacoes(const std::string &name = "violacoes") : TVUDiPIXSchemaArrayOf(name) {}
};

// The error answer of the API (RFC 7807 with "correlationId" and "violacoes").
class TVUDiPIXProblema : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXProblema)
 public:
  explicit TVUDiPIXProblema(const std::string &name = "") : TVUDiPIXSchema(name) { Clear(); }
  void Clear() override;
  bool IsEmpty() const override;
  std::string type_uri, title;
  int status = 0;
  std::string detail, correlationId;
  TVUDiPIXViolacoes violacoes;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

class TVUDiPIXPaginacao : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXPaginacao)
 public:
  explicit TVUDiPIXPaginacao(const std::string &name = "paginacao") : TVUDiPIXSchema(name) {}
  void Clear() override { paginaAtual = itensPorPagina = quantidadeDePaginas = quantidadeTotalDeItens = 0; }
  bool IsEmpty() const override { return !paginaAtual && !itensPorPagina && !quantidadeDePaginas && !quantidadeTotalDeItens; }
  int paginaAtual = 0, itensPorPagina = 0, quantidadeDePaginas = 0, quantidadeTotalDeItens = 0;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};
