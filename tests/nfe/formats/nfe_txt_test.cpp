// TNFeRTXT and the TXT form the XML writer lays out by the layout tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "nfe/formats/nfe_layout_txt.h"
#include "nfe/formats/nfe_txt_reader.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/model/nfe_samples.h"
#include "nfe/model/nfe_writer.h"
#include "nfe_formats_samples.h"

namespace {

Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

// The TXT form of the document as the document list saves it: header line, then the writer's lines.
std::string Txt(TNFe nfe) {
  TNFeW w(nfe);
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.GerarXml();
  return "NOTA FISCAL|1\r\n" + w.Gerador.ArquivoFormatoTXT;
}

std::string Xml(TNFe nfe) {
  TNFeW w(nfe);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

TNFe LerTexto(const std::string &txt, bool esperado = true) {
  TNFe nfe;
  TNFeRTXT r(nfe);
  r.CarregarTexto(txt);
  EXPECT_EQ(r.LerTxt(), esperado);
  return nfe;
}

// The elements one text has more often than the other, so a failure names them.
std::string Diferencas(const std::string &a, const std::string &b) {
  auto contar = [](const std::string &t) {
    std::map<std::string, int> m;
    size_t i = 0;
    while (i < t.size()) {
      size_t f = t.find('<', i + 1);
      if (f == std::string::npos) f = t.size();
      if (t[i + 1] != '/') ++m[t.substr(i, f - i)];
      i = f;
    }
    return m;
  };
  auto ma = contar(a), mb = contar(b);
  std::string r;
  for (const auto &[k, n] : ma)
    if (mb[k] != n) r += "lido " + k + " x" + std::to_string(n) + " / original x" + std::to_string(mb[k]) + "\n";
  for (const auto &[k, n] : mb)
    if (!ma.count(k)) r += "falta " + k + " x" + std::to_string(n) + "\n";
  return r;
}

// What the XML carries and the TXT form has no record or field for.
void AplicarPerdasDoTxt(TNFe &n) {
  n.procNFe = TProcNFe();
  n.Ide.indIntermed = TindIntermed::iiSemOperacao;
  n.infIntermed = TinfIntermed();
  n.infNFeSupl = TinfNFeSupl();
  n.agropecuario = Tagropecuario();
  n.Total.ICMSTot.qBCMono = n.Total.ICMSTot.vICMSMono = Currency();
  n.Total.ICMSTot.qBCMonoReten = n.Total.ICMSTot.vICMSMonoReten = Currency();
  n.Total.ICMSTot.qBCMonoRet = n.Total.ICMSTot.vICMSMonoRet = Currency();
  for (auto &p : n.pag) {
    p->xPag.clear();
    p->dPag = {};
    p->CNPJPag.clear();
    p->UFPag.clear();
    p->CNPJReceb.clear();
    p->idTermPag.clear();
    if (p->tpIntegra != TtpIntegra::tiNaoInformado) p->tpIntegra = TtpIntegra::tiPagIntegrado;  // YA04 sets it
  }
  for (auto &r : n.InfAdic.procRef) r->tpAto = TtpAto::taNenhum;
  for (auto &d : n.Det) {
    d->Prod.cBarra.clear();
    d->Prod.cBarraTrib.clear();
    d->Prod.CredPresumido.Clear();
    d->Prod.comb.origComb.Clear();
    d->Prod.comb.pBio = Currency();
    d->obsCont = TobsItem();
    d->obsFisco = TobsItem();
    d->Imposto.PISST.indSomaPISST = TIndSomaPISST::ispNenhum;
    d->Imposto.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscNenhum;
    d->Imposto.ICMS.vICMSSTDeson = Currency();
    d->Imposto.ICMS.motDesICMSST = static_cast<TpcnMotivoDesoneracaoICMS>(255);
  }
}

TEST(NFeTxt, Sonda) {
  for (TNFe nfe : {DocumentoCompleto(2), AmostraNFeRegimeNormal(), AmostraNFCeSimplesNacional()}) {
    const std::string txt = Txt(nfe);
    TNFe lido = LerTexto(txt);
    AplicarPerdasDoTxt(nfe);
    EXPECT_EQ(Diferencas(Xml(lido), Xml(nfe)), "");
  }
}

}  // namespace
