// BR Code build and parse, and a complete charge's JSON read and written back.
#include <benchmark/benchmark.h>

#include "pix/br_code.h"
#include "pix/schemas_cob.h"

namespace {

// Measures three text conversions: building a static BR Code, parsing one, and reading a full
// charge from JSON and writing it back. The overloads of AsString and AsJSON carry both
// directions: with a text argument they read into the object, without one they produce the text.
// Each benchmark creates its object before the loop and reuses it, so construction isn't timed.
const char *kPayload =
    "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de Tal6008BRASILIA"
    "62070503***63041D3D";

// The adjacent raw literals join into one JSON text without line breaks. It nests a list of
// refunds inside the list of payments, so the reading covers lists within lists.
const char *kCobCompleta =
    R"({"calendario":{"criacao":"2020-09-09T20:15:00.358Z","expiracao":3600},"txid":"655dfdb1a4514b8fbb58254b958913fb","revisao":1,)"
    R"("loc":{"id":567,"location":"pix.example.com/qr/1dd7f893a58e417287028dc33e21a403","tipoCob":"cob"},)"
    R"("location":"pix.example.com/qr/1dd7f893a58e417287028dc33e21a403","status":"CONCLUIDA",)"
    R"("devedor":{"cnpj":"12345678000195","nome":"Empresa de Serviços SA"},"valor":{"original":"100.00"},)"
    R"("chave":"40a0932d-1918-4eee-845d-35a2da1690dc","solicitacaoPagador":"Informar cartão fidelidade",)"
    R"("pix":[{"endToEndId":"E12345678202009091221abcdef12345","txid":"655dfdb1a4514b8fbb58254b958913fb","valor":"110.00",)"
    R"("horario":"2020-09-10T13:03:33.902Z","infoPagador":"0123456789","devolucoes":[{"id":"123ABC",)"
    R"("rtrId":"D12345678202009091000abcde123456","valor":"10.00","horario":{"solicitacao":"2020-09-10T13:03:33.902Z"},)"
    R"("status":"EM_PROCESSAMENTO"}]}]})";

void BM_BRCodeEstaticoGerar(benchmark::State &state) {
  TVUDiPIXQRCodeEstatico qr;
  qr.PixKey("123e4567-e12b-12d1-a456-426655440000");
  qr.MerchantName("Fulano de Tal");
  qr.MerchantCity("BRASILIA");
  qr.TransactionAmount(Currency::FromDouble(12.34));
  // The fields are set once above; only the assembly of the text is timed.
  for (auto _ : state) benchmark::DoNotOptimize(qr.AsString());
}
BENCHMARK(BM_BRCodeEstaticoGerar);

void BM_BRCodeEstaticoLer(benchmark::State &state) {
  TVUDiPIXQRCodeEstatico qr;
  for (auto _ : state) {
    qr.AsString(kPayload);
    // Reading one field back keeps the parse from being optimised away.
    benchmark::DoNotOptimize(qr.PixKey());
  }
}
BENCHMARK(BM_BRCodeEstaticoLer);

void BM_CobCompletaLerEscrever(benchmark::State &state) {
  TVUDiPIXCobCompleta cob;
  for (auto _ : state) {
    cob.AsJSON(kCobCompleta);
    benchmark::DoNotOptimize(cob.AsJSON());
  }
}
BENCHMARK(BM_CobCompletaLerEscrever);

}  // namespace
