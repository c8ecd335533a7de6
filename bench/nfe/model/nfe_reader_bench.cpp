// Speed of reading an NF-e of many items: the reader must stay linear in the size of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_reader.h"

namespace {

// A signed 4.00 NF-e with `itens` items of a normal-regime shop, as the writer lays it out.
std::string DocumentoDeItens(int itens) {
  // The key repeats data found in the document: state 35, year and month 2612, the issuer's CNPJ,
  // model 55, series 1, number 123 and cNF 12345678. It is used three times: after "NFe" in the
  // Id, after "#NFe" in the signature's reference, and bare in chNFe. Change it together with
  // those fields.
  const std::string chave = "35261211222333000181550010000001231123456786";
  // The outer nfeProc holds two parts side by side, the NFe and, at the end of the text, its
  // protNFe, so the reader is timed on an authorised document and not on the bare note.
  std::string x = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                  "<infNFe versao=\"4.00\" Id=\"NFe" + chave + "\"><ide><cUF>35</cUF><cNF>12345678</cNF>"
                  "<natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie><nNF>123</nNF>"
                  "<dhEmi>2026-12-15T10:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
                  "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>6</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>"
                  "<indFinal>0</indFinal><indPres>0</indPres><procEmi>0</procEmi><verProc>PDV 1.0</verProc></ide>"
                  "<emit><CNPJ>11222333000181</CNPJ><xNome>MERCEARIA BOA VISTA LTDA</xNome><xFant>BOA VISTA</xFant>"
                  "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
                  "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
                  "<fone>1133334444</fone></enderEmit><IE>111111111119</IE><CRT>3</CRT></emit>"
                  "<dest><CNPJ>00394460005887</CNPJ><xNome>CLIENTE LTDA</xNome><enderDest><xLgr>AV PAULISTA</xLgr>"
                  "<nro>1000</nro><xBairro>BELA VISTA</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
                  "<CEP>01310100</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderDest><indIEDest>1</indIEDest>"
                  "<IE>222222222226</IE></dest>";
  for (int i = 1; i <= itens; ++i) {
    const std::string n = std::to_string(i);
    // The amounts of an item agree with each other: 2 x 4.50 is 9.00, less 0.50 discount leaves a
    // base of 8.50. On that base 18% gives 1.53, 1.65% gives 0.14 and 7.6% gives 0.65, each
    // rounded to cents.
    x += "<det nItem=\"" + n + "\"><prod><cProd>" + n + "</cProd><cEAN>SEM GTIN</cEAN>"
         "<xProd>PRODUTO DE TESTE NUMERO " + n + "</xProd><NCM>22021000</NCM><CEST>0300700</CEST><CFOP>5102</CFOP>"
         "<uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>4.5000000000</vUnCom><vProd>9.00</vProd>"
         "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>4.5000000000</vUnTrib>"
         "<vDesc>0.50</vDesc><indTot>1</indTot></prod><imposto><vTotTrib>2.10</vTotTrib><ICMS><ICMS00>"
         "<orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>8.50</vBC><pICMS>18.0000</pICMS><vICMS>1.53</vICMS>"
         "</ICMS00></ICMS><IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI><PIS><PISAliq><CST>01</CST>"
         "<vBC>8.50</vBC><pPIS>1.6500</pPIS><vPIS>0.14</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
         "<vBC>8.50</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.65</vCOFINS></COFINSAliq></COFINS></imposto>"
         "<infAdProd>ITEM " + n + "</infAdProd></det>";
  }
  // These totals are constants that fit 100 items, for example 100 x 8.50 = 850.00 and 100 x 1.53
  // = 153.00. They stay the same for other counts, so this text serves to time reading, not to
  // check sums.
  x += "<total><ICMSTot><vBC>850.00</vBC><vICMS>153.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
       "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>900.00</vProd>"
       "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>50.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
       "<vIPIDevol>0.00</vIPIDevol><vPIS>14.00</vPIS><vCOFINS>65.00</vCOFINS><vOutro>0.00</vOutro>"
       "<vNF>850.00</vNF><vTotTrib>210.00</vTotTrib></ICMSTot></total><transp><modFrete>9</modFrete></transp>"
       "<cobr><fat><nFat>123</nFat><vOrig>850.00</vOrig><vDesc>0.00</vDesc><vLiq>850.00</vLiq></fat>"
       "<dup><nDup>001</nDup><dVenc>2027-01-15</dVenc><vDup>850.00</vDup></dup></cobr>"
       "<pag><detPag><indPag>1</indPag><tPag>15</tPag><vPag>850.00</vPag></detPag></pag>"
       "<infAdic><infCpl>DOCUMENTO DE TESTE</infCpl></infAdic>"
       "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>ANA</xContato><email>a@b.com</email>"
       "<fone>11999999999</fone></infRespTec></infNFe>"
       "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" + chave +
       "\"><DigestValue>ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=</DigestValue></Reference></SignedInfo>"
       "<SignatureValue>c2lnbmF0dXJl</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydGlmaWNhZG8=</X509Certificate>"
       "</X509Data></KeyInfo></Signature></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>"
       "<verAplic>SP_NFE_PL009</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>2026-12-15T10:31:02-03:00</dhRecbto>"
       "<nProt>135260000000001</nProt><digVal>ZGlnZXN0</digVal><cStat>100</cStat>"
       "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
  return x;
}

// Goal: a 100-item NF-e in under 2 ms; 990 items (the layout's maximum) show the growth.
void BM_LerXml(benchmark::State &state) {
  // Built before the loop, so the cost of joining the strings stays out of the measurement.
  const std::string xml = DocumentoDeItens(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new document for each iteration keeps the items of one reading out of the next; making and
    // destroying it is part of the measured time. It is declared before the reader, which is given
    // its address, and so outlives it.
    TNFe nfe;
    TNFeR leitor(&nfe);
    // The text must be in place before LerXml is called.
    leitor.Leitor.Arquivo = xml;
    leitor.LerXml();
    benchmark::DoNotOptimize(nfe.Det.Count());
  }
  // Adds a bytes-per-second figure, which can be compared between sizes: about the same rate at
  // 100 and 990 items means linear growth, while a clear drop at 990 means the time grows faster
  // than the text.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
// 990 items are 9.9 times 100, so a linear reader that takes 1 ms for the first should need a
// little under 10 ms for the second, as the head and the totals do not grow.
BENCHMARK(BM_LerXml)->Arg(100)->Arg(990)->Unit(benchmark::kMicrosecond);

}  // namespace
