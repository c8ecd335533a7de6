// TVUDiInStore: splits the EAN-13 label printed by a shop scale into product code, weight, total and check digit.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class TVUDiInStore : public QObject {
  Q_OBJECT

 public:
  explicit TVUDiInStore(QObject *owner = nullptr);
  ~TVUDiInStore() override;

  QString Codificacao() const { return codificacao_; }
  // Also sets Prefixo: the characters before the mask's first "C".
  void SetCodificacao(const QString &mascara);
  QString Prefixo() const { return prefixo_; }
  QString Codigo() const { return codigo_; }
  double Peso() const { return peso_; }
  double Total() const { return total_; }
  QString DV() const { return dv_; }

  // Asks the owner for the unit price of a product code (in and out).
  std::function<void(const QString &codigo, double &precoUnitario)> OnGetPrecoUnitario;

  // Raises an Exception with the message for a bad mask or label.
  void Desmembrar(const QString &pCodigoEtiqueta);
  void ZerarDados();

 private:
  QString codificacao_, prefixo_, codigo_, dv_;
  double peso_ = 0, total_ = 0;
};

// The GS1 check digit of the first 12 digits; -1 when they are not 12 digits.
int DigitoEAN13(const QString &doze);
