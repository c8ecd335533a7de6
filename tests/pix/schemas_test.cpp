// The API records: the Central Bank's OpenAPI examples read and written back key for key, and the writing rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>
#include <nlohmann/json.hpp>

#include "pix/schemas_cobv.h"
#include "pix/schemas_shipay.h"
#include "support/test_paths.h"

namespace {

// The named examples of the Central Bank's description, as one JSON object by name.
nlohmann::json Exemplos(const std::vector<std::string> &nomes) {
  // The script path and the API file path are quoted against spaces. The word "example" tells the
  // script what to print, and the names follow as further arguments.
  std::string cmd = "python3 '" + (testsupport::SourceDir() / "tests/support/pix_openapi.py").string() + "' example '" +
                    testsupport::PixApiFile().string() + "'";
  // Names are appended without quotes, so each one must be a single plain shell word.
  for (const auto &n : nomes) cmd += " " + n;
  std::string out;
  FILE *f = popen(cmd.c_str(), "r");
  // A line longer than 4095 characters comes in several pieces, which are simply joined in out.
  char buf[4096];
  while (f && fgets(buf, sizeof buf, f)) out += buf;
  // The exit status is not looked at; what was printed decides the result.
  if (f) pclose(f);
  // With no output the parser would throw. An empty object instead lets the caller's contains
  // check fail and name the missing example.
  return out.empty() ? nlohmann::json::object() : nlohmann::json::parse(out);
}

// What the records' own rules change on writing: a zero revision and a zero change flag are left out, a refund
// time always carries its settlement (zero when none), and modalities travel as numbers.
void Normalizar(nlohmann::json &j) {
  if (j.is_array()) {
    for (auto &e : j) Normalizar(e);
    return;
  }
  if (!j.is_object()) return;
  // These keys go only when they are a numeric zero, so a revision of 2 or a flag of 1 still has
  // to match on both sides.
  for (const char *k : {"revisao", "modalidadeAlteracao"})
    if (j.contains(k) && j[k].is_number() && j[k] == 0) j.erase(k);
  if (j.contains("liquidacao") && j["liquidacao"] == "1899-12-30T00:00:00.000Z") j.erase("liquidacao");
  // An example's "2" becomes 2, the form the records write. std::stoi throws if the text does not
  // begin with a number.
  if (j.contains("modalidade") && j["modalidade"].is_string()) j["modalidade"] = std::stoi(j["modalidade"].get<std::string>());
  // The loop goes by reference, so nested values change in place. The erasures come before it
  // because removing a key during the walk would invalidate the iterator.
  for (auto &[k, v] : j.items()) Normalizar(v);
}

// Gives a factory instead of a record, so table rows for different record types share one field
// type. Each call builds a fresh record owned by the caller.
template <class T>
std::function<std::unique_ptr<TVUDiPIXSchema>()> Make() {
  return [] { return std::make_unique<T>(); };
}

}  // namespace

