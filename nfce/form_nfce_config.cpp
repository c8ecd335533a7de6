// TFormNFCE: the NFC-e settings file beside the program and the component set-up it drives.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>
#include <stdexcept>

#include "danfe/danfce_fortes.h"
#include "danfe/danfe_escpos.h"
#include "danfe/danfe_rl.h"
#include "danfe/dfe_report.h"
#include "devices/port_names.h"
#include "form_nfce.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "platform/code_page.h"
#include "platform/database_files.h"
#include "platform/gui/dialog_service.h"
#include "platform/gui/file_picker.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"

namespace {
// Text crosses between Qt and std::string as UTF-8 in both directions and is not trimmed here;
// callers that need it trimmed do so themselves.
std::string S(const QLineEdit *e) { return e->text().toStdString(); }
QString Q(const std::string &s) { return QString::fromStdString(s); }

// A value read as written, or unprotected when it carries the protected form.
std::string LerProtegido(const IniFile &ini, const char *secao, const char *chave) {
  // Accepting a plain value lets a secret typed into the file by hand work; the next
  // GravarConfiguracao writes it back through ProtectSecret.
  const std::string v = ini.ReadString(secao, chave, "");
  return IsProtectedSecret(v) ? UnprotectSecret(v) : v;
}

// Integer boxes: a text that is no integer ends the reading.
int Inteiro(const QString &texto, const char *campo) {
  // toInt clears ok for an empty text, for trailing letters and for a number outside the range of
  // int: " 5 " gives 5, while "", "5s" and "3000000000" throw. The field name in the message tells
  // the operator which box to correct.
  bool ok = false;
  const int v = texto.trimmed().toInt(&ok);
  if (!ok) throw std::runtime_error("'" + texto.toStdString() + "' não é um valor inteiro válido (" + campo + ")");
  return v;
}

// Seconds below 1000, else milliseconds.
uint32_t Milissegundos(int v) { return v < 1000 ? static_cast<uint32_t>(v) * 1000 : static_cast<uint32_t>(v); }

// Hex digits let a text of several lines fit in one INI value, since line breaks become digits
// too. The bytes are those of the ANSI code page, not UTF-8: "Oi" followed by CR LF is stored as
// 4F690D0A. DeHex must undo the same two steps in reverse order.
QString Hex(const QString &texto) {
  const std::string bytes = Utf8ToAnsi(texto.toStdString());
  return QString::fromLatin1(QByteArray(bytes.data(), static_cast<int>(bytes.size())).toHex().toUpper());
}
// The string_view points into b, which lives until the return value has been built. An empty value
// decodes to an empty text.
QString DeHex(const std::string &hex) {
  const QByteArray b = QByteArray::fromHex(QByteArray::fromStdString(hex));
  return Q(AnsiToUtf8(std::string_view(b.constData(), static_cast<size_t>(b.size()))));
}

// A number outside the list falls back to the first entry: 7 in a box of three entries selects 0.
// Without this the box could be left with no selection, and LerConfiguracao would cast its -1
// straight to an enum.
void SetIndex(QComboBox *c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0); }

// The settings' files opened when used (the certificate at each signature, the authorities at each request, the
// logo and the port at each print): none may be one of the database's, so none is stored.
void RecusarArquivosDoBanco(const TFormNFCE &t) {
  // Each box is paired with the wording that RefuseDatabaseFile receives as the use of the file. A
  // new setting that names a file opened later belongs in this list as well.
  const std::pair<const QLineEdit *, const char *> arquivos[] = {
      {t.edtCaminho, "certificado PFX"},
      {t.edtCABundle, "lista de autoridades certificadoras"},
      {t.edtLogoMarca, "logotipo"},
  };
  // A relative name is checked twice, because it may be resolved from the current folder or from
  // the program's: "logo.bmp" is tested as it stands and again as ProgramDir() / "logo.bmp". An
  // empty name is an unset option and must be skipped first, since it also counts as relative and
  // would otherwise be tested as the program folder itself.
  auto recusar = [](const std::filesystem::path &nome, const char *uso) {
    if (nome.empty()) return;
    RefuseDatabaseFile(nome, uso);
    if (nome.is_relative()) RefuseDatabaseFile(ProgramDir() / nome, uso);
  };
  for (const auto &[campo, uso] : arquivos) recusar(campo->text().trimmed().toStdString(), uso);
  // The DANFCe's port is opened at each print: the file it reaches, as the printer's port reads it.
  recusar(PortFilePath(t.EdtPorta->text().trimmed().toStdString()), "porta");
}
}  // namespace

