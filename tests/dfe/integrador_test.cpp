// The integrator exchange on temporary folders with a test responder, and the payment-validator messages.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "dfe/integrador.h"
#include "dfe/vfpe.h"
#include "support/integrador_responder.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Runs f and gives back the text of the std::exception it throws, or an empty string when f
// returns normally. One comparison against "" thus proves that a call succeeded and, when it did
// not, prints the reason in the test output. Exceptions not derived from std::exception pass
// through.
std::string MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "";
}

// Binary mode keeps the bytes as they are on disk; a file that cannot be opened reads as an empty
// string.
std::string Ler(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lists regular files at any depth, leaving out folders, so a count of zero means no file is left
// even where subfolders remain.
std::vector<fs::path> Arquivos(const fs::path &pasta) {
  std::vector<fs::path> out;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto &e : fs::recursive_directory_iterator(pasta, ec))
    if (e.is_regular_file()) out.push_back(e.path());
  // Directory order is unspecified, and the tests pick copies by index, so the paths are sorted.
  std::sort(out.begin(), out.end());
  return out;
}

// Folders in a temporary place; one exchange "second" lasts 40 ms, so the 25-second floor is one second.
struct Integrador {
  Integrador() {
    I.SetPastaInput((Pasta / "input").string());
    I.SetPastaOutput((Pasta / "output").string());
    fs::create_directories(Pasta / "input");
    fs::create_directories(Pasta / "output");
    I.ComandoIntegrador().MilissegundosPorSegundo = 40;
    // The callback holds this, so an Integrador must stay where it was built: a copy or move would
    // keep logging into the old object. The bool is left as it arrives.
    I.OnGravarLog = [this](const std::string &linha, bool &) { Log.push_back(linha); };
  }
  testsupport::TempDir Pasta;
  TVUDiIntegrador I;
  std::vector<std::string> Log;
};