// Each example is read into its record, written out again and compared as a tree. Key order does
// not count here, because nlohmann::json keeps object keys sorted; the tests that compare whole
// strings cover the order.
TEST(PixSchemas, OpenApiExamplesReadAndWrittenBackKeyForKey) {
  struct Case {
    const char *example;
    std::function<std::unique_ptr<TVUDiPIXSchema>()> make;
  } cases[] = {
      {"cobResponse1", Make<TVUDiPIXCobCompleta>()},   {"cobResponse2", Make<TVUDiPIXCobCompleta>()},
      {"cobResponse3", Make<TVUDiPIXCobCompleta>()},   {"cobResponse4", Make<TVUDiPIXCobVCompleta>()},
      {"cobBody1", Make<TVUDiPIXCobVSolicitada>()},    {"cobBody2", Make<TVUDiPIXCobSolicitada>()},
      {"cobBody3", Make<TVUDiPIXCobSolicitada>()},     {"pixResponse1", Make<TVUDiPIX>()},
      {"devolucaoResponse1", Make<TVUDiPIXDevolucao>()}, {"devolucaoSolicitada1", Make<TVUDiPIXDevolucaoSolicitada>()},
      {"NaoEncontradoExample1", Make<TVUDiPIXProblema>()},
      {"RequisicaoInvalidaCobExample1", Make<TVUDiPIXProblema>()},
  };
  // All names are gathered first so that Python is started once and not once per example.
  std::vector<std::string> nomes;
  for (const auto &c : cases) nomes.push_back(c.example);
  nlohmann::json exemplos = Exemplos(nomes);
  for (const auto &c : cases) {
    // This must stop the test: the [] below would otherwise insert a null under the missing name
    // and compare against that.
    ASSERT_TRUE(exemplos.contains(c.example)) << c.example;
    auto rec = c.make();
    // AsJSON with a text reads it into the record; without arguments it writes the record out.
    rec->AsJSON(exemplos[c.example].dump());
    // Compared as trees: every key with its value, nothing lost and nothing added.
    nlohmann::json escrito = nlohmann::json::parse(rec->AsJSON()), esperado = exemplos[c.example];
    // Both trees get the same treatment, so a key dropped by the rules on one side cannot cause a
    // difference by itself.
    Normalizar(escrito);
    Normalizar(esperado);
    EXPECT_EQ(escrito, esperado) << c.example << "\n" << rec->AsJSON();
  }
}

TEST(PixSchemas, EmptyRecordsWriteNothingAndNamedOnesNest) {
  TVUDiPIXCobSolicitada vazio;
  EXPECT_EQ(vazio.AsJSON(), "{}");
  TVUDiPIXCalendarioCobSolicitada cal;
  cal.expiracao = 3600;
  // A record made with its default name wraps its fields in an object of that name, here
  // "calendario".
  EXPECT_EQ(cal.AsJSON(), "{\"calendario\":{\"expiracao\":3600}}");
  TVUDiPIXPaginacao pag;
  EXPECT_TRUE(pag.IsEmpty());
  // One field set is enough for all four to be written, the other three as zeros, while an
  // untouched record counts as empty.
  pag.paginaAtual = 2;
  EXPECT_EQ(pag.AsJSON(), "{\"paginacao\":{\"itensPorPagina\":0,\"paginaAtual\":2,\"quantidadeDePaginas\":0,\"quantidadeTotalDeItens\":0}}");
  // Two records under one key fill one object.
  TVUDiJSON j = TVUDiJSON::object();
  TVUDiPIXValor a("x"), b("x");
  a.valor = Currency::FromInt(1);
  a.WriteToJSon(j);
  TVUDiPIXLocationCobSolicitada loc("x");
  loc.id = 7;
  // The second record adds to the object already under "x". If it replaced that object, the
  // "valor" written just before would be lost.
  loc.WriteToJSon(j);
  EXPECT_EQ(j.dump(), "{\"x\":{\"valor\":\"1.00\",\"id\":7}}");
  TVUDiPIXCobGerada g;
  // Reading a text without "calendario" must leave that part empty and not create it with default
  // values.
  g.AsJSON("{\"txid\":\"abc\"}");
  EXPECT_TRUE(g.calendario.IsEmpty());
}