// Copies the boxes into NFCE.ini and leaves the component alone; LerConfiguracao is what carries
// the values on to it. Section and key names have to match the ones read there, or a setting is
// saved and then comes back as its default.
void TFormNFCE::GravarConfiguracao() {
  IniFile ini(ChangeProgramExt("NFCE.ini"), false);
  auto str = [&](const char *s, const char *k, const QString &v) { ini.WriteString(s, k, v.toStdString()); };
  // An empty box is stored as an empty value and not as a protected empty text. Each key written
  // through prot must be read through LerProtegido, otherwise the box would show the protected
  // form and the next save would protect it a second time.
  auto prot = [&](const char *s, const char *k, const QString &v) {
    ini.WriteString(s, k, v.isEmpty() ? std::string() : ProtectSecret(v.toStdString()));
  };
  auto b = [&](const char *s, const char *k, const QCheckBox *c) { ini.WriteBool(s, k, c->isChecked()); };
  // Library, type and emission boxes are stored by position, and LerConfiguracao casts those
  // positions to the component's enums. The entries must therefore keep the order of the enum, and
  // inserting one in the middle changes the meaning of files already saved.
  ini.WriteInteger("Certificado", "SSLLib", cbSSLLib->currentIndex());
  ini.WriteInteger("Certificado", "CryptLib", cbCryptLib->currentIndex());
  ini.WriteInteger("Certificado", "HttpLib", cbHttpLib->currentIndex());
  ini.WriteInteger("Certificado", "XmlSignLib", cbXmlSignLib->currentIndex());
  ini.WriteInteger("Certificado", "SSLType", cbSSLType->currentIndex());
  str("Certificado", "Caminho", edtCaminho->text());
  prot("Certificado", "Senha", edtSenha->text());
  str("Certificado", "NumSerie", edtNumSerie->text());
  b("Geral", "AtualizarXML", cbxAtualizarXML);
  b("Geral", "ExibirErroSchema", cbxExibirErroSchema);
  str("Geral", "FormatoAlerta", edtFormatoAlerta->text());
  ini.WriteInteger("Geral", "FormaEmissao", cbFormaEmissao->currentIndex());
  ini.WriteInteger("Geral", "ModeloDF", cbModeloDF->currentIndex());
  ini.WriteInteger("Geral", "VersaoDF", cbVersaoDF->currentIndex());
  str("Geral", "IdToken", edtIdToken->text());
  prot("Geral", "Token", edtToken->text());
  str("Geral", "IdCSRT", EdtIDCSRT->text());
  prot("Geral", "CSRT", EdtCSRT->text());
  b("Geral", "RetirarAcentos", cbxRetirarAcentos);
  b("Geral", "Salvar", ckSalvar);
  // A folder under the program's is kept relative to it: a copied program folder then writes into its own.
  ini.WriteString("Geral", "PathSalvar", RelativeToProgramDir(S(edtPathLogs)));
  b("Geral", "Offline", ChOff);
  str("Geral", "PathSchemas", edtPathSchemas->text());
  str("Geral", "LarguraCupom", EditLargura->text());
  // Stored by its text, as are Sincrono and FormatoImpresso, so reordering the list does no harm,
  // but renaming an entry stops older files from matching it.
  str("WebService", "UF", cbUF->currentText());
  ini.WriteInteger("WebService", "Ambiente", rgTipoAmb->currentIndex());
  b("WebService", "Visualizar", cbxVisualizar);
  b("WebService", "SalvarSOAP", cbxSalvarSOAP);
  b("WebService", "AjustarAut", cbxAjustarAut);
  str("WebService", "Aguardar", edtAguardar->text());
  str("WebService", "Tentativas", edtTentativas->text());
  str("WebService", "Intervalo", edtIntervalo->text());
  str("WebService", "Sincrono", CBSincrono->currentText());
  str("WebService", "FormatoImpresso", ComboFormato->currentText());
  str("WebService", "PortaImpresso", EdtPorta->text());
  str("WebService", "CABundle", edtCABundle->text());
  str("Proxy", "Host", edtProxyHost->text());
  str("Proxy", "Porta", edtProxyPorta->text());
  str("Proxy", "User", edtProxyUser->text());
  prot("Proxy", "Pass", edtProxySenha->text());
  b("Arquivos", "Salvar", cbxSalvarArqs);
  b("Arquivos", "PastaMensal", cbxPastaMensal);
  b("Arquivos", "AddLiteral", cbxAdicionaLiteral);
  b("Arquivos", "EmissaoPathNFe", cbxEmissaoPathNFe);
  b("Arquivos", "SalvarCCeCanPathEvento", cbxSalvaCCeCancelamentoPathEvento);
  b("Arquivos", "SepararPorCNPJ", cbxSepararPorCNPJ);
  b("Arquivos", "SepararPorModelo", cbxSepararPorModelo);
  str("Arquivos", "PathNFe", edtPathNFe->text());
  str("Arquivos", "PathCan", edtPathCan->text());
  str("Arquivos", "PathInu", edtPathInu->text());
  str("Arquivos", "PathDPEC", edtPathDPEC->text());
  str("Arquivos", "PathCCe", edtPathCCe->text());
  str("Arquivos", "PathEvento", edtPathEvento->text());
  // The same table stands in LerConfiguracao; a key added to only one of them is either saved and
  // not restored, or read and not saved.
  const std::pair<const char *, QLineEdit *> emitente[] = {
      {"CNPJ", edtEmitCNPJ},         {"IE", edtEmitIE},           {"RazaoSocial", edtEmitRazao},
      {"Fantasia", edtEmitFantasia}, {"Fone", edtEmitFone},       {"CEP", edtEmitCEP},
      {"Logradouro", edtEmitLogradouro}, {"Numero", edtEmitNumero}, {"Complemento", edtEmitComp},
      {"Bairro", edtEmitBairro},     {"CodCidade", edtEmitCodCidade}, {"Cidade", edtEmitCidade},
      {"UF", edtEmitUF}};
  for (const auto &[k, e] : emitente) str("Emitente", k, e->text());
  str("RespTec", "CNPJ", edtRespTecCNPJ->text());
  str("RespTec", "Contato", edtRespTecContato->text());
  str("RespTec", "Email", edtRespTecEmail->text());
  str("RespTec", "Fone", edtRespTecFone->text());
  str("Email", "Host", edtSmtpHost->text());
  str("Email", "Port", edtSmtpPort->text());
  str("Email", "User", edtSmtpUser->text());
  prot("Email", "Pass", edtSmtpPass->text());
  str("Email", "Assunto", edtEmailAssunto->text());
  b("Email", "SSL", cbEmailSSL);
  QString msg = mmEmailMsg->toPlainText();
  // Every line, the last included, is stored ending in CR LF: "a\nb" becomes "a\r\nb\r\n".
  // LerConfiguracao relies on that final break and removes exactly one. An empty message stays
  // empty.
  if (!msg.isEmpty()) msg = msg.split('\n').join("\r\n") + "\r\n";
  str("Email", "Mensagem", Hex(msg));
  ini.WriteInteger("DANFE", "Tipo", rgTipoDanfe->currentIndex());
  str("DANFE", "LogoMarca", edtLogoMarca->text());
  ini.UpdateFile();
}

