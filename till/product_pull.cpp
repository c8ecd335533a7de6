// The product and group pull from the central office, and its failure log.
#include "till/product_pull.h"

#include <QStringList>
#include <fstream>

#include "data/dm1.h"
#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_dialect.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

// Brings the shop's product groups and products in line with the central office's. Executar opens
// the central database, reads both group tables, has AtualizarGrupos add and delete groups, probes
// the local product table, then reads the central products over the link and passes them to
// SincronizarProdutos, which inserts each unknown product and updates each known one. Groups are
// changed before the product steps, so a failure there leaves the new groups in place. A source
// that cannot be opened or read ends the run through Falhou, which logs the message and returns
// fpFalhou.
void RegistrarFalhaSinc(const QString &prefixo, const QString &mensagem, const QDate &data) {
  const QString linha = prefixo + data.toString("dd/MM/yyyy") + " - " + mensagem;
  // Appending keeps the earlier lines as they are; a line break ends each line.
  std::ofstream out(ProgramFile("LogSinc.txt"), std::ios::binary | std::ios::app);
  out << linha.toStdString() << "\r\n";
}

// The cfop column decides which set applies, and the row is rewritten when cfop and cfoplocal
// disagree. A cfop of 5102 with a cfoplocal of 5405 gets the whole 5102 set; an empty cfop gets it
// too. When both hold 5405 nothing changes, whatever the csosn columns hold.
void CorrigirCfopCsosn(TADOQuery &produto) {
  const QString cfop = produto.FieldByName("cfop").AsString();
  const QString local = produto.FieldByName("cfoplocal").AsString();
  auto set = [&](const QString &c, const QString &i, const QString &s) {
    for (const char *n : {"cfop", "cfoplocal", "cfoplocalst"}) produto.FieldByName(n).SetAsString(c);
    for (const char *n : {"cfopinterestadual", "cfopinterestadualst"}) produto.FieldByName(n).SetAsString(i);
    for (const char *n : {"csosn", "csosnst"}) produto.FieldByName(n).SetAsString(s);
  };
  if (cfop != "5102" && cfop != "5405")
    set("5102", "6102", "csosn102");
  else if (cfop == "5102" && local != "5102")
    set("5102", "6102", "csosn102");
  else if (cfop == "5405" && local != "5405")
    set("5405", "6403", "csosn500");
}

TPullProdutos::TPullProdutos(TDM1 &dm, TDataSnapConnection &link, THostPorta destino)
    : dm_(dm), link_(link), destino_(std::move(destino)) {}

void TPullProdutos::SetStatus(const QString &texto) {
  if (Status) Status(texto);
}

TFimPull TPullProdutos::Falhou(const QString &prefixo, const std::exception &erro) {
  RegistrarFalhaSinc(prefixo, QString::fromUtf8(erro.what()));
  SetStatus("Abrindo banco de dados na base...");
  // The sale goes on with the shop's own catalogue: its active products are read once more.
  try {
    // This reading changes no row, and an error in it is swallowed so that the caller still gets
    // fpFalhou when the shop's own database is what failed.
    TADOQuery ativos(&dm_.Database);
    TDM1::Reopen(ativos, "Select * from Cad_prod where status like 'Ativo'");
    if (!ativos.IsEmpty()) SetStatus("Abrindo... " + ativos.FieldByName("Descricao").AsString());
    for (ativos.First(); !ativos.Eof(); ativos.Next())
      SetStatus("Verificando... " + ativos.FieldByName("Descricao").AsString());
  } catch (const std::exception &) {
  }
  return TFimPull::fpFalhou;
}