// Compares the exact text, so the order of the keys is checked along with the rules of each
// setter.
TEST(PixSchemas, ImmediateChargeRequestOrderAndRules) {
  TVUDiPIXCobSolicitada c;
  c.calendario.expiracao = 3600;
  // The punctuation is dropped on storing: 111.444.777-35 is kept and written as 11144477735.
  c.devedor.cpf("111.444.777-35");
  c.devedor.nome("Fulano");
  c.valor.original = Currency::FromDouble(12.34);
  c.chave("fulano@example.com");
  EXPECT_EQ(c.AsJSON(),
            "{\"calendario\":{\"expiracao\":3600},\"devedor\":{\"cpf\":\"11144477735\",\"nome\":\"Fulano\"},\"valor\":{\"original\":\"12.34\"},"
            "\"chave\":\"fulano@example.com\"}");
  // Only the last check digit differs, 6 in place of 5. The refused value must leave the earlier
  // CPF as it was.
  EXPECT_THROW(c.devedor.cpf("111.444.777-36"), EVUDiPixException);
  EXPECT_EQ(c.devedor.cpf(), "11144477735");
  EXPECT_THROW(c.chave(""), EVUDiPixException);
  // The key is kept with its outer spaces; this setter does not trim.
  c.chave("  fulano@example.com  ");
  EXPECT_EQ(c.chave(), "  fulano@example.com  ");
  // The flag is a boolean in the record but travels as the number 1.
  c.valor.modalidadeAlteracao = true;
  EXPECT_NE(c.AsJSON().find("\"modalidadeAlteracao\":1"), std::string::npos);
  c.valor.retirada.saque.modalidadeAgente = TVUDiPIXModalidadeAgente::maAGTEC;
  c.valor.retirada.saque.valor = Currency::FromInt(5);
  // The change part gets an agent but no value. The text expected below closes "retirada" right
  // after "saque", so a part without a value is left out. Inside "saque" a zero
  // modalidadeAlteracao is written, unlike in the charge's own value.
  c.valor.retirada.troco.modalidadeAgente = TVUDiPIXModalidadeAgente::maAGTOT;
  std::string j = c.AsJSON();
  EXPECT_NE(j.find("\"retirada\":{\"saque\":{\"valor\":\"5.00\",\"modalidadeAlteracao\":0,\"modalidadeAgente\":\"AGTEC\"}}"), std::string::npos) << j;

  TVUDiPIXCobRevisada r;
  r.status = TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  EXPECT_EQ(r.AsJSON(), "{\"status\":\"REMOVIDA_PELO_USUARIO_RECEBEDOR\"}");

  TVUDiPIXCobGerada g;
  // A negative revision is stored as zero and does not raise.
  g.revisao(-3);
  EXPECT_EQ(g.revisao(), 0);
  // A zero revision and an empty location are read but not written back, so only the txid returns.
  g.AsJSON("{\"txid\":\"abc\",\"revisao\":0,\"location\":\"\"}");
  EXPECT_EQ(g.AsJSON(), "{\"txid\":\"abc\"}");

  TVUDiPIXInfoAdicionalArray infos;
  // Fifty items are the limit. The next New raises before anything is added, so the count stays at
  // 50.
  for (int i = 0; i < 50; ++i) infos.New()->nome("campo" + std::to_string(i));
  EXPECT_THROW(infos.New(), EVUDiPixException);
  EXPECT_EQ(infos.Count(), 50);
  // The search ignores case and returns the stored item itself, not a copy. Names start at campo0,
  // so campo7 sits at index 7.
  EXPECT_EQ(infos.Find("CAMPO7"), &infos[7]);
}

// The same setters take any text until IsBacen is on: 25 characters and "curto" pass first, then
// the stricter rules apply.
TEST(PixSchemas, IdentifiersAreCheckedOnlyForTheCentralBankApi) {
  TVUDiPIX p;
  p.txid(std::string(25, 'A'));
  p.endToEndId("curto");
  p.IsBacen = true;
  // The rows break one rule each: 20 characters are too few, 36 too many, and 26 letters plus a
  // hyphen have an allowed length of 27 but a character that is not accepted.
  struct Case {
    std::string txid;
    const char *msg;
  } cases[] = {
      {std::string(20, 'B'), "Chave TxId inferior a 26 Caracteres"},
      {std::string(36, 'A'), "Chave TxId excede 35 Caracteres"},
      {std::string(26, 'A') + "-", "Caracteres inválidos no TxId"},
  };
  for (const auto &c : cases) {
    try {
      p.txid(c.txid);
      // FAIL leaves the whole test at once, so later rows do not run after an identifier is
      // wrongly accepted.
      FAIL() << c.txid;
    } catch (const EVUDiPixException &e) {
      EXPECT_STREQ(e.what(), c.msg);
    }
  }
  // Three asterisks are the exception to the length and character rules: they are accepted and
  // stored as an empty txid.
  p.txid("***");
  EXPECT_EQ(p.txid(), "");
  EXPECT_THROW(p.endToEndId("E123"), EVUDiPixException);
}

