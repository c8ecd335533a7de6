// Restaurant tables and comandas: open sales numbered by table, registered, opened and listed (the Mesas page
// deletes them and the transfer window moves them, each naming the state it expects).
#pragma once

#include <QString>

class TADOQuery;
class TDM1;
class TTelaPedidos;

// The open-tables list (the data module's Venda2): every sale whose Status is like "Aberta", by Data.
void AbrirListaDeMesas(TDM1 &dm);

// "Registrar Mesa" (Ctrl+M): the current sale becomes a table and a new sale starts; a sale another till received
// since it was read is left as it is, and said.
void RegistrarMesa(TTelaPedidos &tela);
// Opens a comanda or table by its number, creating it when it is not open; false when the number was
// not given or was refused, and nothing changed.
bool AbrirComanda(TTelaPedidos &tela);

// The "Mesas" page: the list, remembering the sale current when it was shown (deleting a table goes back to it).
class TMesas {
 public:
  explicit TMesas(TTelaPedidos &tela) : tela_(tela) {}
  void TabSheet7Show();          // remember the current sale, refill the list
  void DBCtrlGrid7Click();       // the list's current row becomes the current sale
  void Button6Click();           // appends a token number to the current sale's observation
  QString Lembrada() const { return lembrada_; }

 private:
  TTelaPedidos &tela_;
  QString lembrada_;
};

// The transfer window's list: the sale dataset and the open-tables list on the tables and comandas not
// yet pushed ("Aberta" or "Enviada"), by number.
void AbrirMesasTransferiveis(TDM1 &dm);

// The table number's text as the numeric Valor5 column holds it: a whole number stays whole ("5", not "5,0").
QString NumeroDoValor5(TADOQuery &venda);

// The token line appended to an observation, kept within the column's 1000 characters.
QString ComToken(const QString &observacao, const QString &token);
