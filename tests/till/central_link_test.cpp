// The central-server link: settings files, the REST calls of TServerMethods1 and the row copies.
#include "till/central_link.h"

#include <QByteArray>

#include "central_fixture.h"
#include "data/dm1.h"
#include "platform/db/dataset.h"
#include "platform/program_files.h"
#include "support/test_certificates.h"

namespace {

using CentralLink = CentralTest;

// Exercises the office link from its settings files, through its REST calls, to typed product rows
// and copied table rows. Where a server is needed, Ligar opens a link on the fixture's loopback
// server, and the tests compare what the client returned with what the server was told to send or
// has logged. Failed calls are told apart by the Tipo of the exception. The copy test at the end
// works on the shop database alone.
TEST_F(CentralLink, HostAndPortFilesAreTrimmedAndThePortDefaultsTo211) {
  testsupport::WriteFile(dir / "Host.txt", "  central.loja.com.br \r\n");
  THostPorta v = LerHostPorta("Host.txt", "Porta.txt");
  EXPECT_EQ(v.Host, "central.loja.com.br");
  EXPECT_EQ(v.Porta, "211");
  // These two files do not exist yet, which shows that a missing host file gives an empty host and
  // no error.
  EXPECT_EQ(LerHostPorta("Host.qvx", "Porta.qvx").Host, "");
  GravarHostPorta("Host.qvx", "Porta.qvx", {"10.0.0.5", "8080"});
  EXPECT_EQ(LerHostPorta("Host.qvx", "Porta.qvx").Porta, "8080");
  EXPECT_EQ(LerHostPorta("Host.qvx", "Porta.qvx").Host, "10.0.0.5");
}

TEST_F(CentralLink, OpenAppendsPortAndHostAndRefusesAnEmptyHost) {
  TDataSnapConnection link;
  // The refusal must also leave the link unconnected, as the next line checks.
  EXPECT_THROW(link.Open({"", "211"}), Exception);
  EXPECT_FALSE(link.Connected());
  TDataSnapConnection ok;
  ok.Open({"central", "211"});
  // The list is compared in order: three fixed entries, then the port and the host that Open
  // appends.
  EXPECT_EQ(ok.Params, QStringList({"CommunicationProtocol=tcp/ip", "DatasnapContext=datasnap/", "Filters={}",
                                    "Port=211", "HostName=central"}));
  EXPECT_EQ(ok.BaseUrl(), "https://central:211");
  TDataSnapConnection plano;
  // The address brings its own scheme and port, so the 211 passed beside it is not used, and the
  // closing slash is dropped.
  plano.Open({"http://10.0.0.5:8080/", "211"});
  EXPECT_EQ(plano.BaseUrl(), "http://10.0.0.5:8080") << "an explicit scheme is the administrator's choice";
}

TEST_F(CentralLink, ReverseStringPostsTheQuotedMethodAndPreparesItOnce) {
  TDataSnapConnection link;
  Ligar(link);
  TServerMethods1Client cliente(link);
  // Quotes and a letter outside ASCII go both ways here, so a slip in JSON escaping or UTF-8 shows
  // in the answer or in the logged body.
  EXPECT_EQ(cliente.ReverseString("abc \"ç\""), "\"ç\" cba");
  EXPECT_EQ(cliente.ReverseString("xy"), "yx");
  // Two calls but one prepared command: the second call reuses what the first one prepared.
  EXPECT_EQ(cliente.ComandosPreparados(), 1);
  auto calls = server.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Method, "POST");
  EXPECT_EQ(calls[0].Path, "/datasnap/rest/TServerMethods1/%22ReverseString%22/");
  EXPECT_EQ(calls[0].Body, "{\"_parameters\":[\"abc \\\"ç\\\"\"]}");
}