TEST(PixSchemas, ReceivedPixComponentsAndRefunds) {
  TVUDiPIX p;
  // The original component may come as a plain text or, as in the next reading, as an object with
  // its own "valor". Both must give 12.34, even with a decimal comma.
  p.AsJSON("{\"endToEndId\":\"E1\",\"valor\":\"12.34\",\"componentesValor\":{\"original\":\"12.34\"}}");
  EXPECT_EQ(p.componentesValor.original.valor, Currency::FromDouble(12.34));
  p.AsJSON("{\"endToEndId\":\"E1\",\"valor\":\"12.34\",\"componentesValor\":{\"original\":{\"valor\":\"12,34\"}}}");
  EXPECT_EQ(p.componentesValor.original.valor, Currency::FromDouble(12.34));

  // The first argument names the object and the second the key under which the provider's code is
  // written.
  TVUDiPIXSaqueTroco t("troco", "prestadorDeServicoDeSaque");
  t.modalidadeAgente = TVUDiPIXModalidadeAgente::maAGTEC;
  t.valor = Currency::FromInt(5);
  // The code is padded to eight digits, so 123 goes out as 00000123. Nine digits, as in 100000000,
  // are refused.
  t.prestadorDoServicoDeSaque(123);
  EXPECT_EQ(t.AsJSON(),
            "{\"troco\":{\"valor\":\"5.00\",\"modalidadeAlteracao\":0,\"modalidadeAgente\":\"AGTEC\",\"prestadorDeServicoDeSaque\":\"00000123\"}}");
  EXPECT_THROW(t.prestadorDoServicoDeSaque(100000000), EVUDiPixException);
  // A negative code is accepted and means none: its key is left out.
  t.prestadorDoServicoDeSaque(-1);
  EXPECT_EQ(t.AsJSON().find("prestador"), std::string::npos);
  // Without an agent the part counts as empty even with a value of 3.00, so not even its own key
  // is written.
  TVUDiPIXSaqueTroco semAgente("saque", "x");
  semAgente.valor = Currency::FromInt(3);
  EXPECT_EQ(semAgente.AsJSON(), "{}");

  TVUDiPIXDevolucaoSolicitada d;
  d.natureza = TVUDiPIXNaturezaDevolucao::ndORIGINAL;
  d.valor = Currency::FromInt(10);
  EXPECT_EQ(d.AsJSON(), "{\"natureza\":\"ORIGINAL\",\"valor\":\"10.00\"}");
  TVUDiPIXDevolucao r;
  // An answer without "horario" leaves the request time at zero, and a zero request time keeps the
  // whole "horario" object out of the text.
  r.AsJSON("{\"id\":\"D1\",\"valor\":\"1.00\",\"status\":\"EM_PROCESSAMENTO\"}");
  EXPECT_EQ(r.horario.solicitacao, 0);
  EXPECT_EQ(r.AsJSON().find("horario"), std::string::npos);
  // A refund time with only the request writes the zero settlement time too.
  r.horario.solicitacao = EncodeDateTime(2024, 1, 2, 3, 4, 5);
  EXPECT_NE(r.AsJSON().find("\"liquidacao\":\"1899-12-30T00:00:00.000Z\""), std::string::npos);
}

