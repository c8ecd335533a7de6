// The settings windows' controls and the mouse wheel.
#pragma once

class QWidget;

// The radio buttons, combo boxes and spin boxes inside `pagina` change only by a click or a key on them: a wheel
// turned over one scrolls what holds it (the page's scroll area) and the control keeps its value, and a wheel
// never gives them the focus. Call it once the page's controls are made.
void RodaSoRola(QWidget *pagina);
