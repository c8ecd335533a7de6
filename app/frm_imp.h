// The report windows of the sale screen's printouts: TFrmImp (receipt, delivery receipt, drawer page),
// TFrmImp2 (sale order, exchange note) and TFrmImp3 (production ticket), on the report engine.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class Report;
class TDM1;

// The data one report form prints, read from the data module when the form is created.
struct TDadosRelatorio;

class TFrmImp {
 public:
  explicit TFrmImp(TDM1 &dm);
  ~TFrmImp();

  QStringList RLMemo1;  // the payment lines ("FORMA -> 12,50")
  QString VlPago;
  QString VlTroco;
  bool ComPagoETroco = true;  // false: "Pago:" and "Troco:" are left out (amounts not known)
  QString Impressora;   // empty: the default printer

  void ImprimirRlVenda();  // the receipt
  void ImprimirRL2();      // the delivery receipt, with the current customer's address

  // The drawer-opening page ("Abertura de gaveta", date, signature line) to the selected printer
  // (empty: the default one); a print error is shown by the error box.
  static void RLGaveta(const QString &impressora = {});

  // The reports as printed (built from the form's data); for previews and tests.
  std::unique_ptr<Report> CriarRlVenda() const;
  std::unique_ptr<Report> CriarRL2() const;
  static std::unique_ptr<Report> CriarRLGaveta();

 private:
  std::unique_ptr<TDadosRelatorio> dados_;
};

class TFrmImp2 {
 public:
  explicit TFrmImp2(TDM1 &dm);
  ~TFrmImp2();

  QString Impressora;

  void ImprimirRlVenda();  // the sale order
  void PreviewRL2();       // the exchange note, in the modal preview

  std::unique_ptr<Report> CriarRlVenda() const;
  std::unique_ptr<Report> CriarRL2() const;

 private:
  std::unique_ptr<TDadosRelatorio> dados_;
};

class TFrmImp3 {
 public:
  // `senha`: the customer call number.
  TFrmImp3(TDM1 &dm, const QString &senha);
  ~TFrmImp3();

  QString Impressora;

  void ImprimirRlVenda();  // the production ticket of the loaded items
  std::unique_ptr<Report> CriarRlVenda() const;

 private:
  std::unique_ptr<TDadosRelatorio> dados_;
};