TEST(PixSchemas, DueDateChargeWriting) {
  TVUDiPIXCobVSolicitada c;
  // Only the day is written for the due date; the 15:30 is dropped.
  c.calendario.dataDeVencimento(EncodeDateTime(2024, 5, 10, 15, 30));
  // Zero days is a real value here and must be written, not taken for an unset field.
  c.calendario.validadeAposVencimento = 0;
  c.valor.original = Currency::FromInt(100);
  c.valor.multa.modalidade = TVUDiPIXValoresModalidade::pvmPercentual;
  c.valor.multa.valorPerc = Currency::FromInt(2);
  EXPECT_EQ(c.AsJSON(),
            "{\"calendario\":{\"dataDeVencimento\":\"2024-05-10\",\"validadeAposVencimento\":0},\"valor\":{\"original\":\"100.00\","
            "\"multa\":{\"modalidade\":2,\"valorPerc\":\"2.00\"}}}");

  // The modality decides which fields go out. The record holds both the dated list and valorPerc
  // throughout, but a fixed value (1) writes only the list, a value per running day (3) only
  // valorPerc, and no discount an empty object.
  TVUDiPIXDesconto d;
  d.modalidade = TVUDiPIXDescontoModalidade::pdmValorFixo;
  d.valorPerc = Currency::FromInt(9);
  for (int i = 1; i <= 2; ++i) {
    auto *e = d.descontosDataFixa.New();
    e->data(EncodeDateTime(2024, 5, i));
    e->valorPerc = Currency::FromInt(i);
  }
  EXPECT_EQ(d.AsJSON(),
            "{\"desconto\":{\"modalidade\":1,\"descontoDataFixa\":[{\"data\":\"2024-05-01\",\"valorPerc\":\"1.00\"},{\"data\":\"2024-05-02\","
            "\"valorPerc\":\"2.00\"}]}}");
  d.modalidade = TVUDiPIXDescontoModalidade::pdmValorDiaCorrido;
  EXPECT_EQ(d.AsJSON(), "{\"desconto\":{\"modalidade\":3,\"valorPerc\":\"9.00\"}}");
  d.modalidade = TVUDiPIXDescontoModalidade::pdmNenhum;
  EXPECT_EQ(d.AsJSON(), "{\"desconto\":{}}");
  // The list already has two items, so this is the third and last one allowed; the next New
  // raises.
  d.descontosDataFixa.New();
  EXPECT_THROW(d.descontosDataFixa.New(), EVUDiPixException);
  d.modalidade = TVUDiPIXDescontoModalidade::pdmValorFixo;
  // The third item has a date but no value, so it is written as an empty object. It keeps its
  // place in the list.
  d.descontosDataFixa[2].data(EncodeDateTime(2024, 6, 1));
  EXPECT_NE(d.AsJSON().find(",{}]"), std::string::npos);

  TVUDiPIXCobVGerada g;
  g.txId("abc");
  // Unlike the immediate charge, this record writes a zero revision and an empty status once it
  // has a txid.
  EXPECT_EQ(g.AsJSON(), "{\"txid\":\"abc\",\"revisao\":0,\"status\":\"\"}");
  // The setter cuts the creation time to its day, while reading from JSON below keeps the 10:00.
  g.calendario.criacao(EncodeDateTime(2024, 1, 1, 10, 0));
  EXPECT_EQ(g.calendario.criacao(), EncodeDateTime(2024, 1, 1));
  g.AsJSON("{\"calendario\":{\"criacao\":\"2024-01-01T10:00:00.000Z\"},\"txid\":\"abc\"}");
  EXPECT_EQ(g.calendario.criacao(), EncodeDateTime(2024, 1, 1, 10, 0));
  EXPECT_EQ(JurosModalidadeParaDescricao(TVUDiPIXJurosModalidade::pjmPercentualMesDiasUteis), "Percentual ao mês (dias úteis)");
  // A number outside the enumeration must fall back to the text for no discount.
  EXPECT_EQ(DescontoModalidadeParaDescricao(static_cast<TVUDiPIXDescontoModalidade>(42)), "Nenhum desconto aplicado");
}

