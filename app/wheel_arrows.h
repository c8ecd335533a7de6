// The program-wide rule of the customer search and the product picker: while one of them exists, every
// mouse-wheel turn becomes an arrow key (a forward turn Up, any other Down) for the focused control.
#pragma once

class QObject;

// Keeps the rule on for as long as `dono` exists; one filter serves every owner.
void ConverterRodaEmSetas(QObject *dono);
