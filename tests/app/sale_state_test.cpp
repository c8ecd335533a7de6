// The sale's state read from its row, on a real database.
#include "app/sale_state.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/db/connection.h"

namespace {

struct TCaso {
  const char *nome;
  const char *status;
  int numero;
  const char *chave;
  const char *transmitido;
  TSituacaoVenda esperada;
};

TEST(SaleStateTest, EachRowReadsAsTheStateItsPaymentAndDocumentLeft) {
  QTemporaryDir pasta;
  TADOConnection db;
  db.SetConnectionString("Provider=PDV.SQLite;Data Source=" + pasta.filePath("s.db"));
  db.Open();
  db.Execute("create table Venda (Codigo integer primary key, Status text, NumNFCE integer, ChaveNFE text, "
             "Transmitido text, LocalXML2 text)");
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
  };
  int codigo = 0;
  for (const TCaso &c : casos) {
    ++codigo;
    db.Execute("insert into Venda values (:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, '')",
               {codigo, c.status, c.numero ? QVariant(c.numero) : QVariant(), c.chave,
                c.transmitido ? QVariant(QString::fromUtf8(c.transmitido)) : QVariant()});
    EXPECT_EQ(LerSituacaoDaVenda(db, codigo), c.esperada) << c.nome;
    EXPECT_EQ(db.Execute("update Venda set Status = Status where Codigo =:PAR1" + CondicaoAguardaPagamento(), {codigo}),
              AguardaPagamento(c.esperada) ? 1 : 0)
        << c.nome;
    EXPECT_EQ(db.ExecuteScalar(
                    "select count(*) from Venda where Codigo =:PAR1 and " + CondicaoRecebidaSemDocumento(),
                    {codigo})
                  .toInt(),
              c.esperada == TSituacaoVenda::svRecebidaSemDocumento ? 1 : 0)
        << c.nome;
    EXPECT_EQ(SoFaltaPagamento(LerLinhaVenda(db, codigo)),
              c.esperada == TSituacaoVenda::svNumerada || c.esperada == TSituacaoVenda::svDocumentada)
        << c.nome;
  }
  EXPECT_EQ(LerSituacaoDaVenda(db, 999), TSituacaoVenda::svInexistente);
  EXPECT_EQ(VendaMudouEmOutroCaixa(8, TSituacaoVenda::svRecebida), "A venda 8 foi recebida em outro caixa.");
}

}  // namespace
