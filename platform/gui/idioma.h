// The till's language for what Qt writes on its own.
#pragma once

// Brazilian Portuguese for the dates, months and numbers that Qt writes by itself: the file pickers' columns
// (which follow the system locale, read once as the QApplication is made), calendars and spin boxes (which follow
// the default locale). Called before the QApplication is made. The C library keeps "C" numbers, as the program's
// own number reading and writing expects.
void UsarIdiomaDoCaixa();