TEST_F(CentralLink, FailuresAreToldApart) {
  TDataSnapConnection link;
  Ligar(link);
  // Call 1 is the ReverseString below, since opening the link sends no request of its own.
  server.FailCall = 1;
  try {
    TServerMethods1Client(link).ReverseString("x");
    FAIL();
  } catch (const EServidorCentral &e) {
    EXPECT_EQ(e.Tipo, TFalhaServidor::fsRecusado);
    EXPECT_NE(std::string(e.what()).find("venda recusada pelo servidor"), std::string::npos) << e.what();
  }
  try {
    link.LerProvedor("dspCliente");
    FAIL();
  } catch (const EServidorCentral &e) {
    EXPECT_EQ(e.Tipo, TFalhaServidor::fsNaoPublicado);
  }
  // A server that took the call and hung up is there, but did not answer.
  server.HangUpCall = static_cast<int>(server.Calls().size()) + 1;
  // HangUpCall was set to one more than the calls logged so far, which makes it the next one.
  try {
    TServerMethods1Client(link).ReverseString("x");
    FAIL();
  } catch (const EServidorCentral &e) {
    EXPECT_EQ(e.Tipo, TFalhaServidor::fsSemResposta) << e.what();
  }
  // A server signed by an authority the till does not trust gets no call at all.
  TlsServerOptions rogue;
  rogue.Cert = Certs().RogueServerPem;
  rogue.Key = Certs().RogueServerKey;
  TlsServer outro(rogue);
  TDataSnapConnection falso;
  falso.CABundle = Certs().CaPem.string();
  std::string url = outro.Url("");
  falso.Open({"127.0.0.1", QString::fromStdString(url.substr(url.rfind(':') + 1))});
  try {
    TServerMethods1Client(falso).ReverseString("x");
    FAIL();
  } catch (const EServidorCentral &e) {
    EXPECT_EQ(e.Tipo, TFalhaServidor::fsSemConexao);
  }
  // The server counts a request once its head has been read, so 0 shows that the text of the call
  // did not reach it.
  EXPECT_EQ(outro.Requests(), 0);
  // Nobody listening: no connection either.
  TDataSnapConnection fechado;
  fechado.Open({"127.0.0.1", "1"});
  try {
    TServerMethods1Client(fechado).ReverseString("x");
    FAIL();
  } catch (const EServidorCentral &e) {
    EXPECT_EQ(e.Tipo, TFalhaServidor::fsSemConexao);
  }
}

TEST_F(CentralLink, ProductRowsAreTypedByTheProviderColumns) {
  server.Catalogue =
      R"({"result":[[{"Codigo":7,"Descricao":"ARROZ","PrecoVendaVarR":12.35,"QtdEstoque":"4.5","Foto":"AQID","Indice":"9","NCM":null}]]})";
  TDataSnapConnection link;
  Ligar(link);
  auto rows = LerProdutosCentral(link);
  ASSERT_EQ(rows.size(), 1u);
  // The row has a field for each provider column, however many names the answer carried.
  EXPECT_EQ(rows[0].Campos.size(), ColunasDspProduto().size());
  // The raw value counts ten-thousandths: 12.35 is 123500, and 4.5 is 45000 although it came as a
  // quoted text.
  EXPECT_EQ(rows[0].Valor("PrecoVendaVarR").value<Currency>(), Currency::FromRaw(123500));
  EXPECT_EQ(rows[0].Valor("QtdEstoque").value<Currency>(), Currency::FromRaw(45000));
  // The picture travels as Base64 text and must arrive as its bytes.
  EXPECT_EQ(rows[0].Valor("Foto").toByteArray(), QByteArray("\x01\x02\x03"));
  EXPECT_EQ(rows[0].Valor("Indice").toLongLong(), 9);
  EXPECT_TRUE(rows[0].Valor("NCM").isNull());
  // Text in a number column must refuse the read; taking it as 0 would give the product a false
  // code.
  server.Catalogue = R"({"result":[[{"Codigo":"sete","Descricao":"X"}]]})";
  EXPECT_THROW(LerProdutosCentral(link), Exception);
}

