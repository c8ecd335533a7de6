// TFormNFCE::ButImpostosClick: loads the current sale's document file and shows it as the inspection tree.
#include <QTabWidget>
#include <QTreeWidget>

#include "data/dm1.h"
#include "form_nfce.h"
#include "inspecao_nfe.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/gui/dialog_service.h"

void TFormNFCE::ButImpostosClick() {
  nfe_->NotasFiscais().Clear();
  try {
    // The till keeps its documents in LocalXML2; LocalXML is read first for files placed there by hand.
    QString arquivo = dm_.Venda.FieldByName("LocalXML").AsString().trimmed();
    if (arquivo.isEmpty()) arquivo = dm_.Venda.FieldByName("LocalXML2").AsString().trimmed();
    if (arquivo.isEmpty()) throw std::runtime_error("sem arquivo");
    nfe_->NotasFiscais().LoadFromFile(arquivo.toStdString(), false);
  } catch (const std::exception &) {
    ShowMessage("Arquivo NFe Inválido");
    return;
  }
  std::vector<TNoInspecao> raizes;
  raizes.reserve(static_cast<size_t>(nfe_->NotasFiscais().Count()));
  for (const auto &nota : nfe_->NotasFiscais()) raizes.push_back(MontarArvoreNFe(nota->NFe()));
  PreencherArvore(*trvwNFe, raizes);
  if (!raizes.empty()) PaginasResposta->setCurrentWidget(trvwNFe);
}
