// TNFeStatusServico: consStatServ, the reply with the SVRS receipt-time correction, and the waiting time it tunes.
#include <chrono>
#include <cmath>
#include <ctime>

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/integrador.h"
#include "nfe/sefaz/fuso_uf.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/web_services.h"

namespace {

const char *const kNameSpaceAtributo = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

int DiaDaSemana(int a, int m, int d) {  // 0 = Sunday
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the previous year, so that a leap day falls at the end
  // of the counted year. For 1 November 2018 the sum is 2510, and 2510 % 7 = 4, a Thursday.
  if (m < 3) a -= 1;
  return (a + a / 4 - a / 100 + a / 400 + t[m - 1] + d) % 7;
}

DfeDateTime EnesimoDomingo(int a, int m, int n) {
  int d = 1;
  while (DiaDaSemana(a, m, d) != 0) ++d;
  // The loop stops at the first Sunday, at most day 7, and whole weeks are added from there. The
  // third Sunday of February 2015 is 1 + 14 = 15.
  return DfeDateTime::Encode(a, m, d + 7 * (n - 1));
}

// Gregorian Easter in integer arithmetic, where each division must truncate. For 2015, i is 13 and
// j is 5, so l is 8, m is 4 and d is 8 + 28 - 31 = 5: 5 April.
DfeDateTime Pascoa(int a) {
  const int g = a % 19, c = a / 100, h = (c - c / 4 - (8 * c + 13) / 25 + 19 * g + 15) % 30;
  const int i = h - (h / 28) * (1 - (h / 28) * (29 / (h + 1)) * ((21 - g) / 11));
  const int j = (a + a / 4 + i + 2 - c + c / 4) % 7;
  const int l = i - j, m = 3 + (l + 40) / 44, d = l + 28 - 31 * (m / 4);
  return DfeDateTime::Encode(a, m, d);
}

// The summer-time rule of the status reply's correction: its own list of states and periods.
bool HorarioDeVerao(const std::string &uf, const DfeDateTime &data) {
  // States outside this list get false whatever the date. The comparison is exact, so uf must be
  // in capitals.
  static const char *ufs[] = {"MT", "MS", "GO", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "DF"};
  bool naLista = false;
  for (const char *u : ufs) naLista = naLista || uf == u;
  if (!naLista) return false;
  int a, m, d, h, mi, s;
  data.Decode(a, m, d, h, mi, s);
  // A season spans two calendar years and is named by the one it ends in: November 2017 and
  // January 2018 both give ano 2018 and a start in 2017.
  const int ano = m > 9 ? a + 1 : a;
  const int anoInicio = ano - 1;
  if (anoInicio > 2018) return false;
  // The start is the third Sunday of October, except in 2018, when it is the first Sunday of
  // November, the 4th.
  const DfeDateTime inicio = anoInicio == 2018 ? EnesimoDomingo(2018, 11, 1) : EnesimoDomingo(anoInicio, 10, 3);
  if (data.Serial < inicio.Serial) return false;
  if (ano >= 2020) return true;
  DfeDateTime fim = EnesimoDomingo(ano, 2, 3);
  // Forty-nine days before Easter is Carnival Sunday; if the season would end then, it runs one
  // week longer. In 2015 both fall on 15 February, so the end moves to the 22nd.
  if (std::floor(fim.Serial) == std::floor(Pascoa(ano).Serial - 49)) fim.Serial += 7;
  // The end day itself is already outside the season, while the start day is inside.
  return data.Serial < fim.Serial;
}

// The machine's local time as a serial in days, comparable with the reply's dates. It therefore
// depends on the time zone set on the host.
double AgoraSerial() {
  const std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  return DfeDateTime::Encode(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec).Serial;
}

}  // namespace

TNFeStatusServico::TNFeStatusServico(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente)
    : TNFeWebService(AOwner, AAmbiente) {
  Clear();
}

