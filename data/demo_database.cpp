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

    struct Grupo {
      const char *descricao, *imprimir, *imprimir2, *imprimir3;
    };
    // Each production printer has its groups: the kitchen makes the snacks and the pizzas (borders
    // included), the bar pours the drinks, the dessert counter the desserts. Imprimir3 holds one letter.
    const Grupo grupos[] = {{"BEBIDAS", "", "Sim", ""},    {"LANCHES", "Sim", "", ""}, {"MERCEARIA", "", "", ""},
                            {"PIZZAS", "Sim", "", ""},     {"BORDAS", "Sim", "", ""},  {"SOBREMESAS", "", "", "S"}};
    for (const Grupo &g : grupos)
      db.Execute("insert into Grupos (Descricao, Imprimir, Imprimir2, Imprimir3) values (:PAR1, :PAR2, :PAR3, :PAR4)",
                 {QString::fromLatin1(g.descricao), QString::fromLatin1(g.imprimir), QString::fromLatin1(g.imprimir2),
                  QString::fromLatin1(g.imprimir3)});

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
        // The pizza window finds a flavour by its code followed by the size: 40G is the calabresa in size G.
        {"PIZZA CALABRESA M", "40M", "401", "PIZZAS", "UN", 3990, 0},
        {"PIZZA CALABRESA G", "40G", "402", "PIZZAS", "UN", 4990, 0},
        {"PIZZA CALABRESA GG", "40GG", "403", "PIZZAS", "UN", 5990, 0},
        {"PIZZA MUSSARELA M", "41M", "411", "PIZZAS", "UN", 3690, 0},
        {"PIZZA MUSSARELA G", "41G", "412", "PIZZAS", "UN", 4690, 0},
        {"PIZZA MUSSARELA GG", "41GG", "413", "PIZZAS", "UN", 5690, 0},
        {"PIZZA PORTUGUESA M", "42M", "421", "PIZZAS", "UN", 4290, 0},
        {"PIZZA PORTUGUESA G", "42G", "422", "PIZZAS", "UN", 5290, 0},
        {"PIZZA PORTUGUESA GG", "42GG", "423", "PIZZAS", "UN", 6290, 0},
        {"PIZZA FRANGO COM CATUPIRY M", "43M", "431", "PIZZAS", "UN", 4490, 0},
        {"PIZZA FRANGO COM CATUPIRY G", "43G", "432", "PIZZAS", "UN", 5490, 0},
        {"PIZZA FRANGO COM CATUPIRY GG", "43GG", "433", "PIZZAS", "UN", 6490, 0},
        {"BORDA RECHEADA DE CATUPIRY", "", "50", "BORDAS", "UN", 800, 0},
        {"BORDA RECHEADA DE CHEDDAR", "", "51", "BORDAS", "UN", 900, 0},
        {"PUDIM DE LEITE", "", "60", "SOBREMESAS", "UN", 900, 0},
        {"SORVETE 2 BOLAS", "", "61", "SOBREMESAS", "UN", 1200, 0},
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

    // Kitchen commands of the F3 window: notes for free, extras at their price.
    struct Comando {
      const char *texto;
      int64_t precoCentavos;
    };
    const Comando comandos[] = {{"SEM CEBOLA", 0},    {"SEM TOMATE", 0},      {"BEM PASSADO", 0},
                                {"QUEIJO EXTRA", 300}, {"BACON EXTRA", 400}, {"PARA VIAGEM", 0}};
    int ordem = 0;
    for (const Comando &c : comandos)
      db.Execute("insert into Comandos (Comando, Valor, ordenacao) values (:PAR1, :PAR2, :PAR3)",
                 {QString::fromLatin1(c.texto), CurrencyVariant(Currency::FromRaw(c.precoCentavos * 100)), ++ordem});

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