TEST(Integrador, GenericCommandAndItsAnswer) {
  Integrador t;
  // The answer carries the number n taken from the command, which ties it to this exchange. Its
  // retorno begins with a stray backslash and quote ahead of a|b|c, to check that the reader
  // strips them.
  IntegradorResponder r(t.Pasta / "input", t.Pasta / "output", [](const std::string &, int n) {
    return IntegradorResponder::Resposta(n, "AP", "<Resposta><retorno>\\\"a|b|c</retorno></Resposta>");
  });
  // An answer of another exchange stays where it is.
  std::ofstream(t.Pasta / "output" / "alheia.xml") << IntegradorResponder::Resposta(1000000, "AP", "<retorno>x</retorno>");
  t.I.NomeComponente = "MF-e";
  // The true flag puts an H in front of the name: ConsultarMFe becomes HConsultarMFe.
  t.I.SetNomeMetodo("ConsultarMFe", true);
  EXPECT_EQ(t.I.NomeMetodo, "HConsultarMFe");
  // Each entry is name=value, split into Nome and Valor in the command. The second value holds
  // markup characters to check that they are escaped there.
  t.I.Parametros = {"cnpj=12345678000195", "texto=<a & b>"};
  std::string result;
  ASSERT_EQ(MessageOf([&] { result = t.I.Enviar(true); }), "");
  EXPECT_EQ(result, "a|b|c") << "the leading backslash and quote go";
  // Respostas splits the cleaned retorno at each vertical bar.
  EXPECT_EQ(t.I.Respostas(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(t.I.ComandoIntegrador().IntegradorResposta.Codigo, "AP");
  EXPECT_EQ(t.I.ComandoIntegrador().IntegradorResposta.Identificador, t.I.NumeroSessao());

  // ASSERT rather than EXPECT, because the lines below index element 0.
  ASSERT_EQ(r.Comandos().size(), 1u);
  const std::string n = std::to_string(t.I.NumeroSessao());
  std::string nome = r.Arquivos()[0];
  EXPECT_EQ(nome.rfind("hconsultarmfe-", 0), 0u) << nome;
  // The tail is a dash, the session number and ".xml", so its length is the digits of the number
  // plus 5; a six-digit number gives 11 characters.
  EXPECT_EQ(nome.substr(nome.size() - n.size() - 5), "-" + n + ".xml");
  // The session number appears twice: as the Identificador of the command and as the parameter
  // numeroSessao, which precedes the caller's own parameters.
  EXPECT_EQ(r.Comandos()[0],
            "<Integrador><Identificador><Valor>" + n + "</Valor></Identificador><Componente Nome=\"MF-e\">"
            "<Metodo Nome=\"HConsultarMFe\"><Parametros><Parametro><Nome>numeroSessao</Nome><Valor>" + n +
            "</Valor></Parametro><Parametro><Nome>cnpj</Nome><Valor>12345678000195</Valor></Parametro><Parametro>"
            "<Nome>texto</Nome><Valor>&lt;a &amp; b&gt;</Valor></Parametro></Parametros></Metodo></Componente></Integrador>");
  EXPECT_TRUE(fs::exists(t.Pasta / "output" / "alheia.xml"));
  // The single file left is alheia.xml, whose number belongs to another session.
  EXPECT_EQ(Arquivos(t.Pasta / "output").size(), 1u) << "the answer read is deleted";
  EXPECT_TRUE(Arquivos(t.Pasta / "input").empty());
  EXPECT_TRUE(std::any_of(t.Log.begin(), t.Log.end(), [](const std::string &l) { return l.rfind("Criando arquivo: ", 0) == 0; }));

  t.I.NomeMetodo.clear();
  EXPECT_EQ(MessageOf([&] { t.I.Enviar(false); }), "NomeMetodo não definido");
}

TEST(Integrador, ErrorCodeEEGivesTheWholeAnswerAndTheErrorGroup) {
  Integrador t;
  // Captured by reference, so changing it between calls changes the code of the next answer. It is
  // declared before the responder and therefore outlives it.
  std::string codigo = "EE";
  IntegradorResponder r(t.Pasta / "input", t.Pasta / "output", [&](const std::string &, int n) {
    return IntegradorResponder::Resposta(n, codigo, "<Erro><Codigo>12</Codigo></Erro><retorno>r</retorno>");
  });
  t.I.NomeMetodo = "M";
  std::string result = t.I.Enviar(false);
  EXPECT_NE(result.find("<Integrador>"), std::string::npos) << "whole, although it holds a retorno";
  codigo = "AP";
  // With AP the same body gives only the text of retorno. ErroResposta gives what lies inside the
  // Erro group, without the Erro tags themselves.
  EXPECT_EQ(t.I.Enviar(false), "r");
  EXPECT_EQ(t.I.ErroResposta(), "<Codigo>12</Codigo>");
}

TEST(Integrador, TimeOutAndResendOfAnUntakenCommand) {
  {
    Integrador t;
    // Ten seconds is below the floor. At 40 ms a second it would end after 400 ms, but the wait
    // must last 25 * 40 = 1000 ms; the upper bound of 1600 ms leaves room for polling and a slow
    // machine.
    t.I.SetTimeout(10);
    t.I.NomeMetodo = "M";
    auto t0 = std::chrono::steady_clock::now();
    // No responder runs in this block, so nobody takes the command or answers it.
    EXPECT_EQ(MessageOf([&] { t.I.Enviar(false); }), "Sem Resposta do Integrador");
    auto passou = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(passou, std::chrono::milliseconds(25 * 40)) << "at least 25 seconds";
    EXPECT_LT(passou, std::chrono::milliseconds(40 * 40));
    EXPECT_TRUE(t.I.ErroTimeout());
    EXPECT_TRUE(Arquivos(t.Pasta / "input").empty()) << "the command is taken back";
    EXPECT_TRUE(std::any_of(t.Log.begin(), t.Log.end(),
                            [](const std::string &l) { return l.rfind("Apagando arquivo não processado: ", 0) == 0; }));
  }
  {
    // Taken only after 7 seconds: the file was written again under a name ending in -HHNNSS.
    Integrador t;
    // The delay of 7 * 40 = 280 ms is long enough for the command to be written again, yet well
    // inside the 1000 ms floor, so the exchange still succeeds.
    IntegradorResponder r(t.Pasta / "input", t.Pasta / "output",
                          [](const std::string &, int n) { return IntegradorResponder::Resposta(n, "AP", "<retorno>ok</retorno>"); },
                          7 * 40);
    t.I.NomeMetodo = "M";
    EXPECT_EQ(t.I.Enviar(false), "ok");
    // One command seen means the renamed file replaced the first one; had both stayed, the command
    // could have been taken twice.
    ASSERT_EQ(r.Arquivos().size(), 1u);
    std::string nome = r.Arquivos()[0];
    const std::string n = std::to_string(t.I.NumeroSessao());
    auto p = nome.find("-" + n + "-");
    ASSERT_NE(p, std::string::npos) << nome;
    // p is the dash before the number; skipping the number and its two dashes leaves six time
    // digits and the four characters of ".xml".
    EXPECT_EQ(nome.size() - (p + n.size() + 2), 6u + 4u) << "HHNNSS.xml";
  }
}

TEST(Integrador, PaymentRequestWithMaskedKeyInLogsAndBackups) {
  Integrador t;
  t.I.SetPastaBackup((t.Pasta / "backup").string());
  IntegradorResponder r(t.Pasta / "input", t.Pasta / "output", [](const std::string &, int n) {
    return IntegradorResponder::Resposta(n, "AP", "<Resposta><IDPagamento>77</IDPagamento><Mensagem>Ok</Mensagem>"
                                                  "<StatusPagamento>Enviado</StatusPagamento><retorno>x</retorno></Resposta>");
  });
  TEnviarPagamento p;
  p.ChaveAcessoValidador = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";
  p.ChaveRequisicao = "26359854-5698-1365-9856-965478231456";
  p.Estabelecimento = "10";
  p.SerialPOS = "POS-1";
  p.CNPJ = "12345678000195";
  p.IcmsBase = 0.23;
  p.ValorTotalVenda = 1530;
  p.CodigoMoeda = "BRL";
  p.OrigemPagamento = "Mesa 1";
  // The call returns a raw pointer that the caller owns, hence the unique_ptr.
  std::unique_ptr<TRespostaPagamento> resp(t.I.EnviarPagamento(p));
  EXPECT_EQ(resp->IDPagamento, 77);
  EXPECT_EQ(resp->Mensagem, "Ok");
  EXPECT_EQ(resp->StatusPagamento, "Enviado");
  EXPECT_EQ(resp->IntegradorResposta.Codigo, "AP");
  // The session number is written back into the request, and the backup names below are built from
  // it.
  EXPECT_EQ(p.Identificador, t.I.NumeroSessao());

  // The integrator reads the key as it is; logs and backups keep only its last four characters.
  ASSERT_EQ(r.Comandos().size(), 1u);
  EXPECT_NE(r.Comandos()[0].find("<Valor>25CFE38D-3B92-46C0-91CA-CFF751A82D3D</Valor>"), std::string::npos);
  EXPECT_NE(r.Comandos()[0].find("<Componente Nome=\"VFP-e\"><Metodo Nome=\"EnviarPagamento\"><Construtor>"), std::string::npos);
  // Two copies per exchange: the command and its answer.
  auto copias = Arquivos(t.Pasta / "backup");
  ASSERT_EQ(copias.size(), 2u);
  // Searching for just the first eight characters also catches a key that is only partly masked.
  for (const auto &c : copias) EXPECT_EQ(Ler(c).find("25CFE38D"), std::string::npos) << c;
  EXPECT_NE(copias[0].filename().string().find("EnviarPagamento-resposta-" + std::to_string(p.Identificador)), std::string::npos)
      << "EnviarPagamento-resposta-N sorts before enviarpagamento-N";
  // The key has 36 characters, so the mask is 32 asterisks and the last four characters; the
  // dashes are masked as well.
  EXPECT_NE(Ler(copias[1]).find("<Valor>********************************2D3D</Valor>"), std::string::npos);
  for (const auto &l : t.Log) EXPECT_EQ(l.find("25CFE38D"), std::string::npos) << l;
  EXPECT_TRUE(std::any_of(t.Log.begin(), t.Log.end(), [](const std::string &l) { return l.rfind("EnviarPagamento( ", 0) == 0; }));

  // Without a backup folder no copies are written.
  Integrador semBackup;
  // This answer has none of the validator's own fields, so its retorno is what must reach Retorno.
  IntegradorResponder r2(semBackup.Pasta / "input", semBackup.Pasta / "output",
                         [](const std::string &, int n) { return IntegradorResponder::Resposta(n, "AP", "<retorno>1</retorno>"); });
  TVerificarStatusValidador v;
  v.ChaveAcessoValidador = "K";
  v.IDFila = 5;
  v.CNPJ = "12345678000195";
  std::unique_ptr<TRespostaVerificarStatusValidador> rv(semBackup.I.VerificarStatusValidador(v));
  EXPECT_EQ(rv->Retorno, "1");
  // The dot makes the search start at the temporary folder itself, covering input, output and
  // anything created beside them.
  EXPECT_EQ(Arquivos(semBackup.Pasta / ".").size(), 0u) << "nothing left anywhere";
}

TEST(Integrador, ValidatorMessagesWritersAndReaders) {
  // The access key decides how numbers are written: 10.5 goes out as 10.50 for an ordinary key and
  // as 10,5 for the fixed one.
  struct Case {
    const char *behaviour;
    std::string chave, valor;
  } cases[] = {
      {"ordinary key: two decimals with a point", "OUTRA", "<Nome>ValorTotalVenda</Nome><Valor>10.50</Valor>"},
      {"the validator's own key: shortest form with a comma", kChaveAcessoValidadorFixa, "<Nome>ValorTotalVenda</Nome><Valor>10,5</Valor>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    TEnviarPagamento p;
    p.ChaveAcessoValidador = c.chave;
    p.ValorTotalVenda = 10.5;
    p.HabilitarMultiplosPagamentos = true;
    std::string xml = p.GerarXmlComando();
    EXPECT_NE(xml.find(c.valor), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Nome>HabilitarMultiplosPagamentos</Nome><Valor>true</Valor>"), std::string::npos);
    // This flag is never set here; false is still written rather than left out.
    EXPECT_NE(xml.find("<Nome>EmitirCupomNFCE</Nome><Valor>false</Valor>"), std::string::npos);
  }

  TStatusPagamento s;
  s.ChaveAcessoValidador = "K";
  s.Parcelas = 0;
  TStatusPagamentoW w(s);
  // GerarXml returns false when there are alerts, but the text is produced all the same, which the
  // next checks rely on: zero is written as 0 and the empty Bin as an empty element.
  EXPECT_FALSE(w.GerarXml()) << "an empty Bin is an alert";
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<Nome>Parcelas</Nome><Valor>0</Valor>"), std::string::npos);
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<Nome>Bin</Nome><Valor/>"), std::string::npos);
  bool alerta = false;
  // The list may hold several alerts, so all are searched for the one about a missing value.
  for (const auto &a : w.Gerador.ListaDeAlertas) alerta |= a.find("Nenhum valor informado") != std::string::npos;
  EXPECT_TRUE(alerta);

  TRespostaStatusPagamento st;
  st.SetXML("Pagamento registrado");
  EXPECT_EQ(st.Retorno, "Pagamento registrado") << "plain text goes whole";
  TRetornoRespostaFiscal rf;
  // Here the content of retorno is the identifier itself, so it lands in IdRespostaFiscal.
  rf.SetXML("<Integrador><Resposta><retorno>991</retorno></Resposta></Integrador>");
  EXPECT_EQ(rf.IdRespostaFiscal, "991");

  TRespostaVerificarStatusValidador v;
  v.SetXML("<Integrador><Resposta><CodigoAutorizacao>A1</CodigoAutorizacao><ValorPagamento>25.00</ValorPagamento>"
           "<Parcelas>3</Parcelas><idFila>9</idFila><UltimosQuatroDigitos>1234</UltimosQuatroDigitos></Resposta></Integrador>");
  EXPECT_EQ(v.ValorPagamento, 25.0);
  EXPECT_EQ(v.Parcelas, 3);
  EXPECT_EQ(v.IDFila, 9);
  EXPECT_EQ(v.UltimosQuatroDigitos, 1234);
  EXPECT_EQ(v.CodigoAutorizacao, "A1");

  TEnviarPagamento lido;
  // The command form read here uses one element per field, such as identificador, unlike the Nome
  // and Valor pairs that GerarXmlComando writes.
  lido.LerXmlComando("<EnviarPagamento><identificador>321</identificador><chaveAcessoValidador>K</chaveAcessoValidador>"
                     "<CNPJ>12345678000195</CNPJ><IcmsBase>1.25</IcmsBase></EnviarPagamento>");
  EXPECT_EQ(lido.Identificador, 321);
  EXPECT_EQ(lido.ChaveAcessoValidador, "K");
  EXPECT_EQ(lido.CNPJ, "12345678000195");
  EXPECT_EQ(lido.IcmsBase, 1.25);
  // A non-numeric identifier raises instead of becoming zero. The text has no EnviarPagamento
  // element, so the reader does not need the outer group to reach the field.
  EXPECT_EQ(MessageOf([&] { lido.LerXmlComando("<identificador>x1</identificador>"); }), "'x1' não é um valor inteiro válido");
}

}  // namespace