// Groups are matched by description in two passes, first adding, then deleting. Both datasets must
// already be open. The central list decides what stays: a shop group whose description is not in
// it is deleted, so an empty central list leaves the shop with none.
void TPullProdutos::AtualizarGrupos() {
  TADOQuery &central = dm_.GruposImportar;
  TADOQuery &loja = dm_.Grupos;
  for (central.First(); !central.Eof(); central.Next()) {
    const QString descricao = central.FieldByName("descricao").AsString();
    if (!loja.Locate("descricao", descricao)) {
      try {
        loja.Append();
        CopiarCampos(central, loja);
        loja.Post();
      } catch (const std::exception &) {
        // A group the shop cannot take is dropped; the pull goes on.
        if (loja.State() != TDataSetState::dsBrowse) loja.Cancel();
      }
    }
    if (Avancar) Avancar();
    SetStatus(descricao + " registrado com sucesso");
  }
  SetStatus("Verificando os grupos excluidos...");
  QStringList doServidor;
  for (central.First(); !central.Eof(); central.Next()) doServidor << central.FieldByName("descricao").AsString();
  loja.First();
  // The loop relies on Delete leaving the cursor on the following row, so Next is called after a
  // kept row only; calling it after a deletion as well would skip a group unchecked.
  while (!loja.Eof()) {
    const QString descricao = loja.FieldByName("descricao").AsString();
    // Case is ignored here, so a shop group "BEBIDAS" is kept when the central one is "Bebidas".
    if (doServidor.contains(descricao, Qt::CaseInsensitive))
      loja.Next();
    else
      loja.Delete();
    if (Avancar) Avancar();
  }
}

namespace {

// These columns are compared as text, while the two prices are compared as amounts in Iguais. A
// column added to Copiados belongs in one of the two comparisons as well, or a change in it alone
// will not cause a write.
const char *const Comparados[] = {"ncm",  "fornec1",    "cfoplocalst", "cfopinterestadual",
                                  "cfop", "cfopinterestadualst", "cfoplocal", "fornecedor",
                                  "csosn", "grupo", "csosnst"};
// An update overwrites these columns. Stock, SKU, bar code and status are not among them, so the
// shop keeps its own values there.
const char *const Copiados[] = {"descricao", "precovendavarr", "precocustor", "fornec1", "fornecedor",
                                "cfop", "cfoplocal", "cfoplocalst", "cfopinterestadual", "cfopinterestadualst",
                                "csosn", "csosnst", "grupo", "ncm"};

Currency Numero(const QVariant &v) {
  if (v.isNull()) return Currency();
  if (IsCurrencyVariant(v)) return v.value<Currency>();
  return Currency::FromDouble(v.toDouble());
}

bool Iguais(const TRegistro &central, TADOQuery &loja) {
  for (const char *n : {"precovendavarr", "precocustor"})
    if (Numero(central.Valor(n)) != loja.FieldByName(n).AsCurrency()) return false;
  for (const char *n : Comparados)
    if (central.Texto(n) != loja.FieldByName(n).AsString()) return false;
  return true;
}

}  // namespace

// Expects the cursor on the shop's row. A row that Iguais finds equal is left before Edit, so it
// is neither corrected nor given a new DataPCusto.
void TPullProdutos::AtualizarProduto(const TRegistro &central, const TOpcoesPull &opcoes, TADOQuery &produto) {
  const QString descricao = central.Texto("descricao");
  if (Iguais(central, produto)) return;
  produto.Edit();
  for (const char *n : Copiados) {
    QVariant v = central.Valor(n);
    // A null in the central record empties the shop's column instead of leaving the old value
    // behind.
    if (v.isNull())
      produto.FieldByName(n).Clear();
    else
      produto.FieldByName(n).SetValue(v);
  }
  // Has to follow the copying, since it judges the central codes just written and the copy would
  // otherwise overwrite its result.
  if (opcoes.Correcao) CorrigirCfopCsosn(produto);
  produto.FieldByName("DataPCusto").SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
  produto.Post();
  SetStatus(descricao + " ajustado com sucesso");
}

