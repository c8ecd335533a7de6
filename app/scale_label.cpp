// The scale-label splitter.
#include "app/scale_label.h"

#include "platform/exception.h"
#include "platform/text_format.h"

// Cuts a scale label into fields by a mask whose letters mark where each field lies.
// SetCodificacao has to come first, since Desmembrar rejects a mask shorter than 13 characters. A
// rejected label throws before ZerarDados, so the fields of the previous one stay.
TVUDiInStore::TVUDiInStore(QObject *owner) : QObject(owner) {}
TVUDiInStore::~TVUDiInStore() = default;

void TVUDiInStore::SetCodificacao(const QString &mascara) {
  codificacao_ = mascara;
  int c = mascara.indexOf('C');
  prefixo_ = c < 0 ? mascara : mascara.left(c);
}

void TVUDiInStore::ZerarDados() {
  codigo_.clear();
  dv_.clear();
  peso_ = 0;
  total_ = 0;
}

int DigitoEAN13(const QString &doze) {
  if (doze.size() != 12) return -1;
  int soma = 0;
  for (int i = 0; i < 12; ++i) {
    if (!doze[i].isDigit() || doze[i].unicode() > '9') return -1;
    soma += (doze[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
  }
  // Weights run 1, 3, 1, 3 from the left: 400638133393 sums to 89 and gives 1. The outer % 10
  // turns a 10 into 0.
  return (10 - soma % 10) % 10;
}

void TVUDiInStore::Desmembrar(const QString &pCodigoEtiqueta) {
  if (codificacao_.size() < 13) throw Exception("Codificação inválida!");
  if (pCodigoEtiqueta.size() < 13) throw Exception("Código EAN13 inválido!");
  int dv = pCodigoEtiqueta.size() == 13 ? DigitoEAN13(pCodigoEtiqueta.left(12)) : -1;
  if (dv < 0 || pCodigoEtiqueta[12] != QChar('0' + dv))
    throw Exception("Digito verificador do código EAN13 inválido!");
  ZerarDados();
  auto campo = [&](QChar letra) {
    int inicio = codificacao_.indexOf(letra);
    if (inicio < 0) return QString();
    return pCodigoEtiqueta.mid(inicio, codificacao_.count(letra));
  };
  auto numero = [](const QString &texto) {
    std::optional<double> v = ParseFloatBR(texto.toStdString());
    return texto.isEmpty() || !v ? 0.0 : *v;
  };
  codigo_ = campo('C');
  peso_ = numero(campo('P')) / 1000;
  total_ = numero(campo('T')) / 100;
  if (OnGetPrecoUnitario) {
    double unitario = 0;
    OnGetPrecoUnitario(codigo_, unitario);
    // A known unit price makes the weight decide the total; the weight is derived from the total
    // only when the label carries none.
    if (unitario > 0 && peso_ > 0) total_ = unitario * peso_;
    if (unitario > 0 && total_ > 0 && peso_ == 0) peso_ = total_ / unitario;
  }
  dv_ = pCodigoEtiqueta.right(1);
}
