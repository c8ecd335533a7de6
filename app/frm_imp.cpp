// The report windows of the sale screen's printouts.
#include "app/frm_imp.h"

#include "platform/gui/dialog_service.h"

void TFrmImp::RLGaveta() { ShowInformation("Abertura de gaveta: função ainda não disponível nesta versão."); }