TFimPull TPullProdutos::Executar(const TOpcoesPull &opcoes) {
  try {
    if (!dm_.ADOServidor.Connected()) dm_.ADOServidor.Open();
  } catch (const std::exception &e) {
    return Falhou("Falha ao conectar ao servidor. Data: ", e);
  }
  try {
    TDM1::Reopen(dm_.GruposImportar, "Select * from Grupos");
  } catch (const std::exception &e) {
    return Falhou("Falha ao os dados de GRUPOS do servidor. Data: ", e);
  }
  try {
    TDM1::Reopen(dm_.Grupos, "Select * from Grupos");
  } catch (const std::exception &e) {
    return Falhou("Falha ao obter os dados de grupo LOCALHOST. Data: ", e);
  }
  AtualizarGrupos();

  SetStatus("Iniciando a verificação dos produtos...");
  TADOQuery produto(&dm_.Database, "CadProdSinc");
  try {
    // One row is enough to show that the local table can be read. Failing here gets a log line of
    // its own before the central products are fetched.
    TDM1::Reopen(produto, "select top 1 * from cad_prod");
  } catch (const std::exception &e) {
    return Falhou("Falha ao abrir os dados locais de produtos. Data: ", e);
  }

  // The group passes have already moved the bar, so the products start it again from zero.
  if (ZerarProgresso) ZerarProgresso();
  SetStatus("Sincronizando VALORES nas bases...");
  std::vector<TRegistro> centrais;
  try {
    if (!link_.Connected()) link_.Open(destino_);
    centrais = LerProdutosCentral(link_);
  } catch (const EServidorCentral &e) {
    // The kind of failure only chooses the wording of the log line; each of these branches ends in
    // fpFalhou.
    if (e.Tipo == TFalhaServidor::fsSemConexao || e.Tipo == TFalhaServidor::fsSemResposta)
      return Falhou("Servidor não conectado. Data: ", e);
    if (e.Tipo == TFalhaServidor::fsNaoPublicado) return Falhou("DSP não conectado. Data: ", e);
    return Falhou("CDS Produto não aberto. Data: ", e);
  } catch (const std::exception &e) {
    // An unusable host or port setting: the server cannot be reached at all.
    if (!link_.Connected()) return Falhou("Servidor não conectado. Data: ", e);
    return Falhou("CDS Produto não aberto. Data: ", e);
  }

  SincronizarProdutos(centrais, opcoes);
  return TFimPull::fpConcluido;
}

void TPullProdutos::SincronizarProdutos(const std::vector<TRegistro> &centrais, const TOpcoesPull &opcoes) {
  TADOQuery produto(&dm_.Database, "CadProdSinc");
  const std::size_t n = centrais.size();
  std::size_t c = 0;
  const QString escape = LikeEscapeClause();
  for (const TRegistro &central : centrais) {
    const QString descricao = central.Texto("descricao");
    SetStatus("Verificando... " + descricao);
    bool procurar = true;
    if (opcoes.PeloSKU) {
      // The SKU is compared as it stands; an empty one names no product.
      const QString sku = central.Texto("sku");
      procurar = !sku.isEmpty();
      // The escaping makes wildcard characters in the SKU count as plain ones: "A_1" must not find
      // "AB1".
      if (procurar) TDM1::Reopen(produto, "select * from cad_prod where sku like :PAR1" + escape, {EscapeLike(sku)});
    } else {
      const QString barras = central.Texto("codbarras");
      // An empty bar code is left out of the condition, because it would otherwise match the
      // shop's products that have an empty one too.
      if (barras.isEmpty())
        TDM1::Reopen(produto, "select * from cad_prod where descricao = :PAR1", {descricao});
      else
        TDM1::Reopen(produto, "select * from cad_prod where descricao = :PAR1 or codbarras = :PAR2", {descricao, barras});
    }
    if (!procurar) {
      SetStatus(descricao + " sem SKU: não sincronizado");
    } else if (produto.IsEmpty()) {
      try {
        produto.Append();
        CopiarCampos(central, produto);
        // Set after the copy so that these values win over copied ones: a new product starts
        // active, for sale and with no stock.
        produto.FieldByName("tipoproduto").SetAsString("Venda");
        produto.FieldByName("Status").SetAsString("Ativo");
        produto.FieldByName("quantcd").SetAsCurrency(Currency());
        produto.FieldByName("sku").SetAsString(central.Texto("sku"));
        produto.FieldByName("qtdestoque").SetAsCurrency(Currency());
        produto.Post();
        SetStatus(descricao + " cadastrado com sucesso");
      } catch (const std::exception &e) {
        // The query is opened again for the next product, so a row left half inserted is abandoned
        // first.
        if (produto.State() != TDataSetState::dsBrowse) produto.Cancel();
        SetStatus(QString::fromUtf8(e.what()));
        ShowError("Erro");
      }
    } else {
      // When several shop rows match, the first one returned is the one updated.
      produto.First();
      AtualizarProduto(central, opcoes, produto);
    }
    // Keeps the bar to about a hundred steps for long lists. With 1000 products it moves on every
    // tenth; with fewer than 100 the division gives 0 and it moves on each product.
    if (++c >= n / 100) {
      if (Avancar) Avancar();
      c = 0;
    }
  }
}
