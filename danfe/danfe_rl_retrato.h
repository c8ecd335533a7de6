// TfrlDANFeRLRetrato, the A4 portrait DANFE layout (the base of the other A4 layouts).
#pragma once

#include <QStringList>
#include <initializer_list>
#include <vector>

#include "danfe/danfe_rl.h"

class ReportLabel;
class ReportText;
class ReportContainer;
struct TLocalNFe;

class TfrlDANFeRLRetrato : public TfrlDANFeRL {
 public:
  TfrlDANFeRLRetrato();

  // Box height of a grid of `preenchidos` cells in rows of `colunas`: 27 for one row, 13 more per further row.
  static double CalcularAlturaQuadro(int preenchidos, int colunas);

  int FNumItem = 0;
  QString FRecebemoDe;

 protected:
  void Montar() override;
  void PrepararRelatorio();

  ReportLabel &Celula(ReportContainer &c, const QString &nome, const QString &titulo, double x0, double x1, double top,
                      double h, Qt::Alignment al = Qt::AlignLeft);
  void Divisores(ReportContainer &c, const QString &prefixo, std::initializer_list<double> xs, double top, double h);
  double TituloBloco(ReportContainer &c, const QString &nome, const QString &texto);
  QString NumeroTexto() const;
  virtual QString SerieTexto() const;
  // The layout's own grids and item values (landscape: five per row, net totals).
  virtual void MontarDuplicatas();
  virtual void MontarPagamentos();
  virtual void PreencherItem(ReportBand &band);
  // Landscape: a cancelled status shows only the red text, without the banner.
  bool FBannerCanceladaPorStatus = true;

  void MontarCanhoto();
  void MontarEmitente();
  void MontarLocal(const QString &banda, const QString &titulo, const TLocalNFe &l, const QString &sufixo);
  void MontarFatura();
  void MontarGrade(ReportBand &b, const QString &prefixo, const QStringList &cabecalhos,
                   const std::vector<QStringList> &celulas);

 private:
  void MontarImposto();
  void MontarTransporte();
  void MontarAvisos();
  void MontarItens();
  void MontarRodape();
  void PrepararStatus();
  void PreencherIdentificacao();
  void PreencherEmitente();
  void AjustarColunas();
  void CarregarDadosAdicionais();
  void DividirDadosAdicionais();
  void AplicarFontes();

  std::vector<const ReportText *> FValores;  // value fields
  std::vector<const ReportText *> FInfos;    // information memos
  QString FDadosAdicionais;
  double FAlturaAntesDosItens = 0;
};