TEST_F(CentralLink, AnIntegerThatDoesNotFitItsColumnRefusesTheRowNamingTheProduct) {
  TDataSnapConnection link;
  Ligar(link);
  // The cases sit at the edges of the integer types. 2147483647 and -2147483648 are the 32-bit
  // limits and fit, while one step further on either side does not. 9223372036854775808 is 2^63
  // and 18446744073709551615 is 2^64 - 1, both beyond a signed 64-bit number, so a conversion that
  // wraps round is caught. A quoted number is held to the same range.
  const struct {
    const char *codigo;
    bool aceito;
  } casos[] = {
      {"18446744073709551615", false}, {"9223372036854775808", false}, {"2147483648", false},
      {"-2147483649", false},          {"\"2147483648\"", false},      {"2147483647", true},
      {"-2147483648", true},
  };
  for (const auto &c : casos) {
    server.Catalogue = std::string(R"({"result":[[{"Codigo":)") + c.codigo + R"(,"Descricao":"ARROZ 5KG"}]]})";
    if (c.aceito) {
      // Compared as text, so the digits sent are set against the digits kept.
      EXPECT_EQ(QString::number(LerProdutosCentral(link).at(0).Valor("Codigo").toLongLong()), c.codigo);
      continue;
    }
    try {
      LerProdutosCentral(link);
      ADD_FAILURE() << c.codigo << " accepted";
    } catch (const Exception &e) {
      // The message has to name both the column and the product, so that the faulty record can be
      // found.
      EXPECT_NE(std::string(e.what()).find("Codigo do produto \"ARROZ 5KG\""), std::string::npos) << e.what();
    }
  }
}

TEST_F(CentralLink, RowCopiesGoByNameSkipIdentitiesAndTieItemsToTheCentralSale) {
  TADOQuery origem(&DM().Database), destino(&DM().Database);
  TDM1::Reopen(origem, "Select * from Cad_prod where Descricao = 'X-SALADA'");
  // "top 0" opens the table for its columns alone; the row to fill comes from Append.
  TDM1::Reopen(destino, "Select top 0 * from Grupos");
  destino.Append();
  CopiarCampos(origem, destino);  // Grupos has Descricao but no Indice or PrecoVendaVarR
  destino.Post();
  // The row is looked up by the ID that Grupos gave it, which shows that Post stored the copied
  // description there.
  EXPECT_EQ(Loja("select Descricao from Grupos where ID = :PAR1", {destino.FieldByName("ID").AsInteger()}),
            QStringList{"X-SALADA"});

  ExecLoja("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant) values (57, '000123', 'ARROZ', 2)");
  TADOQuery item(&DM().Database), copia(&DM().Database);
  TDM1::Reopen(item, "Select * from VendaDados where CodigoVenda = 57");
  TDM1::Reopen(copia, "Select top 0 * from VendaDados");
  copia.Append();
  // The sale number is taken from the third argument and not from the source, so the copy of an
  // item of sale 57 belongs to 9001.
  CopiarCamposExcetoVenda(item, copia, 9001);
  copia.Post();
  EXPECT_EQ(Loja("select CodigoProduto, Descricao from VendaDados where CodigoVenda = 9001"),
            QStringList{"000123|ARROZ"});
  // Source and copy lie in the same table, so the copy must get an item number of its own.
  EXPECT_NE(copia.FieldByName("CodigoItem").AsInteger(), item.FieldByName("CodigoItem").AsInteger());

  // A target not in edit state: the message, then the data layer refuses the write.
  dialogs.QueueAnswer(1);
  // Post ended the edit state of destino. The one queued answer serves the message; a second
  // dialog would fail the test as unscripted, and no dialog would leave the answer pending.
  EXPECT_ANY_THROW(CopiarCampos(origem, destino));
  EXPECT_EQ(dialogs.AskedTexts().last(), QString::fromUtf8("Não está em modo de edição"));
}

}  // namespace
