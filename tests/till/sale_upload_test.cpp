// The upload after payment: the text of one sale, the selection and the run against the office stand-in.
#include "till/sale_upload.h"

#include <nlohmann/json.hpp>

#include "central_fixture.h"
#include "data/dm1.h"
#include "data/dm_envio.h"
#include "platform/db/data_link.h"
#include "platform/db/dataset.h"

namespace {

// The tests store sales in the shop database, run the upload and compare what the test server
// received with what the shop then holds. Enviar sets up the connection and the handlers, with a
// fixed clock, and runs one upload. Each sale travels as one text: a JSON header, the item count
// and the item fragments. A sale is marked "Sim" only after its own call succeeded, so a run that
// breaks off can be resumed by the next one. The handlers record the status lines, the button's
// state and each request to switch the transmission option off.
class SaleUpload : public CentralTest {
 protected:
  // All handlers are set before Executar, which calls them as it runs. The time-out is taken from
  // prazo at each call, so a test can shorten it between runs.
  void Enviar() {
    TDataSnapConnection link;
    link.CABundle = "";
    link.TimeOut = prazo;
    TEnvioVendas envio(Envio(), link, {QString::fromStdString(server.Host()), QString::number(server.Port())});
    envio.Status = [this](const QString &s) { status << s; };
    // A disabled button gets " (off)" after its text, so a plain "Enviar agora" at the end means
    // the button is usable again.
    envio.Botao = [this](const QString &t, bool e) { botao = t + (e ? "" : " (off)"); };
    envio.DesligarTransmissao = [this] { ++desligou; };
    // The fixed time makes the "hora" field of the header predictable.
    envio.Relogio = [] { return QTime(16, 7, 41); };
    Ligar(link);
    envio.Executar();
  }
  QStringList status;
  QString botao;
  // Counts over all runs of a test and is not reset between them.
  int desligou = 0;
  int prazo = 15000;  // the link's time-out, in milliseconds
};

TEST_F(SaleUpload, ItemFragmentRunsTheNumberIntoItsLabels) {
  // The item is stored without a sale of its own, since the fragment is built from the item record
  // alone.
  ExecLoja("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal, Data) values "
           "(57, '000123', 'ARROZ', 2, 5.5, 11, '2026-12-14 16:05:03')");
  TADOQuery item(&DM().Database);
  TDM1::Reopen(item, "Select * from VendaDados where CodigoVenda = 57");
  // The item number is written right before or after the quotes of each label. With item 1 of sale
  // 57, "157" is 1 followed by 57, and "114/12/2026" is 1 followed by 14/12/2026. The whole text
  // is compared, since a single moved quote changes the format.
  EXPECT_EQ(FragmentoItem(1, item),
            " {\"IDVenda:\"\"157\",\"CodigoVenda:1\"000123\",\"Descricao:1\"ARROZ\",\"Quant:1\"2\",\"ValorUnit1:\"5,5\","
            "\"ValorTotal1:\"11\",\"Data:\"114/12/2026 16:05:03\"}");
}

TEST_F(SaleUpload, HeaderJsonFoldsAccentsAndEscapesTheRest) {
  TVendaENVIO v;
  // Trimming and folding are done by the caller here. VendaEnvioJson only escapes what it is
  // given.
  v.FCliente = DobrarAcentos(QString::fromUtf8("  João Ávila ").trimmed()).trimmed();
  v.FFormaPGTO = DobrarAcentos(QString::fromUtf8("DINHEIRO|CARTÃO")).remove('|');
  // Not folded on purpose: the quote, the slash, the tab and the accented letters each need their
  // own escape in the expected text.
  v.FEndereco = QString::fromUtf8("Rua \"A\" 1/2\tção");
  EXPECT_EQ(v.FCliente, "Joao Avila");
  EXPECT_EQ(v.FFormaPGTO, "DINHEIROCARTAO");
  // Folding covers only part of the accented letters: Í, Ó, Ô and õ lose their accent, while ç, â
  // and ú stay.
  EXPECT_EQ(DobrarAcentos(QString::fromUtf8("çâúÍÓÔõ")), QString::fromUtf8("çâúIOOo"));
  // All seventeen keys are written in a fixed order, the empty ones too.
  EXPECT_EQ(VendaEnvioJson(v),
            "{\"data\":\"\",\"hora\":\"\",\"cliente\":\"Joao Avila\",\"iDCliente\":\"\",\"endereco\":\"Rua \\\"A\\\" "
            "1\\/2\\t\\u00E7\\u00E3o\",\"telefone\":\"\",\"cidade\":\"\",\"vendedor\":\"\",\"desconto\":\"\","
            "\"valorTotal\":\"\",\"formaPGTO\":\"DINHEIROCARTAO\",\"parcelas\":\"\",\"observacao\":\"\",\"status\":\"\","
            "\"filial\":\"\",\"mesa\":\"\",\"quemAtende\":\"\"}");
}

TEST_F(SaleUpload, SendsTheFinishedSalesOnceAsTheirTexts) {
  // Both conditions must hold: a finished status and a flag of exactly "Não". An empty or null
  // flag keeps even an invoiced sale back. Five rows qualify, hence the five calls expected below.
  struct {
    const char *status;
    QVariant transmitido;
    bool enviada;
  } casos[] = {
      {"Faturada", "Não", true},
      {"Cupom Gerado", "Não", true},
      {"NFCE ENVIADA", "Não", true},
      {"Rascunho", "Não", false},
      {"Balcao", "Não", false},
      {"Aberta", "Não", true},
      {"Efetuada", "Não", true},
      {"NFCE CANCELADA", "Não", false},
      {"Faturada", "Sim", false},
      {"Faturada", "", false},
      {"NFCE FATURADA", QVariant(), false},
      {"Cupom Gerado", QVariant(), false},
  };
  QList<int> codigos;
  for (const auto &c : casos) codigos << VendaLocal(c.status, c.transmitido, {{"ARROZ TIPO 1 5KG", 2, 28.9}});
  // It qualifies by status and flag but has no items, so it makes no call and keeps its "Não".
  const int semItens = VendaLocal("Faturada", "Não", {});
  Enviar();
  auto calls = server.Calls();
  ASSERT_EQ(calls.size(), 5u);
  // i walks the cases and k only the calls received, so k moves on just for sales that were sent.
  // This relies on the sales going out in the order they were stored.
  for (size_t i = 0, k = 0; i < std::size(casos); ++i) {
    const QString t = Loja("select Transmitido from Venda where Codigo = :PAR1", {codigos[i]}).value(0);
    // "Sim" is right for a sale just sent and for the one that was already marked before the run.
    EXPECT_EQ(t == "Sim", casos[i].enviada || QString(casos[i].transmitido.toString()) == "Sim") << casos[i].status;
    if (!casos[i].enviada) continue;
    const std::string texto = nlohmann::json::parse(calls[k++].Body)["_parameters"][0];
    // The date comes from the sale and the time from the fixed clock. Only this beginning is
    // compared, as the item fragments follow the count.
    const std::string cabecalho =
        "{\"data\":\"14\\/12\\/2026 16:05:03\",\"hora\":\"16:07:41\",\"cliente\":\"CONSUMIDOR\",\"iDCliente\":\"\","
        "\"endereco\":\"\",\"telefone\":\"\",\"cidade\":\"\",\"vendedor\":\"\",\"desconto\":\"\",\"valorTotal\":\"10\","
        "\"formaPGTO\":\"DINHEIRO\",\"parcelas\":\"\",\"observacao\":\"\",\"status\":\"" +
        std::string(casos[i].status) + "\",\"filial\":\"MATRIZ\",\"mesa\":\"\",\"quemAtende\":\"\"}\r\nQtdTot: 1 ";
    EXPECT_EQ(texto.substr(0, cabecalho.size()), cabecalho);
    // 2 x 28.9 = 57.8, written with a decimal comma.
    EXPECT_NE(texto.find("\"ValorTotal1:\"57,8\""), std::string::npos) << texto;
  }
  EXPECT_EQ(Loja("select Transmitido from Venda where Codigo = :PAR1", {semItens}), QStringList{QString::fromUtf8("Não")});
  EXPECT_EQ(botao, "Enviar agora");
  EXPECT_EQ(desligou, 0);
}

TEST_F(SaleUpload, AFailedCallStopsTheRunAndTheRestWait) {
  const int primeira = VendaLocal("Faturada", "Não", {{"X-SALADA", 1, 22}});
  const int segunda = VendaLocal("Faturada", "Não", {{"X-SALADA", 1, 22}});
  const int terceira = VendaLocal("Faturada", "Não", {{"X-SALADA", 1, 22}});
  // The server refuses the second call of the run.
  server.FailCall = 2;
  Enviar();
  // The first sale keeps its mark although the run broke off later, because marks are set sale by
  // sale. The third was never tried, as the two calls counted below show.
  EXPECT_EQ(Loja("select Codigo, Transmitido from Venda where Codigo in (:PAR1, :PAR2, :PAR3) order by Codigo",
                 {primeira, segunda, terceira}),
            QStringList({QString("%1|Sim").arg(primeira), QString::fromUtf8("%1|Não").arg(segunda),
                         QString::fromUtf8("%1|Não").arg(terceira)}));
  EXPECT_EQ(server.Calls().size(), 2u);
  EXPECT_TRUE(status.last().contains("venda recusada pelo servidor")) << status.last().toStdString();
  EXPECT_EQ(desligou, 0) << "a refused call keeps the option";
}

TEST_F(SaleUpload, ACallTheServerTookButNeverAnsweredIsToldAndKeepsTheOption) {
  const int primeira = VendaLocal("Faturada", "Não", {{"X-SALADA", 1, 22}});
  const int segunda = VendaLocal("Faturada", "Não", {{"X-SALADA", 1, 22}});
  // The server counts calls from its start, so the number is added to the calls so far. In the
  // first round the first sale's call is cut off and nothing is marked; in the second the first
  // sale goes through and the second is cut off.
  for (int chamada : {1, 2}) {
    // The office took the link (and a first sale) and then hung up on the call.
    server.HangUpCall = server.Calls().size() + chamada;
    status.clear();
    Enviar();
    EXPECT_TRUE(status.last().startsWith("Servidor central sem resposta: ")) << status.last().toStdString();
    EXPECT_EQ(botao, "Enviar agora");
    EXPECT_EQ(desligou, 0) << "the option stays as it was";
  }
  EXPECT_EQ(Loja("select Codigo, Transmitido from Venda where Codigo in (:PAR1, :PAR2) order by Codigo",
                 {primeira, segunda}),
            QStringList({QString("%1|Sim").arg(primeira), QString::fromUtf8("%1|Não").arg(segunda)}));
  server.HangUpCall = 0;
  Enviar();
  EXPECT_EQ(status.last(), QString::number(segunda) + " CONSUMIDOR enviada com sucesso") << "sent at the next upload";
}

// The status line says in Portuguese why the office gave no answer; the library's own words go to the communication log.
TEST_F(SaleUpload, TheStatusLineSaysWhyTheOfficeGaveNoAnswer) {
  VendaLocal("Faturada", "Não", {{"X-SALADA", 1, 22}});
  // The reference lets a table row choose which of the server's switches to set, cutting the line
  // or leaving the call unanswered. One sale serves both cases, since neither gets it marked.
  struct Caso {
    std::atomic<int> &chamada;
    int prazo;
    const char *status, *biblioteca;
  } casos[] = {
      {server.HangUpCall, 15000,
       "Servidor central sem resposta: A conexão com o servidor 127.0.0.1 foi interrompida antes da resposta.", ""},
      {server.StallCall, 500,
       "Servidor central sem resposta: O servidor 127.0.0.1 não respondeu dentro do tempo limite.", "timed out"},
  };
  for (Caso &c : casos) {
    // Aims at the very next call, whatever the server has counted so far.
    c.chamada = static_cast<int>(server.Calls().size()) + 1;
    prazo = c.prazo;
    status.clear();
    Enviar();
    // Switched off before the checks, so it cannot affect the next case.
    c.chamada = 0;
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().toStdString(), c.status);
    EXPECT_NE(testsupport::ReadFile(dir / "Logs" / "Comunicacao.log").find(c.biblioteca), std::string::npos)
        << c.biblioteca;
  }
}

