// The three endpoints of the Central Bank's PIX API ("/pix", "/cob", "/cobv") that every provider owns.
#pragma once

#include <string>

#include "pix/pix_cd.h"
#include "pix/schemas_cobv.h"

// Gives a provider one object per API path, each carrying its request and result records as public
// members. The caller fills a request record if the operation needs one, calls it, and reads the
// result record on true or Problema on false. Derived classes check arguments and choose method,
// path and expected status; the base's Executar does the exchange through fPSP. Records are reused
// and cleared together once the checks pass, so a caller must copy what it wants to keep before
// the next call.
class TVUDiPixEndPoint {
 public:
  explicit TVUDiPixEndPoint(TVUDiPSP *owner, std::string endPoint);
  virtual ~TVUDiPixEndPoint() = default;
  const std::string &EndPoint() const { return fEndPoint; }
  // Overrides call this first and then clear their own records, so a new record has to be added to
  // its class's Clear as well.
  virtual void Clear() { Problema.Clear(); }
  TVUDiPIXProblema Problema;

 protected:
  void Log(const std::string &linha) const;
  // Steps 4 to 9 of an operation: prepares, sends, reads the answer or fills Problema.
  bool Executar(const std::string &method, const std::vector<std::string> &path, const TVUDiQueryParams &query, const std::string *body,
                int sucesso, TVUDiPIXSchema &resultado, const std::function<void()> &depoisDoCorpo = {});
  void AdicionarPeriodo(TVUDiQueryParams &q, TDateTime inicio, TDateTime fim) const;
  void AdicionarDocumento(TVUDiQueryParams &q, const std::string &cpfCnpj) const;
  void AdicionarPaginacao(TVUDiQueryParams &q, int pagAtual, int itensPorPagina) const;
  // The copy-and-paste text built from the location when the provider sent none.
  void CompletarCopiaECola(std::string &pixCopiaECola, const std::string &location) const;

  // Not owned and never deleted here; the provider must outlive the endpoint.
  TVUDiPSP *fPSP;
  std::string fEndPoint;
};

class TVUDiPixEndPointPix : public TVUDiPixEndPoint {
 public:
  explicit TVUDiPixEndPointPix(TVUDiPSP *owner) : TVUDiPixEndPoint(owner, "/pix") {}
  void Clear() override;
  TVUDiPIX Pix;
  TVUDiPIXConsultados PixConsultados;
  // Filled by the caller before SolicitarDevolucaoPix and emptied by it once the body is prepared,
  // so a retry has to fill it again.
  TVUDiPIXDevolucaoSolicitada DevolucaoSolicitada;
  TVUDiPIXDevolucao Devolucao;

  bool ConsultarPix(const std::string &e2eid);
  bool ConsultarPixRecebidos(TDateTime Inicio, TDateTime Fim, const std::string &TxId = "", const std::string &CpfCnpj = "", int PagAtual = 0,
                             int ItensPorPagina = 100);
  bool SolicitarDevolucaoPix(const std::string &e2eid, const std::string &idDevolucao);
  bool ConsultarDevolucaoPix(const std::string &e2eid, const std::string &idDevolucao);
};

class TVUDiPixEndPointCob : public TVUDiPixEndPoint {
 public:
  explicit TVUDiPixEndPointCob(TVUDiPSP *owner);
  void Clear() override;
  TVUDiPIXCobSolicitada CobSolicitada;
  TVUDiPIXCobRevisada CobRevisada;
  // Holds the answer of both creation and revision.
  TVUDiPIXCobGerada CobGerada;
  TVUDiPIXCobCompleta CobCompleta;
  TVUDiPIXCobsConsultadas CobsConsultadas;

  bool CriarCobrancaImediata(const std::string &TxId = "");
  bool RevisarCobrancaImediata(const std::string &TxId);
  bool ConsultarCobrancaImediata(const std::string &TxId, int Revisao = 0);
  // With the defaults the query has no document, status or page number, but still carries
  // locationPresente as false and 100 items per page.
  bool ConsultarCobrancas(TDateTime Inicio, TDateTime Fim, const std::string &CpfCnpj = "", bool LocationPresente = false,
                          TVUDiPIXStatusCobranca AStatus = TVUDiPIXStatusCobranca::stcNENHUM, int PagAtual = 0, int ItensPorPagina = 100);
};

class TVUDiPixEndPointCobV : public TVUDiPixEndPoint {
 public:
  explicit TVUDiPixEndPointCobV(TVUDiPSP *owner) : TVUDiPixEndPoint(owner, "/cobv") {}
  void Clear() override;
  // CriarCobranca empties this record before the call, whatever the outcome of the call.
  TVUDiPIXCobVSolicitada CobVSolicitada;
  TVUDiPIXCobVRevisada CobVRevisada;
  TVUDiPIXCobVGerada CobVGerada;
  TVUDiPIXCobVCompleta CobVCompleta;
  TVUDiPIXCobsVConsultadas CobsVConsultadas;

  bool CriarCobranca(const std::string &TxId);
  bool RevisarCobranca(const std::string &TxId);
  bool ConsultarCobranca(const std::string &TxId, int Revisao = 0);
  bool ConsultarCobrancas(TDateTime Inicio, TDateTime Fim, const std::string &CpfCnpj = "", bool LocationPresente = false,
                          TVUDiPIXStatusCobranca AStatus = TVUDiPIXStatusCobranca::stcNENHUM, int PagAtual = 0, int ItensPorPagina = 100);
};
