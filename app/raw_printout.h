// The raw printout channel of the sale screen: CR LF lines in the ANSI code page to a printer port, with
// the printer's control codes as plain bytes, and the number forms and paper cut those printouts share.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <string_view>

class Currency;
class TVUDiDevice;

// The control codes of the raw printouts.
namespace CodigosRaw {
inline const std::string LigaExpandido("\x1b\x57\x01", 3);
inline const std::string DesligaExpandido("\x1b\x57\x00", 3);
inline const std::string LigaNegrito("\x1b\x45", 2);
inline const std::string DesligaNegrito("\x1b\x46", 2);
inline const std::string LigaGrande("\x1b\x0e\x12", 3);
inline const std::string DesligaGrande("\x1b\x14", 2);
inline const std::string Corte("\x1b\x6d", 2);
inline const std::string Corte2("\x1b\x77", 2);
inline const std::string FimDeLinha("\r\n", 2);
}  // namespace CodigosRaw

// Text of the data into the bytes of a raw printout: the ANSI code page, every byte below 32 a blank,
// so that no name or note can carry a printer command.
std::string TextoRaw(const QString &texto);

// One printout on one port: opened, written line by line (each line reaches the port when it ends, so
// what was written before a failure stays written), closed. A port that cannot be opened or written
// raises; the destructor releases the port.
class TImpressaoRaw {
 public:
  explicit TImpressaoRaw(const QString &porta);
  ~TImpressaoRaw();
  TImpressaoRaw(const TImpressaoRaw &) = delete;
  TImpressaoRaw &operator=(const TImpressaoRaw &) = delete;

  void Abrir();
  // Text (made safe by TextoRaw) without a line end.
  void Texto(const QString &texto);
  // Control codes as they stand.
  void Bytes(std::string_view bytes);
  // Bytes sent at once as they are, with no line ending of their own (a drawer command).
  void Enviar(std::string_view bytes);
  // Ends the line (CR LF) and sends it.
  void FimLinha();
  // Text and the line end.
  void Linha(const QString &texto = {});
  void Brancas(int quantas);
  // The cut line (1B 6D) and the cutter library's call.
  void Cortar();
  void Fechar();

 private:
  QString porta_;
  std::unique_ptr<TVUDiDevice> device_;
  std::string linha_;
};

// "plain number": the general form, decimal comma, no thousands separator (1, 0,5).
QString NumeroSimples(double valor);
// "money": two decimals with thousands separators (1.234,50).
QString Dinheiro(const Currency &valor);
// Today's date and the time: "dd/mm/yyyy - hh:mm:ss".
QString DataHoraRaw();
// The amounts of an item line ("2 5,00 10,00") followed by the spaces that bring the description to its
// column, and the add-on marker when the item is one.
QString InicioLinhaItem(double quant, const Currency &unit, const Currency &total, bool adicional,
                        const QString &marcador);

// The paper cut of the maker's library, looked up at the first cut; without it nothing is called.
void AcionarGuilhotina();
