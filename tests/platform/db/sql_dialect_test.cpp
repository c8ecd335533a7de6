// The SQL Server to SQLite rewriting, the placeholders and the LIKE escaping.
#include "platform/db/sql_dialect.h"

#include <gtest/gtest.h>

// Compares SQL texts with the texts expected from them; no connection is opened. TranslateSql
// turns SQL Server wording into SQLite's, OrderByName supplies an ORDER BY term that the same
// translation settles for each dialect, and ToPositional swaps named parameters for question marks
// while recording their names. EscapeLike and LikeEscapeClause work as a pair, one preparing the
// pattern and the other naming its escape character.
TEST(TranslateSql, RewritesTheSystemsSqlServerTextsForSqlite) {
  struct Case {
    // The match is exact, blanks included: taking "top 50" out of "Select top 50 *" leaves two
    // blanks, while "TOP 0*" leaves one. The row count moves to the end of the query that held the
    // TOP, which for a sub-query is just before its closing parenthesis.
    const char *behaviour, *in, *out;
  } cases[] = {
      {"TOP 0 glued to the star", "Select TOP 0* from Venda order by codigo", "Select * from Venda order by codigo LIMIT 0"},
      {"TOP 1 lower case", "Select top 1* from NFCEletr order by numero DESC",
       "Select * from NFCEletr order by numero DESC LIMIT 1"},
      {"TOP with a blank before the star", "Select top 50 * from Cad_prod", "Select  * from Cad_prod LIMIT 50"},
      {"TOP in parentheses", "select top (5) Codigo from Venda", "select  Codigo from Venda LIMIT 5"},
      {"TOP of a sub-query ends at its parenthesis",
       "select * from Venda where Codigo = (select top 1 Codigo from Venda order by Codigo desc) and Status = 'x'",
       "select * from Venda where Codigo = (select  Codigo from Venda order by Codigo desc LIMIT 1) and Status = 'x'"},
      {"GETDATE becomes local now", "update Venda set Data = GETDATE()",
       "update Venda set Data = strftime('%Y-%m-%d %H:%M:%f','now','localtime')"},
      {"ISNULL becomes IFNULL", "select ISNULL(TotalGeral, 0) from Venda", "select IFNULL(TotalGeral, 0) from Venda"},
      {"LEN becomes LENGTH", "select len(Descricao) from Cad_prod", "select LENGTH(Descricao) from Cad_prod"},
      {"brackets become double quotes", "select [CPF-CNPJ] from [Cli_fornec]", "select \"CPF-CNPJ\" from \"Cli_fornec\""},
      {"lock hints dropped", "select MAX(Codigo) from LancamentosEstoques WITH (UPDLOCK, HOLDLOCK)",
       "select MAX(Codigo) from LancamentosEstoques "},
      {"literals left alone", "select * from Venda where Status = 'TOP 1 GETDATE() [x] -- y'",
       "select * from Venda where Status = 'TOP 1 GETDATE() [x] -- y'"},
      {"N prefix of unicode literals dropped", "select * from Venda where Cliente = N'JOSÉ'",
       "select * from Venda where Cliente = 'JOSÉ'"},
      {"LIMIT before the final semicolon", "select top 2 * from Venda;", "select  * from Venda LIMIT 2;"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TranslateSql(QString::fromUtf8(c.in), SqlDialect::SQLite).toStdString(), c.out) << c.behaviour;
  // For SQL Server the TOP stays where it is, even glued to the star.
  EXPECT_EQ(TranslateSql("Select TOP 1* from Venda", SqlDialect::SqlServer), "Select TOP 1* from Venda");
}

TEST(OrderByName, TheNameCollationReachesSqliteAloneAndTheSqlServerTextStaysItsOwn) {
  // One string serves both dialects below, so the collation is settled when the text is
  // translated, not when it is built.
  const QString sql = "Select * from Cad_prod where Grupo = :PAR1 order by " + OrderByName("Descricao");
  EXPECT_EQ(TranslateSql(sql, SqlDialect::SQLite).toStdString(),
            "Select * from Cad_prod where Grupo = :PAR1 order by Descricao COLLATE PTBR");
  EXPECT_EQ(TranslateSql(sql, SqlDialect::SqlServer).toStdString(),
            "Select * from Cad_prod where Grupo = :PAR1 order by Descricao");
  EXPECT_EQ(TranslateSql("Select top 50* from Cli_fornec order by " + OrderByName("Nome") + " DESC",
                         SqlDialect::SqlServer)
                .toStdString(),
            "Select top 50* from Cli_fornec order by Nome DESC");
}

TEST(ToPositional, ReplacesParametersOutsideLiterals) {
  TPositionalSql p = ToPositional(
      "Select * from Venda where data >=:PAR1 and data <:PAR2 and HoraEntrada <> '00:40:00' and x = :PAR1");
  EXPECT_EQ(p.Text.toStdString(), "Select * from Venda where data >=? and data <? and HoraEntrada <> '00:40:00' and x = ?");
  // One name for each question mark, in order of appearance. PAR1 is listed twice because its
  // value has to be bound at both the first and the third mark.
  EXPECT_EQ(p.Names, (QStringList{"PAR1", "PAR2", "PAR1"}));
  // Colons inside quotes or brackets start no parameter.
  EXPECT_TRUE(ToPositional("select ':PAR9' from [a:b]").Names.isEmpty());
}

TEST(EscapeLike, EscapesWildcardsBracketsAndTheEscapeItself) {
  struct Case {
    // Backslashes are doubled by C++ here: "50\\%" is the text 50\%. An opening bracket is escaped
    // because SQL Server reads it as the start of a character set; the closing one stays as it is.
    const char *in, *out;
  } cases[] = {{"CONSUMIDOR", "CONSUMIDOR"}, {"50%", "50\\%"}, {"a_b", "a\\_b"}, {"[x]", "\\[x]"}, {"c:\\d", "c:\\\\d"}};
  for (const Case &c : cases) EXPECT_EQ(EscapeLike(c.in).toStdString(), c.out) << c.in;
  // Must name the same character EscapeLike inserts, and starts with a blank so that it can
  // directly follow the pattern.
  EXPECT_EQ(LikeEscapeClause().toStdString(), " ESCAPE '\\'");
}
