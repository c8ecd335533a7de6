// The DANFE link of the NF-e component: both ways, cleared by either side, and the not-implemented operations.
#include "nfe/sefaz/danfe_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/nfe_component.h"

namespace {

// Runs the printer base class through two minimal printers: one that overrides just its class
// name, so the operations fall through to the base and raise, and one that fails in the middle of
// a print. The last test follows the pair of pointers between printer and component, where setting
// or destroying one side must update the other. Neither side owns the other; the test holds them
// all.
class ImpressoraSemNada : public TDANFeInterface {
 public:
  std::string ClassName() const override { return "ZIZUzIVeDANFeESCPOS"; }
};

class ImpressoraQueFalha : public TDANFeInterface {
 public:
  bool CanceladaDurante = false;
  // The flag is recorded before the throw, since it can be seen as set just while the print runs.
  void ImprimirDANFE(TNFe *) override {
    CanceladaDurante = Cancelada();
    throw EVUDiNFeException("sem papel");
  }
};

// An empty result means nothing was thrown. Another exception type is not caught here and fails
// the test.
std::string Erro(const std::function<void()> &f) {
  try {
    f();
  } catch (const EVUDiNFeException &e) {
    return e.what();
  }
  return "";
}

TEST(DANFeInterface, EachUnimplementedOperationNamesItselfAndTheClass) {
  ImpressoraSemNada p;
  std::stringstream s;
  // The name expected is that of the operation reached, not always the one called:
  // ImprimirDANFECancelado ends in ImprimirDANFE and so reports that name, and the stream
  // overloads share the name of the file ones.
  struct Caso {
    const char *nome;
    std::function<void()> chamar;
  } casos[] = {
      {"ImprimirDANFE", [&] { p.ImprimirDANFE(); }},
      {"ImprimirDANFE", [&] { p.ImprimirDANFECancelado(); }},
      {"ImprimirDANFEResumido", [&] { p.ImprimirDANFEResumido(); }},
      {"ImprimirDANFEPDF", [&] { p.ImprimirDANFEPDF(); }},
      {"ImprimirDANFEPDF", [&] { p.ImprimirDANFEPDF(s); }},
      {"ImprimirDANFEResumidoPDF", [&] { p.ImprimirDANFEResumidoPDF(); }},
      {"ImprimirDANFEResumidoPDF", [&] { p.ImprimirDANFEResumidoPDF(s); }},
      {"ImprimirEVENTO", [&] { p.ImprimirEVENTO(); }},
      {"ImprimirEVENTOPDF", [&] { p.ImprimirEVENTOPDF(); }},
      {"ImprimirEVENTOPDF", [&] { p.ImprimirEVENTOPDF(s); }},
      {"ImprimirINUTILIZACAO", [&] { p.ImprimirINUTILIZACAO(); }},
      {"ImprimirINUTILIZACAOPDF", [&] { p.ImprimirINUTILIZACAOPDF(); }},
      {"ImprimirINUTILIZACAOPDF", [&] { p.ImprimirINUTILIZACAOPDF(s); }},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(Erro(c.chamar), std::string(c.nome) + " não implementado em: ZIZUzIVeDANFeESCPOS") << c.nome;
}

TEST(DANFeInterface, CancelledPrintResetsTheFlagAfterAFailure) {
  ImpressoraQueFalha p;
  // The flag must be dropped even when the print throws, or the next ordinary print would still
  // count as cancelled.
  EXPECT_EQ(Erro([&] { p.ImprimirDANFECancelado(); }), "sem papel");
  EXPECT_TRUE(p.CanceladaDurante);
  EXPECT_FALSE(p.Cancelada());
}

TEST(DANFeInterface, LinkRunsBothWaysAndEitherSideClearsIt) {
  ZIZUzIVe nfe;
  auto a = std::make_unique<ImpressoraSemNada>();
  ImpressoraSemNada b;
  nfe.SetDANFE(a.get());
  EXPECT_EQ(a->VUDiNFe(), &nfe);

  b.SetVUDiNFe(&nfe);  // a second printer unlinks the first one both ways
  EXPECT_EQ(nfe.DANFE(), &b);
  EXPECT_EQ(a->VUDiNFe(), nullptr);

  nfe.SetDANFE(a.get());
  EXPECT_EQ(b.VUDiNFe(), nullptr);
  a.reset();  // destroying the linked printer clears the component's link
  EXPECT_EQ(nfe.DANFE(), nullptr);

  {
    // Both components die before b. They go in reverse order, so terceiro is destroyed first while
    // still linked, and it must null b's pointer or b would keep a dangling address.
    ZIZUzIVe outro;
    b.SetVUDiNFe(&outro);
    ZIZUzIVe terceiro;
    terceiro.SetDANFE(&b);  // moving to another component leaves the first one
    EXPECT_EQ(outro.DANFE(), nullptr);
    EXPECT_EQ(b.VUDiNFe(), &terceiro);
  }
  EXPECT_EQ(b.VUDiNFe(), nullptr);  // the component went first
}

}  // namespace