// Works group by group: file to boxes, then boxes to component. The component is set from the
// boxes and not from the raw file values, so it receives what the operator sees, with defaults and
// SetIndex fallbacks already applied; a setter moved above the line that fills its box would pass
// the previous value. Inteiro can throw on the way, and then the settings further down are not
// applied.
void TFormNFCE::LerConfiguracao() {
  const IniFile ini(ChangeProgramExt("NFCE.ini"));
  TConfiguracoesNFe &c = nfe_->Configuracoes();
  auto rd = [&](const char *s, const char *k, const char *def = "") { return Q(ini.ReadString(s, k, def)); };
  auto bl = [&](const char *s, const char *k, bool def, QCheckBox *box) { box->setChecked(ini.ReadBool(s, k, def)); };

  edtNumSerie->setText(rd("Certificado", "NumSerie"));
  edtSenha->setText(Q(LerProtegido(ini, "Certificado", "Senha")));
  // No system store here: the certificate file and its password are what the signer loads.
  edtCaminho->setText(rd("Certificado", "Caminho"));
  c.Certificados().SetArquivoPFX(S(edtCaminho));
  c.Certificados().SetSenha(S(edtSenha));
  c.Certificados().SetNumeroSerie(S(edtNumSerie));
  // Read back from the component, so the box shows the serial number it holds once file, password
  // and number have been set, which need not be the text in the file.
  edtNumSerie->setText(Q(c.Certificados().NumeroSerie()));
  Label1->setText("Informe o número de série do certificado\nDisponível no Internet Explorer no menu\n"
                  "Ferramentas - Opções da Internet - Conteúdo \nCertificados - Exibir - Detalhes - \n"
                  "Número do certificado");

  SetIndex(cbSSLLib, ini.ReadInteger("Certificado", "SSLLib", 0));
  SetIndex(cbCryptLib, ini.ReadInteger("Certificado", "CryptLib", 0));
  SetIndex(cbHttpLib, ini.ReadInteger("Certificado", "HttpLib", 0));
  SetIndex(cbXmlSignLib, ini.ReadInteger("Certificado", "XmlSignLib", 0));
  SetIndex(cbSSLType, ini.ReadInteger("Certificado", "SSLType", 0));
  bl("Geral", "AtualizarXML", true, cbxAtualizarXML);
  bl("Geral", "ExibirErroSchema", true, cbxExibirErroSchema);
  edtFormatoAlerta->setText(rd("Geral", "FormatoAlerta", "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));
  SetIndex(cbFormaEmissao, ini.ReadInteger("Geral", "FormaEmissao", 0));
  SetIndex(cbModeloDF, ini.ReadInteger("Geral", "ModeloDF", 0));
  SetIndex(cbVersaoDF, ini.ReadInteger("Geral", "VersaoDF", 0));
  edtIdToken->setText(rd("Geral", "IdToken"));
  edtToken->setText(Q(LerProtegido(ini, "Geral", "Token")));
  // The default is "0" and not an empty text because Inteiro, which converts this box further
  // down, throws on an empty one.
  EdtIDCSRT->setText(rd("Geral", "IdCSRT", "0"));
  EdtCSRT->setText(Q(LerProtegido(ini, "Geral", "CSRT")));
  bl("Geral", "RetirarAcentos", true, cbxRetirarAcentos);
  bl("Geral", "Salvar", true, ckSalvar);
  // The counterpart of RelativeToProgramDir in GravarConfiguracao: the stored "Logs" appears in
  // the box as the full path under the program folder, and the next save shortens it again.
  edtPathLogs->setText(Q(InProgramDir(ini.ReadString("Geral", "PathSalvar", "Logs"))));
  // setChecked emits toggled when the state changes, and that runs ChOffClick. Without the flag it
  // would save the whole form at this point, while the boxes below are not yet filled from the
  // file, and so overwrite their stored settings with old or empty contents.
  lendo_ = true;  // the stored state is no operator's click
  ChOff->setChecked(ini.ReadBool("Geral", "Offline", true));
  lendo_ = false;
  // The pointer from c_str() belongs to a temporary string that lasts to the end of this
  // statement; rd has made its QString by then. Splitting the expression would need a named string
  // to hold the path. The PortaImpresso default below works the same way.
  edtPathSchemas->setText(rd("Geral", "PathSchemas", (ReferenceFile("Schemas").string() + "/").c_str()));
  EditLargura->setText(rd("Geral", "LarguraCupom", "300"));

  c.Geral().SetSSLLib(static_cast<TSSLLib>(cbSSLLib->currentIndex()));
  c.Geral().SetSSLCryptLib(static_cast<TSSLCryptLib>(cbCryptLib->currentIndex()));
  c.Geral().SetSSLHttpLib(static_cast<TSSLHttpLib>(cbHttpLib->currentIndex()));
  c.Geral().SetSSLXmlSignLib(static_cast<TSSLXmlSignLib>(cbXmlSignLib->currentIndex()));
  c.Geral().SetAtualizarXMLCancelado(cbxAtualizarXML->isChecked());
  c.Geral().SetExibirErroSchema(cbxExibirErroSchema->isChecked());
  c.Geral().SetFormatoAlerta(S(edtFormatoAlerta));
  c.Geral().SetFormaEmissao(static_cast<TpcnTipoEmissao>(cbFormaEmissao->currentIndex()));
  c.Geral().SetModeloDF(static_cast<TpcnModeloDF>(cbModeloDF->currentIndex()));
  c.Geral().SetVersaoDF(static_cast<TpcnVersaoDF>(cbVersaoDF->currentIndex()));
  c.Geral().SetIdCSC(S(edtIdToken));
  c.Geral().SetCSC(S(edtToken));
  // Set to true whatever the state of ckSalvar, which is stored and shown but does not decide this
  // value. The same holds for WebServices().SetSalvar below.
  c.Geral().SetSalvar(true);
  c.RespTec().SetCSRT(S(EdtCSRT));
  c.RespTec().SetIdCSRT(Inteiro(EdtIDCSRT->text(), "IdCSRT"));
  c.WebServices().SetSSLType(static_cast<TSSLType>(cbSSLType->currentIndex()));

  // For a state the box does not list, such as "XX", findText gives -1 and max turns it into the
  // first entry. SetUF takes its value from the box, so it then receives that first entry and not
  // the text in the file.
  const QString uf = rd("WebService", "UF", "SP");
  cbUF->setCurrentIndex(std::max(0, cbUF->findText(uf)));
  if (cbUF->findText(uf) >= 0) cbUF->setCurrentText(uf);
  SetIndex(rgTipoAmb, ini.ReadInteger("WebService", "Ambiente", 0));
  bl("WebService", "Visualizar", false, cbxVisualizar);
  bl("WebService", "SalvarSOAP", false, cbxSalvarSOAP);
  bl("WebService", "AjustarAut", false, cbxAjustarAut);
  edtAguardar->setText(rd("WebService", "Aguardar", "0"));
  edtTentativas->setText(rd("WebService", "Tentativas", "5"));
  edtIntervalo->setText(rd("WebService", "Intervalo", "0"));
  CBSincrono->setCurrentText(rd("WebService", "Sincrono", "1"));
  ComboFormato->setCurrentText(rd("WebService", "FormatoImpresso", "Cupom"));
  EdtPorta->setText(rd("WebService", "PortaImpresso", (ProgramDir() / "Impresso.txt").string().c_str()));
  edtCABundle->setText(rd("WebService", "CABundle"));
  edtProxyHost->setText(rd("Proxy", "Host"));
  edtProxyPorta->setText(rd("Proxy", "Porta"));
  edtProxyUser->setText(rd("Proxy", "User"));
  edtProxySenha->setText(Q(LerProtegido(ini, "Proxy", "Pass")));

  c.WebServices().SetUF(cbUF->currentText().toStdString());
  // Only position 1 selects taHomologacao. A missing or out-of-range Ambiente becomes 0 in
  // SetIndex, so it means taProducao: documents then go to the production service.
  c.WebServices().SetAmbiente(rgTipoAmb->currentIndex() == 1 ? TpcnTipoAmbiente::taHomologacao
                                                             : TpcnTipoAmbiente::taProducao);
  c.WebServices().SetVisualizar(cbxVisualizar->isChecked());
  c.WebServices().SetSalvar(true);
  c.WebServices().SetAjustaAguardaConsultaRet(cbxAjustarAut->isChecked());
  // An empty box leaves the component's wait unchanged and shows it; a filled one replaces it.
  // Through Milissegundos "5" becomes 5000 and "999" becomes 999000, while "1000" and "1500" pass
  // unchanged, so a wait under one second cannot be entered other than 0.
  if (edtAguardar->text().isEmpty())
    edtAguardar->setText(QString::number(c.WebServices().AguardarConsultaRet()));
  else
    c.WebServices().SetAguardarConsultaRet(Milissegundos(Inteiro(edtAguardar->text(), "Aguardar")));
  // A plain count, so it is not passed through Milissegundos as the waits before and after it are.
  if (edtTentativas->text().isEmpty())
    edtTentativas->setText(QString::number(c.WebServices().Tentativas()));
  else
    c.WebServices().SetTentativas(Inteiro(edtTentativas->text(), "Tentativas"));
  if (edtIntervalo->text().isEmpty())
    edtIntervalo->setText(QString::number(c.WebServices().IntervaloTentativas()));
  else
    c.WebServices().SetIntervaloTentativas(Milissegundos(Inteiro(edtIntervalo->text(), "Intervalo")));
  c.WebServices().SetCABundle(S(edtCABundle));
  c.WebServices().SetProxyHost(S(edtProxyHost));
  c.WebServices().SetProxyPort(S(edtProxyPorta));
  c.WebServices().SetProxyUser(S(edtProxyUser));
  c.WebServices().SetProxyPass(S(edtProxySenha));

  bl("Arquivos", "Salvar", false, cbxSalvarArqs);
  bl("Arquivos", "PastaMensal", false, cbxPastaMensal);
  bl("Arquivos", "AddLiteral", false, cbxAdicionaLiteral);
  bl("Arquivos", "EmissaoPathNFe", false, cbxEmissaoPathNFe);
  bl("Arquivos", "SalvarCCeCanPathEvento", false, cbxSalvaCCeCancelamentoPathEvento);
  bl("Arquivos", "SepararPorCNPJ", false, cbxSepararPorCNPJ);
  bl("Arquivos", "SepararPorModelo", false, cbxSepararPorModelo);
  edtPathNFe->setText(rd("Arquivos", "PathNFe"));
  edtPathCan->setText(rd("Arquivos", "PathCan"));
  edtPathInu->setText(rd("Arquivos", "PathInu"));
  edtPathDPEC->setText(rd("Arquivos", "PathDPEC"));
  edtPathCCe->setText(rd("Arquivos", "PathCCe"));
  edtPathEvento->setText(rd("Arquivos", "PathEvento"));
  TArquivosConfNFe &a = c.Arquivos();
  a.SetSalvar(cbxSalvarArqs->isChecked());
  a.SetSepararPorMes(cbxPastaMensal->isChecked());
  a.SetAdicionarLiteral(cbxAdicionaLiteral->isChecked());
  a.SetEmissaoPathNFe(cbxEmissaoPathNFe->isChecked());
  a.SetSepararPorCNPJ(cbxSepararPorCNPJ->isChecked());
  a.SetSepararPorModelo(cbxSepararPorModelo->isChecked());
  // Receives the full path from the box, not the relative form kept in the file, so the folder
  // does not depend on the current directory.
  a.SetPathSalvar(S(edtPathLogs));
  a.SetPathSchemas(S(edtPathSchemas));
  a.SetPathNFe(S(edtPathNFe));
  a.SetPathInu(S(edtPathInu));
  a.SetPathEvento(S(edtPathEvento));

  const std::pair<const char *, QLineEdit *> emitente[] = {
      {"CNPJ", edtEmitCNPJ},         {"IE", edtEmitIE},           {"RazaoSocial", edtEmitRazao},
      {"Fantasia", edtEmitFantasia}, {"Fone", edtEmitFone},       {"CEP", edtEmitCEP},
      {"Logradouro", edtEmitLogradouro}, {"Numero", edtEmitNumero}, {"Complemento", edtEmitComp},
      {"Bairro", edtEmitBairro},     {"CodCidade", edtEmitCodCidade}, {"Cidade", edtEmitCidade},
      {"UF", edtEmitUF}};
  // There is no default here, so a missing key empties its box and nothing from an earlier reading
  // stays on the form.
  for (const auto &[k, e] : emitente) e->setText(rd("Emitente", k));
  edtRespTecCNPJ->setText(rd("RespTec", "CNPJ"));
  edtRespTecContato->setText(rd("RespTec", "Contato"));
  edtRespTecEmail->setText(rd("RespTec", "Email"));
  edtRespTecFone->setText(rd("RespTec", "Fone"));
  edtSmtpHost->setText(rd("Email", "Host"));
  edtSmtpPort->setText(rd("Email", "Port"));
  edtSmtpUser->setText(rd("Email", "User"));
  edtSmtpPass->setText(Q(LerProtegido(ini, "Email", "Pass")));
  edtEmailAssunto->setText(rd("Email", "Assunto"));
  bl("Email", "SSL", false, cbEmailSSL);
  // Undoes the storing step by step: 4F690D0A becomes "Oi\r\n", then "Oi\n", then "Oi". Only one
  // final break is removed, so blank lines that the operator left at the end of the message
  // survive a save and a reading.
  QString msg = DeHex(ini.ReadString("Email", "Mensagem", ""));
  msg.replace("\r\n", "\n");
  if (msg.endsWith('\n')) msg.chop(1);
  mmEmailMsg->setPlainText(msg);
  SetIndex(rgTipoDanfe, ini.ReadInteger("DANFE", "Tipo", 0));
  edtLogoMarca->setText(rd("DANFE", "LogoMarca"));
  // Every document printer takes the logo: which one prints is chosen by the print format only at print time.
  for (TVUDiDFeReport *impressora : std::initializer_list<TVUDiDFeReport *>{fortes_.get(), escpos_.get(), a4_.get()})
    impressora->Logo = S(edtLogoMarca);
  AtualizaSSLLibsCombo();
}

// The order matters. The check comes first, so a refused path leaves both the file and the
// component as they were; the reading comes last, because it is what hands the saved values to the
// component.
void TFormNFCE::btnSalvarConfigClick() {
  RecusarArquivosDoBanco(*this);
  GravarConfiguracao();
  LerConfiguracao();
}

// Switching the box saves the whole form and not just the offline state, so edits still pending in
// other boxes are stored and applied with it. While LerConfiguracao sets the box itself, lendo_
// makes this return at once.
void TFormNFCE::ChOffClick() {
  if (lendo_) return;
  cbFormaEmissao->setItemText(cbFormaEmissao->currentIndex(), cbFormaEmissao->currentText());
  // Toggled from a signal, with no handler above to show a refusal.
  try {
    btnSalvarConfigClick();
  } catch (const EDatabaseFileRefused &e) {
    ShowError(Q(e.Message()));
  }
}

// Does no saving of its own: changing ChOff triggers it, by the same path as an operator's click,
// including the message shown on a refusal. Asking for the state already set returns early, so the
// settings are not written again.
void TFormNFCE::SetContingencia(bool ligada) {
  if (ChOff->isChecked() == ligada) return;
  ChOff->setChecked(ligada);  // toggled → ChOffClick
}

// Takes the values from the component and not from the file, so the boxes show what it holds after
// all the setters have run. LerConfiguracao therefore calls this last.
void TFormNFCE::AtualizaSSLLibsCombo() {
  TConfiguracoesNFe &c = nfe_->Configuracoes();
  // While the blockers live, moving the four library boxes sends no change signals, so no handler
  // reacts to a mere refresh. They release the signals at the end of the method.
  const QSignalBlocker b1(cbSSLLib), b2(cbCryptLib), b3(cbHttpLib), b4(cbXmlSignLib);
  cbSSLLib->setCurrentIndex(static_cast<int>(c.Geral().SSLLib()));
  cbCryptLib->setCurrentIndex(static_cast<int>(c.Geral().SSLCryptLib()));
  cbHttpLib->setCurrentIndex(static_cast<int>(c.Geral().SSLHttpLib()));
  cbXmlSignLib->setCurrentIndex(static_cast<int>(c.Geral().SSLXmlSignLib()));
  cbSSLType->setCurrentIndex(static_cast<int>(c.WebServices().SSLType()));
  const auto http = c.Geral().SSLHttpLib();
  // The connection type can be chosen only with the WinHttp or OpenSSL transport; with another one
  // the box still shows the value but is locked.
  cbSSLType->setEnabled(http == TSSLHttpLib::httpWinHttp || http == TSSLHttpLib::httpOpenSSL);
}

void TFormNFCE::sbtnLogoMarcaClick() {
  const QString pasta = Q(ProgramDir().string());
  const QString filtro = "Arquivos BMP (*.bmp);;Todos os Arquivos (*.*)";
  // When EscolherArquivo is set it answers in place of the dialog. It takes title, filter, folder,
  // whereas FilePicker takes folder before filter; all of them are strings, so a swap would
  // compile unnoticed.
  const QString escolhido = EscolherArquivo ? EscolherArquivo("Selecione o Logo", filtro, pasta)
                                            : FilePicker::OpenFileName(this, "Selecione o Logo", pasta, filtro, "logotipo");
  // An empty answer means that nothing was chosen, and the present logo stays. A chosen path
  // changes only the box: the file, the database check and the printers' Logo follow when
  // btnSalvarConfigClick runs.
  if (escolhido.isEmpty()) return;
  ultimoArquivo_ = escolhido;
  edtLogoMarca->setText(escolhido);
}

void TFormNFCE::sbtnPathSalvarClick() {
  // Starts in the folder already set, or in the program's when the box is empty. As with the logo,
  // the choice takes effect at the next save, and an empty answer changes nothing.
  const QString inicio = edtPathLogs->text().isEmpty() ? Q(ProgramDir().string()) : edtPathLogs->text();
  // The folder dialog lets the operator create a new folder there.
  const QString pasta = EscolherPasta ? EscolherPasta(inicio) : FilePicker::ExistingDirectory(this, QString(), inicio);
  if (!pasta.isEmpty()) edtPathLogs->setText(pasta);
}
