// The sale screen's printouts: customer receipt, production tickets, delivery note and printer options.
#include "app/frm_menu.h"

void TFrmMenu::PrintClick() { NaoDisponivel("Imprimir cupom"); }
void TFrmMenu::PrintDeliveryClick() { NaoDisponivel("Imprimir entrega"); }
void TFrmMenu::Print2Click() { NaoDisponivel("Imprimir ficha"); }
void TFrmMenu::Print3Click() { NaoDisponivel("Imprimir ficha"); }
void TFrmMenu::Print4Click() { NaoDisponivel("Imprimir ficha"); }
void TFrmMenu::PrintReservaClick() { NaoDisponivel("Imprimir ficha"); }
void TFrmMenu::SpeedImpressoClick() { NaoDisponivel("Imprimir entrega"); }
void TFrmMenu::SpeedButton5Click() { NaoDisponivel("Imprimir Comanda"); }
void TFrmMenu::SpeedButton8Click() { NaoDisponivel("Configurar Local impr."); }
