// The program's windows on a till's 1366×768 screen: the ones made at start, by the hand-overs and on demand.
#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QMenu>

#include "app/frm_alerta.h"
#include "app/frm_atualizacao.h"
#include "app/frm_balanca.h"
#include "app/frm_busca_cliente.h"
#include "app/frm_consulta_preco.h"
#include "app/frm_ean.h"
#include "app/frm_fechamento.h"
#include "app/frm_grade.h"
#include "app/frm_imp.h"
#include "app/frm_prevenda.h"
#include "app/frm_quantidade.h"
#include "app/frm_seleciona_venda.h"
#include "app/frm_sincronizar.h"
#include "app/frm_trocas.h"
#include "app/startup.h"
#include "app/tela_fundo.h"
#include "app/app_fixture.h"
#include "danfe/danfe_rl.h"
#include "data/dm1.h"
#include "nfe/model/nfe_samples.h"
#include "nfce/form_nfce.h"
#include "nfce/importa_nfce.h"
#include "payment/frm_cheques.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "payment/menu_printing.h"
#include "payment/pix/frm_pix.h"
#include "platform/print/report_preview.h"
#include "till/fechamento.h"
#include "till/till_shift.h"

namespace {

const QSize kTela(1366, 768);
const int kBarraDeTitulo = 32;  // what a window manager's title bar takes off a maximised window

// The smallest the window can be made: its layout's minimum, or its own fixed or minimum size.
QSize Minimo(QWidget &w) {
  QSize m = w.minimumSize();
  if (w.layout() && w.layout()->sizeConstraint() == QLayout::SetFixedSize) m = m.expandedTo(w.sizeHint());
  return m.expandedTo(w.minimumSizeHint());
}

class JanelasTest : public AppTest {
 protected:
  // Shows the window offscreen and records it when it does not fit; `aberta`: also the size it opens with,
  // under a title bar.
  void Medir(QWidget &w, const QString &nome, bool aberta = false) {
    const bool visivel = w.isVisible();
    w.show();
    QSize m = Minimo(w);
    if (aberta) m = m.expandedTo(w.size() + QSize(0, kBarraDeTitulo));
    if (m.width() > kTela.width() || m.height() > kTela.height())
      grandes << nome + " (" + w.metaObject()->className() + "): " + QString::number(m.width()) + "x" +
                     QString::number(m.height());
    if (!visivel) w.hide();
    ++medidas;
  }
  QStringList grandes;
  int medidas = 0;
};

TEST_F(JanelasTest, EveryWindowOfTheProgramFitsATillsScreen) {
  dialogs.SetOnUnscripted([](const QString &) {});  // what the windows say as they show is not measured here
  TStartup startup(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  startup.MenuFactory = [](TDM1 &dm) { return std::make_unique<TTestMenu>(dm); };
  startup.Run(*qobject_cast<QApplication *>(QCoreApplication::instance()));
  TFrmMenu &menu = *startup.Menu();
  LigarPagamentoAoMenu(menu);
  LigarPixAoMenu(menu);
  LigarNFCeAoMenu(menu);

  // The sale screen opens, and is maximised, under a title bar.
  EXPECT_LE(menu.height(), kTela.height() - kBarraDeTitulo) << "the size it opens with";
  EXPECT_LE(Minimo(menu).height(), kTela.height() - kBarraDeTitulo);

  // Shown on demand: the NFC-e work list and the fiscal settings in their modal windows.
  for (const auto &abrir : {menu.AbrirImportaNFCe, menu.AbrirConfigNFCe}) {
    QueueModal([this](QDialog &d) {
      Medir(d, d.objectName());
      return int(QDialog::Rejected);
    });
    abrir();
  }
  // The PIX screen (charge, console, settings) and the payment screens.
  TFrmPix pix(&menu.DM(), nullptr, &menu);
  Medir(pix, "TFrmPix");
  TFrmTroco troco(menu);
  Medir(troco, "TFrmTroco");
  TFrmTroco2 troco2(menu);
  Medir(troco2, "TFrmTroco2");
  TFrmPIXGerado gerado(pix, "10,00", &menu);
  Medir(gerado, "TFrmPIXGerado");
  TFrmCheques cheques(menu.DM(), &menu);
  Medir(cheques, "TFrmCheques");
  TFrmDesconto desconto(menu, &menu);
  Medir(desconto, "TFrmDesconto");
  // The sale screen's dialogs made at each use.
  TFrmConsultaPreco consulta(menu);
  Medir(consulta, "TFrmConsultaPreco");
  TFrmQuantidade quantidade({}, &menu);
  Medir(quantidade, "TFrmQuantidade");
  TFormTrocasProdutos trocas(menu, &menu);
  Medir(trocas, "TFormTrocasProdutos");
  TFrmDatas datas(menu, &menu);
  Medir(datas, "TFrmDatas");
  TFrmSelecionaVenda seleciona(menu.DM().Venda, &menu);
  Medir(seleciona, "TFrmSelecionaVenda");
  TFrmIndicaVend vendedor(menu, &menu);
  Medir(vendedor, "TFrmIndicaVend");
  TFrmBalanca balanca(&menu);
  Medir(balanca, "TFrmBalanca");
  TTelaFundo fundo(&menu);
  Medir(fundo, "TTelaFundo");
  TFrmAlerta alerta(nullptr, &menu);
  Medir(alerta, "TFrmAlerta");
  TFrmAlerta2 alerta2(&menu);
  Medir(alerta2, "TFrmAlerta2");
  TFrmPrevenda prevenda(menu, &menu);
  Medir(prevenda, "TFrmPrevenda");
  TFrmSincronizar sincronizar(menu.DM(), &menu);
  Medir(sincronizar, "TFrmSincronizar");
  TFrmSincronizarFinal sincronizarFinal(menu.DM(), &menu);
  Medir(sincronizarFinal, "TFrmSincronizarFinal");
  TFrmGrade grade(&menu);
  Medir(grade, "TFrmGrade");
  TEAN ean(&menu);
  Medir(ean, "TEAN");
  TFrmBarraProgresso progresso(&menu);
  Medir(progresso, "TFrmBarraProgresso");

  // The print previews, each made as the program's preview service makes it, on the reports it shows there.
  auto previa = [&](Report &relatorio, const QString &nome) {
    ReportPreview preview(ReportDocument::Build(relatorio), relatorio.Print);
    Medir(preview, nome, true);
  };
  previa(*TFrmImp2(menu.DM()).CriarRL2(), "Romaneio de troca");
  auto sangria = CriarRelatorioSangria();
  PreencherRelatorioSangria(*sangria, QDateTime::currentDateTime(), "ADMIN", 123, "150,00", "troco");
  previa(*sangria, "Sangria");
  auto abertura = CriarRelatorioAbertura();
  PreencherRelatorioAbertura(*abertura, QDateTime::currentDateTime(), "ADMIN", "150,00", "", "Novo valor de abertura");
  previa(*abertura, "Novo valor de abertura");
  TDadosRelatorioFechamento fechamento;
  fechamento.Momento = QDateTime::currentDateTime();
  fechamento.Atendente = "ADMIN";
  fechamento.Linhas = {{"DINHEIRO", Currency::FromInt(100), Currency::FromInt(100), {}}};
  previa(*CriarRelatorioFechamento(fechamento), "Fechamento");
  ZIZUzIVeDANFeRL danfe;
  TNFe nfe = AmostraNFeRegimeNormal();
  nfe.infNFe.ID = "NFe" + ChaveDaAmostra(nfe);
  previa(danfe.CriarFormulario(nfe)->RLNFe, "DANFe");

  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu *>(w) || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
    Medir(*w, w->objectName(), true);
  }
  EXPECT_GE(medidas, 30);
  EXPECT_TRUE(grandes.isEmpty()) << grandes.join("\n").toStdString();
}

}  // namespace
