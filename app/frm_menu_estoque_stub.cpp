// Stand-in for the stock movement of a paid sale until its own source file lands.
#include "app/frm_menu.h"

void TFrmMenu::EstoqueClick() { NaoDisponivel("Movimento de estoque"); }