TEST_F(SaleUpload, LinkFailuresSwitchTheOptionOff) {
  VendaLocal("Faturada", "Não", {{"X-SALADA", 1, 22}});
  {
    // The office server does not answer at all.
    TDataSnapConnection link;
    // Nothing answers on this port, so the run ends before any sale is sent.
    TEnvioVendas envio(Envio(), link, {"127.0.0.1", "1"});
    envio.Status = [this](const QString &s) { status << s; };
    envio.DesligarTransmissao = [this] { ++desligou; };
    envio.Executar();
    EXPECT_EQ(status.last(), "Servidor OFFLINE");
    EXPECT_EQ(desligou, 1);
  }
  // The central database cannot be reached.
  TDataLink::WriteFile(QString::fromStdString((dir / "Servidor.udl").string()), "Provider=SQLOLEDB.1;Data Source=nenhum");
  // The module is built after Servidor.udl has been overwritten, so it opens with the link that
  // leads nowhere.
  TDMEnvio semServidor("FILE NAME=" + QString::fromStdString((dir / "Kolva.udl").string()),
                       "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  TDataSnapConnection link;
  // This address does not answer either, yet the message expected is the central database's, so
  // that connection is tried first.
  TEnvioVendas envio(semServidor, link, {"127.0.0.1", "1"});
  envio.Status = [this](const QString &s) { status << s; };
  envio.DesligarTransmissao = [this] { ++desligou; };
  envio.Executar();
  EXPECT_TRUE(status.last().startsWith("Falha ao conectar ao servidor. Erro: ")) << status.last().toStdString();
  // One request from each failed run: 1 + 1.
  EXPECT_EQ(desligou, 2);
}

}  // namespace