TEST(PixSchemas, DebtorFieldsAndArrayCopies) {
  TVUDiPIXDadosDevedor d;
  // The hyphen goes and the seven digits left are filled with a zero in front, giving 01234567.
  d.cep("1234-567");
  EXPECT_EQ(d.cep(), "01234567");
  // The state is trimmed and put in capitals before it is checked against the known ones.
  d.uf(" sp ");
  EXPECT_EQ(d.uf(), "SP");
  EXPECT_THROW(d.uf("XX"), EVUDiPixException);
  // Addresses are split at semicolons and one bad entry refuses the whole text.
  EXPECT_THROW(d.email("a@b.com; nao-email"), EVUDiPixException);
  d.email("a@b.com;c@d.com.br");
  EXPECT_THROW(d.cnpj("12.345.678/0001-96"), EVUDiPixException);

  TVUDiPIXCobCompleta a;
  a.AsJSON(R"({"txid":"abc","pix":[{"endToEndId":"E1","valor":"1.00"},{"endToEndId":"E2","valor":"2.00"}]})");
  TVUDiPIXCobCompleta b;
  // Assign must copy the items themselves. If the two lists shared them, clearing a would empty b
  // too.
  b.Assign(a);
  a.pix.Clear();
  EXPECT_EQ(b.pix.Count(), 2);
  EXPECT_EQ(b.pix[1].endToEndId(), "E2");
  TVUDiPIXArray copia;
  copia.Assign(b.pix);
  // Each item writes its time and payer text even when they were not read, as the zero date and an
  // empty string.
  EXPECT_EQ(copia.AsJSON(), "{\"pix\":[{\"endToEndId\":\"E1\",\"valor\":\"1.00\",\"horario\":\"1899-12-30T00:00:00.000Z\",\"infoPagador\":\"\"},"
                            "{\"endToEndId\":\"E2\",\"valor\":\"2.00\",\"horario\":\"1899-12-30T00:00:00.000Z\",\"infoPagador\":\"\"}]}");
}

TEST(PixSchemas, IntegersBeyondTheirFieldAreARecordError) {
  // Each number is too large or too small for its field. A plain cast could hide that: 4294967297
  // is 2^32 + 1 and would become 1 in 32 bits, and 18446744073709551615 would become -1 as a
  // signed 64-bit number. Floats and digits in quotes are held to the same limits.
  struct Caso {
    const char *json, *campo;
    std::function<std::unique_ptr<TVUDiPIXSchema>()> make;
  } casos[] = {
      {R"({"calendario":{"expiracao":1e300}})", "expiracao", Make<TVUDiPIXCobGerada>()},
      {R"({"calendario":{"expiracao":4294967297}})", "expiracao", Make<TVUDiPIXCobGerada>()},
      {R"({"calendario":{"expiracao":-2147483649}})", "expiracao", Make<TVUDiPIXCobGerada>()},
      {R"({"calendario":{"expiracao":"99999999999999999999"}})", "expiracao", Make<TVUDiPIXCobGerada>()},
      {R"({"revisao":-1e10})", "revisao", Make<TVUDiPIXCobGerada>()},
      {R"({"loc":{"id":18446744073709551615}})", "id", Make<TVUDiPIXCobGerada>()},
      {R"({"loc":{"id":1e19}})", "id", Make<TVUDiPIXCobGerada>()},
      {R"({"status":2147483648})", "status", Make<TVUDiPIXProblema>()},
      {R"({"paginacao":{"paginaAtual":1e300}})", "paginaAtual", Make<TVUDiPIXPaginacao>()},
      {R"({"expiration":3e9})", "expiration", Make<TShipayOrder>()},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.json);
    auto r = caso.make();
    try {
      r->AsJSON(caso.json);
      // ADD_FAILURE records the miss without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "read";
    } catch (const EVUDiPixException &e) {
      // The message ends with the key that held the number, not with its path: "expiracao",
      // without "calendario".
      EXPECT_EQ(std::string(e.what()), std::string("Valor fora do limite: ") + caso.campo);
    }
  }
  // At the limits, and written as floats, numbers are read as they stand.
  TVUDiPIXCobGerada g;
  // These are the largest 32-bit and the smallest 64-bit values, so the limits themselves must be
  // accepted.
  g.AsJSON(R"({"calendario":{"expiracao":2147483647},"loc":{"id":-9223372036854775808}})");
  EXPECT_EQ(g.calendario.expiracao, 2147483647);
  EXPECT_EQ(g.loc.id, INT64_MIN);
  // A float with no fraction is a valid integer: 3600.0 is read as 3600.
  g.AsJSON(R"({"calendario":{"expiracao":3600.0}})");
  EXPECT_EQ(g.calendario.expiracao, 3600);
}