void TNFeStatusServico::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stNFeStatusServico;
  FPLayout = TLayOut::LayNfeStatusServico;
  FPArqEnv = "ped-sta";
  FPArqResp = "sta";
  versao.clear();
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  dhRecbto = DfeDateTime{};
  TMed = 0;
  dhRetorno = DfeDateTime{};
  xObs.clear();
  tpAmb = Conf().WebServices().Ambiente();
  cUF = Conf().WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction() {
  const TConfiguracoesNFe &c = Conf();
  const bool v400 = c.Geral().VersaoDF() >= TpcnVersaoDF::ve400;
  // One combination of state code, model, version 3.10 and normal emission uses its own service
  // name and action. If any condition fails, the general names apply.
  if (!v400 && c.WebServices().UFCodigo() == 29 && c.Geral().ModeloDF() == TpcnModeloDF::moNFe &&
      c.Geral().VersaoDF() == TpcnVersaoDF::ve310 && c.Geral().FormaEmissao() == TpcnTipoEmissao::teNormal)
    ComporServicoEAction(false, "", "", "NfeStatusServico", "/NfeStatusServicoNF");
  else
    ComporServicoEAction(v400, "NFeStatusServico4", "/nfeStatusServicoNF", "NfeStatusServico2");
}

void TNFeStatusServico::DefinirDadosMsg() {
  TConsStatServ cons(FPVersaoServico, kNameSpaceAtributo, "", true);
  cons.tpAmb = Conf().WebServices().Ambiente();
  cons.cUF = Conf().WebServices().UFCodigo();
  FPDadosMsg = cons.GerarXML();
}

bool TNFeStatusServico::TratarResposta() {
  FPRetWS = SepararDados(FPRetornoWS, {"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
  ConferirRetornoWS();
  TRetConsStatServ ret;
  ret.XmlRetorno = FPRetWS;
  ret.LerXml();
  versao = ret.versao;
  // The reader has its own environment type, so it is translated here; anything but production
  // becomes homologation.
  tpAmb = ret.tpAmb == TVUDiTipoAmbiente::taProducao ? TpcnTipoAmbiente::taProducao : TpcnTipoAmbiente::taHomologacao;
  verAplic = ret.verAplic;
  cStat = ret.cStat;
  xMotivo = ret.xMotivo;
  cUF = ret.cUF;
  dhRecbto = ret.dhRecbto;
  // The correction applies only to replies from the configured SVRS host, compared without regard
  // to case, and only if the reply carries a receipt time. An empty HostSVRS turns it off, since
  // find would match an empty text in any URL.
  if (!HostSVRS.empty() && MinusculasAsciiDFe(FPURL).find(MinusculasAsciiDFe(HostSVRS)) != std::string::npos &&
      ret.dhRecbto.Serial != 0) {
    // Serials count days, so the factor 24 * 60 gives minutes. The floor means 50.9 minutes is
    // still within tolerance and 51 is not; past that, one hour, 1/24 of a day, is subtracted
    // unless summer time applies.
    const double diferencaMin = std::fabs(AgoraSerial() - ret.dhRecbto.Serial) * 24 * 60;
    if (std::floor(diferencaMin) > 50 && !HorarioDeVerao(CodigoIBGEParaSiglaUF(cUF), ret.dhRecbto))
      dhRecbto.Serial = ret.dhRecbto.Serial - 1.0 / 24;
  }
  TMed = ret.tMed;
  dhRetorno = ret.dhRetorno;
  xObs = ret.xObs;
  FPMsg = xMotivo + "\r\n" + xObs;
  // When enabled, the reported average time becomes the wait before a receipt query. TMed is in
  // seconds and the setting in milliseconds, so 2 becomes 2000. This changes the configuration,
  // not just this object.
  if (Conf().WebServices().AjustaAguardaConsultaRet())
    Conf().WebServices().SetAguardarConsultaRet(static_cast<uint32_t>(TMed) * 1000);
  // Only status 107 counts as success, but the fields and the waiting time are updated for other
  // statuses too.
  return cStat == 107;
}

std::string TNFeStatusServico::MontarMsgLog() {
  return "Versão Layout: " + versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(tpAmb) + "\r\nVersão Aplicativo: " +
         verAplic + " \r\nStatus Código: " + std::to_string(cStat) + "\r\nStatus Descrição: " + xMotivo + "\r\nUF: " +
         CodigoIBGEParaSiglaUF(cUF) + "\r\nRecebimento: " + DataHoraBR(dhRecbto) + "\r\nTempo Médio: " +
         std::to_string(TMed) + "\r\nRetorno: " + DataHoraBR(dhRetorno) + "\r\nObservação: " + xObs + "\r\n";
}

std::string TNFeStatusServico::MontarMsgErro(const std::exception &) {
  // The exception's own text is not used; any failure gives this fixed message.
  return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

void TNFeStatusServico::DefinirParametros() { DefinirParametrosIntegrador("NfeStatusServico2Soap12", FPVersaoServico); }
