// The sale's state read from its row, on a real database.
#include "app/sale_state.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "data/schema.h"
#include "platform/db/connection.h"

namespace {

// A numero of 0 and a null transmitido are stored as SQL null, while an empty transmitido is
// stored as empty text.
struct TCaso {
  const char *nome;
  const char *status;
  int numero;
  const char *chave;
  const char *transmitido;
  TSituacaoVenda esperada;
};

// Each row is judged four ways: by the state read in C++, by the two SQL conditions and by
// SoFaltaPagamento. All must agree, so a rule changed in one place but not in the others fails
// here.
TEST(SaleStateTest, EachRowReadsAsTheStateItsPaymentAndDocumentLeft) {
  QTemporaryDir pasta;
  TADOConnection db;
  db.SetConnectionString("Provider=PDV.SQLite;Data Source=" + pasta.filePath("s.db"));
  db.Open();
  db.Execute("create table Venda (Codigo integer primary key, Status text, NumNFCE integer, ChaveNFE text, "
             "Transmitido text, LocalXML2 text)");
  // The condition for a sale awaiting payment also depends on who holds it, so the hold table has
  // to exist even though no sale here is held.
  EnsureSaleHoldTable(db);
  // Neighbouring rows differ in the one column that decides. Faturada with "Não" is received when
  // it has no number, but received without a document when it has number 12 and no key. Number 7
  // without a key is only numbered, while NFCE OFFLINE counts as documented without one.
  const TCaso casos[] = {
      {"rung up", "Efetuada", 0, "", nullptr, TSituacaoVenda::svAberta},
      {"a table", "Aberta", 0, "", nullptr, TSituacaoVenda::svAberta},
      {"numbered, the builder stopped", "Efetuada", 7, "", nullptr, TSituacaoVenda::svNumerada},
      {"built, its answer never recorded", "NFCE FATURADA", 8, "", nullptr, TSituacaoVenda::svNumerada},
      {"authorised, payment not written", "NFCE ENVIADA", 9, "3519", nullptr, TSituacaoVenda::svDocumentada},
      {"offline, payment not written", "NFCE OFFLINE", 10, "", "", TSituacaoVenda::svDocumentada},
      {"paid without a document", "Faturada", 0, "", "Não", TSituacaoVenda::svRecebida},
      {"paid and authorised", "NFCE ENVIADA", 11, "3519", "Sim", TSituacaoVenda::svRecebida},
      {"paid on a number never issued", "Faturada", 12, "", "Não", TSituacaoVenda::svRecebidaSemDocumento},
      {"cancelled", "NFCE CANCELADA", 13, "3519", "Não", TSituacaoVenda::svCancelada},
      // The exit push marks a pre-sale "Sim" as it sends it: nothing of its payment is written.
      {"a pre-sale the push sent", "Rascunho", 0, "", "Sim", TSituacaoVenda::svAberta},
      {"a pre-sale the push sent, numbered", "Rascunho", 14, "", "Sim", TSituacaoVenda::svNumerada},
      {"paid and pushed", "Faturada", 0, "", "Sim", TSituacaoVenda::svRecebida},
      {"paid and pushed on a number never issued", "Faturada", 15, "", "Sim", TSituacaoVenda::svRecebidaSemDocumento},
  };
  int codigo = 0;
  for (const TCaso &c : casos) {
    ++codigo;
    db.Execute("insert into Venda values (:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, '')",
               {codigo, c.status, c.numero ? QVariant(c.numero) : QVariant(), c.chave,
                c.transmitido ? QVariant(QString::fromUtf8(c.transmitido)) : QVariant()});
    EXPECT_EQ(LerSituacaoDaVenda(db, codigo), c.esperada) << c.nome;
    // Setting Status to itself changes nothing, but the count of rows touched tells whether the
    // condition let the write through. CondicaoAguardaPagamento brings its own joining word, so it
    // is glued straight onto the where clause.
    EXPECT_EQ(db.Execute("update Venda set Status = Status where Codigo =:PAR1" + CondicaoAguardaPagamento(db), {codigo}),
              AguardaPagamento(c.esperada) ? 1 : 0)
        << c.nome;
    // This condition is a bare predicate: the caller writes the "and", unlike the one above.
    EXPECT_EQ(db.ExecuteScalar(
                    "select count(*) from Venda where Codigo =:PAR1 and " + CondicaoRecebidaSemDocumento(),
                    {codigo})
                  .toInt(),
              c.esperada == TSituacaoVenda::svRecebidaSemDocumento ? 1 : 0)
        << c.nome;
    // An open sale also awaits payment but must give false here, because it has no number yet.
    EXPECT_EQ(SoFaltaPagamento(LerLinhaVenda(db, codigo)),
              c.esperada == TSituacaoVenda::svNumerada || c.esperada == TSituacaoVenda::svDocumentada)
        << c.nome;
  }
  // No row has code 999; a missing sale is a state of its own, not an error.
  EXPECT_EQ(LerSituacaoDaVenda(db, 999), TSituacaoVenda::svInexistente);
  EXPECT_EQ(VendaMudouEmOutroCaixa(8, TSituacaoVenda::svRecebida), "A venda 8 foi recebida em outro caixa.");
}

// Two tills on one database file: the sale one holds takes no write of the other, which is told who holds it; the
// hold is given back when its window is left unless a number makes the sale that till's to finish.
// A numbered sale's document file tells an authorisation only by the protocol the authority answered with.
TEST(SaleStateTest, TheDocumentFileTellsAnAuthorisationByItsProtocol) {
  QTemporaryDir pasta;
  // Builds a complete document with its answer, in which only the status code and the protocol
  // number vary.
  auto protocolo = [](const char *cStat, const char *nProt) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe1\">"
                       "<ide><cNF>1</cNF></ide></infNFe></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>"
                       "<chNFe>1</chNFe><nProt>") +
           nProt + "</nProt><cStat>" + cStat + "</cStat></infProt></protNFe></nfeProc>";
  };
  // Neither sign is enough alone. Status 110 carries a protocol number and is still not
  // authorised, and a 100 placed inside infNFe does not count because no protNFe surrounds it. The
  // cut at 200 characters falls inside nProt, after 7 of its 15 digits, so a half-written file is
  // not taken for an authorisation.
  const struct {
    const char *regra;
    std::string xml;  // empty: no file
    bool autorizada;
  } casos[] = {
      {"authorised", protocolo("100", "135260000000001"), true},
      {"authorised after its time", protocolo("150", "135260000000002"), true},
      {"denied", protocolo("110", "135260000000003"), false},
      {"refused, no protocol number", protocolo("204", ""), false},
      {"built and signed, never answered",
       "<?xml version=\"1.0\"?><NFe><infNFe Id=\"NFe1\"><ide><cNF>1</cNF></ide><cStat>100</cStat></infNFe></NFe>",
       false},
      {"cut short while written", protocolo("100", "135260000000004").substr(0, 200), false},
      {"no file", "", false},
  };
  int n = 0;
  for (const auto &c : casos) {
    // Each case has its own file name, so the "no file" case cannot find one left by an earlier
    // case.
    const QString arquivo = pasta.filePath(QString("nfce-%1.xml").arg(++n));
    if (!c.xml.empty()) {
      // f closes at the end of this block, so the content is written out before
      // AutorizadaNoArquivo reads the file.
      QFile f(arquivo);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.xml.data(), qint64(c.xml.size()));
    }
    EXPECT_EQ(AutorizadaNoArquivo(arquivo), c.autorizada) << c.regra;
  }
  EXPECT_FALSE(AutorizadaNoArquivo(QString())) << "no file named";
}

