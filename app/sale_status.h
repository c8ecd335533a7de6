// The words of Venda.Status, Status2 and Transmitido, and the tests the sale screen makes on them.
#pragma once

#include <QString>

namespace StatusVenda {
inline const QString Efetuada = QStringLiteral("Efetuada");
inline const QString Aberta = QStringLiteral("Aberta");
inline const QString Rascunho = QStringLiteral("Rascunho");
inline const QString Faturada = QStringLiteral("Faturada");
inline const QString CupomGerado = QStringLiteral("Cupom Gerado");
inline const QString Cancelada = QStringLiteral("Cancelada");
inline const QString NFCeFaturada = QStringLiteral("NFCE FATURADA");
inline const QString NFeFaturada = QStringLiteral("NFE FATURADA");
inline const QString NFCeOffline = QStringLiteral("NFCE OFFLINE");
inline const QString NFCeEnviada = QStringLiteral("NFCE ENVIADA");
inline const QString NFCeRejeitada = QStringLiteral("NFCE REJEITADA");
inline const QString NFCeCancelada = QStringLiteral("NFCE CANCELADA");
inline const QString NFCeRevisao = QStringLiteral("NFCE REVISÃO");
inline const QString NFeEnviada = QStringLiteral("NFE ENVIADA");
inline const QString NFeRejeitada = QStringLiteral("NFE REJEITADA");
inline const QString Enviada = QStringLiteral("Enviada");
inline const QString Balcao = QStringLiteral("Balcao");
}  // namespace StatusVenda

namespace Status2Venda {
inline const QString VendaExterna = QStringLiteral("Venda Externa");
inline const QString Gerado = QStringLiteral("Gerado");
}  // namespace Status2Venda

namespace TransmitidoVenda {
inline const QString Nao = QStringLiteral("Não");  // paid, not yet pushed to the central server
inline const QString Sim = QStringLiteral("Sim");  // pushed
}  // namespace TransmitidoVenda

// The states after which the code field opens a new sale before taking an item.
inline bool VendaEncerrada(const QString &status) {
  using namespace StatusVenda;
  for (const QString &s : {Faturada, NFCeEnviada, Rascunho, NFCeFaturada, NFCeOffline, NFCeRevisao, NFeEnviada,
                           NFeFaturada, NFeRejeitada, NFCeRejeitada, NFCeCancelada})
    if (status == s) return true;
  return false;
}

// The states of those that the fiscal road wrote; the sale screen leaves them as they are.
inline bool StatusFiscal(const QString &status) {
  return VendaEncerrada(status) && status.startsWith(QLatin1String("NF"));
}

// A sale cancelled, on the till or by its NFC-e's cancellation: it cannot be received again.
inline bool VendaCancelada(const QString &status) {
  return status == StatusVenda::Cancelada || status == StatusVenda::NFCeCancelada;
}

// A sale whose fiscal document stands (authorised, or issued in contingency): its payments are what the
// document records, so it is not received again.
inline bool DocumentoFiscalEmitido(const QString &status) {
  using namespace StatusVenda;
  return status == NFCeEnviada || status == NFCeOffline || status == NFeEnviada;
}

// A sale that lost the right to item changes: paid or pushed (Transmitido set), or cancelled.
inline bool VendaTravada(const QString &status, const QString &transmitido) {
  return !transmitido.isEmpty() || status == StatusVenda::Cancelada;
}
