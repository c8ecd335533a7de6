// Filling a new embedded database with the demo shop.
#include "data/demo_database.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "data/schema.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/sql_dialect.h"

QString RandomPassword(int length) {
  // No look-alike characters (0/O, 1/l/I): the password is read off the screen.
  static const QString alphabet = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789");
  QString password;
  for (int i = 0; i < length; ++i)
    password += alphabet[static_cast<int>(QRandomGenerator::system()->bounded(static_cast<quint32>(alphabet.size())))];
  return password;
}

TDemoDatabase CreateDemoDatabase(const QString &path) {
  TDemoDatabase result;
  if (QFileInfo::exists(path)) return result;
  TADOConnection db("Demo");
  QString link = QStringLiteral("Provider=%1;Data Source=\"%2\"").arg(TADOConnection::EmbeddedProvider,
                                                                      QString(path).replace("\"", "\"\""));
  db.SetConnectionString(link);
  db.Open();
  EnsureShopSchema(db);
  db.BeginTrans();
  try {
    struct Forma {
      const char *nome, *tipo, *codigo;
    };
    // Fiscal payment codes as the payment screens read them from Desconsiderar.
    const Forma formas[] = {{"DINHEIRO", "VISTA", "01"},        {"CARTÃO DE CRÉDITO", "VISTA", "02"},
                            {"CARTÃO DE DÉBITO", "VISTA", "3"},  {"PIX", "VISTA", "04"},
                            {"CREDIÁRIO", "PRAZO", "05"},         {"CARTÃO PRÉ-PAGO", "VISTA", "9"},
                            {"CASHBACK", "VISTA", "19"}};
    for (const Forma &f : formas)
      db.Execute("insert into TabFormas (FormaPGTO, Tipo, Desconsiderar, QtdImpresso) values (:PAR1, :PAR2, :PAR3, 1)",
                 {QString::fromUtf8(f.nome), QString::fromLatin1(f.tipo), QString::fromLatin1(f.codigo)});

    for (const char *grupo : {"BEBIDAS", "LANCHES", "MERCEARIA"})
      db.Execute("insert into Grupos (Descricao, Imprimir) values (:PAR1, :PAR2)",
                 {QString::fromLatin1(grupo), QString::fromLatin1(std::string_view(grupo) == "LANCHES" ? "Sim" : "")});

    struct Produto {
      const char *descricao, *barras, *codAp1, *grupo, *un;
      int64_t precoCentavos;
      int estoque;
    };
    const Produto produtos[] = {
        {"REFRIGERANTE LATA 350ML", "7890000000017", "1", "BEBIDAS", "UN", 550, 120},
        {"ÁGUA MINERAL 500ML", "7890000000024", "2", "BEBIDAS", "UN", 300, 200},
        {"SUCO DE LARANJA 300ML", "7890000000031", "3", "BEBIDAS", "UN", 800, 40},
        {"X-SALADA", "", "10", "LANCHES", "UN", 2200, 0},
        {"PÃO DE QUEIJO", "", "11", "LANCHES", "UN", 450, 0},
        {"ARROZ TIPO 1 5KG", "7890000000048", "20", "MERCEARIA", "UN", 2890, 30},
        {"CAFÉ TORRADO 500G", "7890000000055", "21", "MERCEARIA", "UN", 1790, 25},
        {"QUEIJO MUSSARELA KG", "", "2001", "MERCEARIA", "KG", 4990, 10},
    };
    // The register's product code is the short code the cashier types.
    for (const Produto &p : produtos)
      db.Execute(
          "insert into Cad_prod (Descricao, CodBarras, CodAp1, Grupo, UN, PrecoVendaVarR, QtdEstoque, QuantFilial01, "
          "TipoProduto, Status, Endereco, NCM, CFOP, CSOSN, Codigo) values (:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, :PAR6, "
          ":PAR7, :PAR7, 'Produto', 'Ativo', '', '21069090', '5102', 'csosn102', :PAR8)",
          {QString::fromUtf8(p.descricao), QString::fromLatin1(p.barras), QString::fromLatin1(p.codAp1),
           QString::fromLatin1(p.grupo), QString::fromLatin1(p.un),
           CurrencyVariant(Currency::FromRaw(p.precoCentavos * 100)), p.estoque, QString::fromLatin1(p.codAp1).toInt()});

    // The consumer's NFC-e names the recipient by RazaoSocial; a non-contributor (IsentoIE "Não").
    db.Execute(
        "insert into Cli_fornec (Codigo, Nome, RazaoSocial, Tipo, Pessoa, IsentoIE, ConsumidorFinal, Status, "
        "DataCadastro) values (1, 'CONSUMIDOR', 'CONSUMIDOR', 'Cliente', 'Física', 'Não', 'Sim', 'Ativo', :PAR1)",
        {QDateTime::currentDateTime()});
    // The sale CFOPs the NFC-e keeps (the sale screen writes 5102): each sale makes its receivables and is outgoing.
    struct Cfop {
      const char *codigo, *descricao;
    };
    const Cfop cfops[] = {{"5102", "Venda de Mercadorias - DE"},
                          {"5405", "Venda de mercadoria com ST, como substituído"}};
    for (const Cfop &c : cfops)
      db.Execute("insert into CadCFOP (Codigo, CFOP, Financeiro, Estoque) values (:PAR1, :PAR2, 'SIM', 'Saida')",
                 {QString::fromLatin1(c.codigo), QString::fromUtf8(c.descricao)});
    db.Execute("insert into IndiceParcelas (Indice, Parcelas, Juros, diasinicio) values ('1X 30 DIAS', 1, 0, 30)");
    db.Execute("insert into IndiceParcelas (Indice, Parcelas, Juros, diasinicio) values ('3X SEM JUROS', 3, 0, 30)");
    // EAN: the labels of the shipped mask (EAN.txt) carry the price, not the weight.
    db.Execute(
        "insert into parametro (NomePrograma, F8Balcao, ValorLimiteDesconto, PorcentagemDesconto, SaldoNegativo, "
        "CasasDecimaisNFE, EAN, CFOPVenda, Fiscal, MontarNFE) values ('Loja Demonstração', 'Sim', 0, 0, 'Sim', '2', "
        "'Total', 'Venda', 'Não', 'Não')");
    db.Execute("insert into Empresa (Nome, CRT) values ('LOJA DEMONSTRAÇÃO LTDA', 'crtSimplesNacional')");
    db.Execute("insert into Impresso (Linha1, Linha2, Linha3) values ('LOJA DEMONSTRAÇÃO', 'RUA EXEMPLO, 100', "
               "'CENTRO')");
    db.Execute("insert into Bairro (Bairro, Valor) values ('CENTRO', 5)");

    result.AdminUser = QStringLiteral("ADMIN");
    result.AdminPassword = RandomPassword();
    // The back-office keeps Cad_usu.Senha as typed and the till compares it so.
    db.Execute(
        "insert into Cad_usu (Usuario, Senha, Tipo, vendedor, Filial, Estoque, ExcluirLimpar, ContasReceber, "
        "ClienteFornec, Produtos, IndicesParcelas, NFE, Estorno, DeletarOS, DescontoPermitido) values (:PAR1, :PAR2, "
        "'Administrador', :PAR1, 'MATRIZ', 'QuantFilial01', 'Sim', 'Sim', 'Sim', 'Sim', 'Sim', 'Sim', 'Sim', 'Sim', 100)",
        {result.AdminUser, result.AdminPassword});
    db.CommitTrans();
  } catch (...) {
    db.RollbackTrans();
    db.Close();
    QFile::remove(path);
    throw;
  }
  result.Created = true;
  return result;
}