// Two connections to the same s.db play the two tills. The steps build on each other: sale 1 is
// held by A, released, then held by B and received, while sale 2 is numbered in A's hands. Their
// order matters.
TEST(SaleStateTest, ASaleHeldByOneTillTakesNoWriteOfTheOther) {
  QTemporaryDir pasta;
  TADOConnection a, b;
  for (TADOConnection *db : {&a, &b}) {
    db->SetConnectionString("Provider=PDV.SQLite;Data Source=" + pasta.filePath("s.db"));
    db->Open();
  }
  a.Execute("create table Venda (Codigo integer primary key, Status text, NumNFCE integer, ChaveNFE text, "
            "Transmitido text, LocalXML2 text)");
  EnsureSaleHoldTable(a);
  EnsureNFCePaymentTables(a);
  EnsureSaleHoldTable(b);  // once there, left as it is
  // The hold belongs to the till set here for the connection, so this comes before the first
  // ReterVenda. The machine and folder are the ones quoted in the refusal below.
  DefinirCaixaDaConexao(a, {"aaaa", "caixa1", "/pdv/caixa1"});
  DefinirCaixaDaConexao(b, {"bbbb", "caixa2", "/pdv/caixa2"});
  a.Execute("insert into Venda values (1, 'Aberta', null, '', null, ''), (2, 'Efetuada', null, '', null, '')");
  // Gives the number of rows touched: 1 when the till may write, 0 when the other holds the sale.
  // A refusal raises no error, so a caller has to look at the count.
  auto escreve = [](TADOConnection &db, int codigo) {
    return db.Execute("update Venda set Status = Status where Codigo =:PAR1" + CondicaoAguardaPagamento(db),
                      {codigo});
  };

  ASSERT_TRUE(ReterVenda(a, 1));
  EXPECT_TRUE(ReterVenda(a, 1)) << "its own hold is taken again, as after a restart";
  QString recusa;
  EXPECT_FALSE(ReterVenda(b, 1, &recusa));
  EXPECT_EQ(recusa, "A venda 1 está sendo recebida em outro caixa (máquina caixa1, pasta /pdv/caixa1).");
  EXPECT_EQ(escreve(b, 1), 0);
  EXPECT_EQ(escreve(a, 1), 1);
  EXPECT_EQ(escreve(b, 2), 1) << "another sale is free";
  EXPECT_TRUE(VendaRetidaPorOutro(b, 1));
  EXPECT_FALSE(VendaRetidaPorOutro(a, 1));
  EXPECT_EQ(VendasRetidasPeloCaixa(a), QList<int>{1});

  // Sale 1 has no number, so leaving it really frees it, and B can write to it and then hold it.
  LiberarVenda(a, 1);
  EXPECT_EQ(escreve(b, 1), 1);
  EXPECT_TRUE(ReterVenda(b, 1));

  // Numbered in A's hands: leaving the window keeps it A's, to finish at its restart.
  ASSERT_TRUE(ReterVenda(a, 2));
  // The number makes sale 2 one that only lacks its payment, which is why the LiberarVenda that
  // follows leaves the hold in place.
  a.Execute("update Venda set NumNFCE = 7 where Codigo = 2");
  LiberarVenda(a, 2);
  EXPECT_EQ(VendasRetidasPeloCaixa(a), QList<int>{2});
  EXPECT_EQ(escreve(b, 2), 0);

  // Received: the hold is no reason any more, the state is.
  a.Execute("update Venda set Transmitido = 'Não' where Codigo = 1");
  // B still holds sale 1 from the step above, yet the refusal speaks of the payment: the sale's
  // state is judged before its hold.
  EXPECT_EQ(RecusaDaVenda(a, 1), "A venda 1 foi recebida em outro caixa.");
  // Takes back the identities set at the start while both connections still exist.
  EsquecerCaixaDaConexao(a);
  EsquecerCaixaDaConexao(b);
}

}  // namespace
