// The fiscal screen: its settings file, SEFAZ status, consult and protocol, numbering, e-mail, TXT, the opener.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <optional>

#include "caixas_fixture.h"
#include "danfe/danfce_fortes.h"
#include "danfe/danfe_rl.h"
#include "data/dm1.h"
#include "nfce_fixture.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/certificate_store.h"
#include "nfce/frm_importa_nfce_lista.h"
#include "support/file_locks.h"
#include "support/loopback_printer.h"
#include "support/picker_typing.h"
#include "support/test_certificates.h"
#include "support/smtp_server.h"

namespace {
// Reads the bytes untranslated. A missing file gives an empty string, so a check that some text is
// absent means something only beside one that finds text in the same file.
std::string Ler(const std::filesystem::path &caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

// Most tests here write or save settings and then call Lista().NovaFormNFCE(), which builds a new
// screen from NFCE.ini as it stands at that moment. A screen already open does not pick up a file
// written behind it, so the order is settings first, screen second.
class FormNFCETest : public NFCeTest {
 protected:
  // An authorised sale; its document file.
  QString Autorizada() {
    NovaVenda("10,00");
    Pagar("DINHEIRO", "10,00");
    Emitir();
    // An EXPECT, since the ASSERT macros return without a value and can't be used in a function
    // that returns one. The path is returned even when the emission failed, and the caller's own
    // checks then fail as well.
    EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA");
    return DaVenda("LocalXML2");
  }
};

TEST_F(FormNFCETest, SemArquivoDeConfiguracao) {
  // Removed before Tela(), because the screen reads the file while it is being built.
  std::filesystem::remove(ChangeProgramExt("NFCE.ini"));
  TFormNFCE &t = Tela();
  EXPECT_TRUE(t.ChOff->isChecked());
  EXPECT_EQ(t.ComboFormato->currentText(), "Cupom");
  EXPECT_EQ(t.EditLargura->text(), "300");
  EXPECT_EQ(t.EdtPorta->text().toStdString(), (ProgramDir() / "Impresso.txt").string());
  EXPECT_EQ(t.cbUF->currentText(), "SP");
  EXPECT_EQ(t.rgTipoAmb->currentIndex(), 0);
  EXPECT_EQ(t.edtTentativas->text(), "5");
  EXPECT_EQ(t.cbModeloDF->currentIndex(), 0);
  EXPECT_EQ(t.cbVersaoDF->currentIndex(), 0);
  EXPECT_EQ(t.cbSSLLib->currentIndex(), 0);
  EXPECT_EQ(t.CBSincrono->currentText(), "1");
  EXPECT_EQ(t.VUDiNFe1().Configuracoes().WebServices().Tentativas(), 5);
  // rfind with position 0 tests for a prefix. The component's path may thus carry a trailing slash
  // after "Logs".
  EXPECT_EQ(t.VUDiNFe1().Configuracoes().Arquivos().PathSalvar().rfind((ProgramDir() / "Logs").string(), 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(ChangeProgramExt("NFCE.ini")));  // reading writes nothing
}

// The documents' folder: one under the program's folder is saved relative to it and read against the folder
// the program runs in, so a copy of the folder writes into its own; one elsewhere is kept as it stands.
TEST_F(FormNFCETest, PastaDosDocumentosRelativaAPastaDoPrograma) {
  // Kept in a variable because the program's folder changes to the copy later in each round, and
  // the expected values must go on naming the original.
  const std::filesystem::path programa = ProgramDir();
  testsupport::TempDir fora, copia;
  const std::string longe = (fora / "Docs").string();
  struct Caso {
    const char *caso;
    std::optional<std::string> noArquivo;  // PathSalvar as the file holds it; none: no key (the first start)
    std::string digitado;  // typed into the box before "Salvar Configurações"; empty: the box as read
    std::string lido;      // the box and the component after reading
    std::string gravado;   // PathSalvar as saved
    std::string naCopia;   // the component in a copy of the program's folder
  } casos[] = {
      {"the first start's default", std::nullopt, "", (programa / "Logs").string(), "Logs",
       (copia / "Logs").string()},
      {"a relative value", "Docs/NFCe", "", (programa / "Docs/NFCe").string(), "Docs/NFCe",
       (copia / "Docs/NFCe").string()},
      {"an absolute folder under the program's, from an older file", (programa / "Logs").string(), "",
       (programa / "Logs").string(), "Logs", (copia / "Logs").string()},
      {"a folder under the program's typed", std::nullopt, (programa / "Logs/Caixa 2").string(),
       (programa / "Logs").string(), "Logs/Caixa 2", (copia / "Logs/Caixa 2").string()},
      {"the program's folder itself", std::nullopt, programa.string(), (programa / "Logs").string(), ".",
       copia.Path().string()},
      {"a folder elsewhere", longe, "", longe, longe, longe},
      {"a folder elsewhere typed", std::nullopt, longe, (programa / "Logs").string(), longe, longe},
  };
  // The box shows the folder without a final slash while the component keeps one, so "/x/Logs" in
  // the box has to match "/x/Logs/" in the component.
  auto comBarra = [](std::string pasta) { return pasta.ends_with('/') ? pasta : pasta + "/"; };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.caso);
    {
      IniFile ini(ChangeProgramExt("NFCE.ini"));
      // The file carries over from the previous round, which saved a PathSalvar of its own. A case
      // without a value must therefore delete the key to look like a first start.
      if (c.noArquivo)
        ini.WriteString("Geral", "PathSalvar", *c.noArquivo);
      else
        ini.DeleteKey("Geral", "PathSalvar");
    }
    TFormNFCE &t = Lista().NovaFormNFCE();
    // Both are compared with lido before anything is typed: a relative "Docs/NFCe" must already
    // appear as the full path under the program's folder.
    EXPECT_EQ(t.edtPathLogs->text().toStdString(), c.lido);
    EXPECT_EQ(t.VUDiNFe1().Configuracoes().Arquivos().PathSalvar(), comBarra(c.lido));
    if (!c.digitado.empty()) {
      // The box starts out filled with the folder just read, and keyClicks adds at the cursor, so
      // it is cleared before typing.
      t.edtPathLogs->clear();
      QTest::keyClicks(t.edtPathLogs, QString::fromStdString(c.digitado));
    }
    QTest::mouseClick(t.btnSalvarConfig, Qt::LeftButton);
    // The file holds the short form: "Logs" for a folder under the program's, "." for the
    // program's folder itself, and the full path for one elsewhere.
    EXPECT_EQ(IniFile(ChangeProgramExt("NFCE.ini")).ReadString("Geral", "PathSalvar"), c.gravado);

    // The folder copied, as a second till is made: its documents go into the copy.
    std::filesystem::copy_file(ChangeProgramExt("NFCE.ini"), copia / ChangeProgramExt("NFCE.ini").filename(),
                               std::filesystem::copy_options::overwrite_existing);
    // From here to the end of the round the program runs in the copy, so the new screen reads the
    // copied NFCE.ini and resolves the same relative value against the other folder. The next
    // round needs the original folder again, so this object must not outlive the loop body.
    const TNaPasta naPastaCopiada(copia.Path());
    TFormNFCE &naCopia = Lista().NovaFormNFCE();
    EXPECT_EQ(naCopia.VUDiNFe1().Configuracoes().Arquivos().PathSalvar(), comBarra(c.naCopia));
    // A real write, since a correct path in the settings would not prove that documents land in
    // that folder.
    EXPECT_TRUE(naCopia.VUDiNFe1().Gravar("teste-nfe.xml", "<a/>"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(c.naCopia) / "teste-nfe.xml"));
    // Several cases end in the same folder, such as the two with a folder elsewhere. A file left
    // behind would let the later case pass without having written anything.
    std::filesystem::remove(std::filesystem::path(c.naCopia) / "teste-nfe.xml");
  }
}

// One number serves both units, and 1000 is the border: below it the value is taken as seconds and
// multiplied, so 999 becomes 999000 ms; from 1000 up it is already milliseconds and stays as it
// is.
TEST_F(FormNFCETest, AguardarEIntervaloEmSegundosOuMilissegundos) {
  struct Caso {
    const char *texto;
    uint32_t ms;
  } casos[] = {{"5", 5000}, {"999", 999000}, {"1000", 1000}, {"2500", 2500}};
  for (const Caso &c : casos) {
    // The entries go in pairs, a section and then a key with its value, which is why the section
    // name is repeated for the second key.
    EscreverConfiguracao({"[WebService]", QString("Aguardar=") + c.texto, "[WebService]", QString("Intervalo=") + c.texto});
    TFormNFCE &t = Lista().NovaFormNFCE();
    EXPECT_EQ(t.VUDiNFe1().Configuracoes().WebServices().AguardarConsultaRet(), c.ms) << c.texto;
    EXPECT_EQ(t.VUDiNFe1().Configuracoes().WebServices().IntervaloTentativas(), c.ms) << c.texto;
  }
  EscreverConfiguracao({"[WebService]", "Tentativas=cinco"});
  // A value that is no integer ends in a message box and not in an exception, so the answer must
  // be waiting before the screen is built.
  Ok(1);
  Lista().NovaFormNFCE();
  EXPECT_TRUE(Mensagens().contains("Erro na leitura da configuração"));
}

TEST_F(FormNFCETest, GravarELerDeVolta) {
  TFormNFCE &t = Tela();
  // Four secrets are typed here. The certificate's password, "senha123", comes from the settings
  // the fixture wrote and has to survive the same save.
  t.edtToken->setText("TOKEN-SECRETO");
  t.edtSmtpPass->setText("senha-smtp");
  t.edtProxySenha->setText("senha-proxy");
  t.EdtCSRT->setText("CSRT-XYZ");
  t.mmEmailMsg->setPlainText("Olá, cliente\nObrigado pela compra");
  t.EditLargura->setText("280");
  t.ComboFormato->setCurrentText("Direta");
  t.edtAguardar->setText("7");
  t.btnSalvarConfigClick();
  const std::string texto = Ler(ChangeProgramExt("NFCE.ini"));
  // None of the five secrets may appear in clear anywhere in the file. The plain values read from
  // the same file below show that it was in fact written.
  for (const char *segredo : {"TOKEN-SECRETO", "senha-smtp", "senha-proxy", "CSRT-XYZ", "senha123"})
    EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
  const IniFile ini(ChangeProgramExt("NFCE.ini"));
  // "Olá, cliente" CR LF "Obrigado pela compra" CR LF in CP1252, two upper-case digits a byte.
  EXPECT_EQ(ini.ReadString("Email", "Mensagem"),
            "4F6CE12C20636C69656E74650D0A4F6272696761646F2070656C6120636F6D7072610D0A");
  EXPECT_EQ(ini.ReadString("Geral", "LarguraCupom"), "280");
  EXPECT_EQ(ini.ReadString("WebService", "FormatoImpresso"), "Direta");

  // A second screen reads the file just saved, so these values come from disk and not from the
  // boxes filled above.
  TFormNFCE &n = Lista().NovaFormNFCE();
  EXPECT_EQ(n.edtToken->text(), "TOKEN-SECRETO");
  EXPECT_EQ(n.edtSmtpPass->text(), "senha-smtp");
  EXPECT_EQ(n.edtProxySenha->text(), "senha-proxy");
  EXPECT_EQ(n.edtSenha->text(), "senha123");
  // The file holds a line break after the last line too; reading takes it off again, and the memo
  // shows exactly what was typed. Otherwise each save and load would add an empty line.
  EXPECT_EQ(n.mmEmailMsg->toPlainText(), "Olá, cliente\nObrigado pela compra");
  EXPECT_EQ(n.ComboFormato->currentText(), "Direta");
  EXPECT_EQ(n.VUDiNFe1().Configuracoes().Geral().CSC(), "TOKEN-SECRETO");
  // The 7 typed above is below 1000 and so counts as seconds.
  EXPECT_EQ(n.VUDiNFe1().Configuracoes().WebServices().AguardarConsultaRet(), 7000u);
  EXPECT_EQ(n.edtEmitCNPJ->text(), "12345678000195");

  // A value typed by hand in clear into the file is read as it stands.
  EscreverConfiguracao({"[Geral]", "Token=DIGITADO-A-MAO"});
  EXPECT_EQ(Lista().NovaFormNFCE().edtToken->text(), "DIGITADO-A-MAO");
}

TEST_F(FormNFCETest, ContingenciaGravaOArquivoEMantemAFormaDeEmissao) {
  EscreverConfiguracao({"[Geral]", "FormaEmissao=2"});
  TFormNFCE &t = Tela();
  EXPECT_FALSE(t.ChOff->isChecked());
  // The click alone writes the file; "Salvar Configurações" is not needed. Offline is a key of its
  // own, so switching contingency on must leave FormaEmissao at 2 for when it is switched off
  // again.
  t.ChOff->click();
  IniFile ini(ChangeProgramExt("NFCE.ini"));
  // The defaults in these reads are the opposite of what is expected, or a value that can't occur:
  // false where true is due, -1 for the form of emission, true in the last check. A key that was
  // never written fails instead of passing by default.
  EXPECT_TRUE(ini.ReadBool("Geral", "Offline", false));
  EXPECT_EQ(ini.ReadInteger("Geral", "FormaEmissao", -1), 2);
  EXPECT_EQ(t.VUDiNFe1().Configuracoes().Geral().FormaEmissao(), TpcnTipoEmissao::teSCAN);
  t.ChOff->click();
  EXPECT_FALSE(IniFile(ChangeProgramExt("NFCE.ini")).ReadBool("Geral", "Offline", true));
}

TEST_F(FormNFCETest, StatusDoServico) {
  // The scripted answer is what the labelled lines in MemoDados are checked against, so the values
  // must have travelled through the request and the parsing of the reply.
  servidor->Script().StatusCStat = 107;
  servidor->Script().StatusTMed = 3;
  TFormNFCE &t = Tela();
  t.btnStatusServClick();
  const QStringList dados = t.MemoDados->toPlainText().split('\n');
  EXPECT_TRUE(dados.contains("Status Serviço"));
  EXPECT_TRUE(dados.contains("cStat: 107"));
  EXPECT_TRUE(dados.contains("tpAmb: 2"));
  EXPECT_TRUE(dados.contains("tMed: 3"));
  EXPECT_TRUE(t.MemoResp->toPlainText().contains("retConsStatServ"));
  EXPECT_EQ(t.PaginasResposta->currentWidget(), t.WBResposta);
  const std::string temp = Ler(ProgramDir() / "temp.xml");
  // The reply is kept in temp.xml with its declaration at the very start, and the page shows the
  // same text character for character.
  EXPECT_EQ(temp.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  EXPECT_NE(temp.find("<cStat>107</cStat>"), std::string::npos);
  EXPECT_EQ(t.WBResposta->toPlainText().toStdString(), temp);  // shown as text, never as markup

  // The server goes away first and the table of services is written again afterwards. The new
  // screen then has nobody to talk to, and the click lets the failure out as an exception rather
  // than showing an old status.
  servidor.reset();
  EscreverServicos();
  EXPECT_THROW(Lista().NovaFormNFCE().btnStatusServClick(), std::exception);
}

TEST_F(FormNFCETest, ConsultaGravaOProtocoloNoArquivoDaLista) {
  const QString arquivo = Autorizada();
  // The file without its protocol, as a contingency document would be.
  TFormNFCE &t = Lista().NovaFormNFCE();
  {
    // Keeps just the NFe element out of the authorised file. The search is case-sensitive, so
    // "<NFe" does not stop at an outer nfeProc, and the 6 added to j covers the length of
    // "</NFe>".
    const std::string proc = Ler(arquivo.toStdString());
    const size_t i = proc.find("<NFe"), j = proc.find("</NFe>");
    ASSERT_NE(j, std::string::npos);
    std::ofstream(arquivo.toStdString(), std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << proc.substr(i, j + 6 - i);
  }
  // Makes sure the protocol is really gone, as otherwise finding it after the consult would prove
  // nothing.
  ASSERT_EQ(Ler(arquivo.toStdString()).find("<protNFe"), std::string::npos);
  // A path in Lblocal means that the document comes from the work list. The picker is replaced by
  // one that fails the test, since asking for a file here would be wrong.
  t.EscolherArquivo = [](const QString &, const QString &, const QString &) {
    ADD_FAILURE() << "no dialog in work-list mode";
    return QString();
  };
  Lista().Lblocal->setText(arquivo);
  Ok(1);
  t.btnConsultarClick();
  // The protocol is read from the sale and must then appear in the message and in the document
  // file, so all three places agree.
  const QString prot = DaVenda("ProtocoloNFE");
  EXPECT_TRUE(Mensagens().contains("Protocolo da Receita: " + prot)) << Mensagens().join("\n").toStdString();
  EXPECT_NE(Ler(arquivo.toStdString()).find("<nProt>" + prot.toStdString() + "</nProt>"), std::string::npos);
  EXPECT_GT(t.TreeViewRetornoConsulta->topLevelItemCount(), 0);
  EXPECT_EQ(t.TreeViewRetornoConsulta->topLevelItem(0)->text(0), " retConsSitNFe");

  // "Adicionar protocolo NFCE": the protocol, then where the file went, also in the log.
  Ok(2);
  // Two boxes open one after the other, which is why two answers were queued.
  t.ButProtClick();
  EXPECT_TRUE(Mensagens().contains(prot));
  EXPECT_TRUE(Mensagens().contains("Arquivo gravado em: " + arquivo));
  EXPECT_TRUE(t.memoLog->toPlainText().contains("Arquivo gravado em: " + arquivo));
  EXPECT_TRUE(t.WBResposta->toPlainText().contains("retConsSitNFe"));

  // Dialog mode: a cancelled dialog does nothing.
  Lista().Lblocal->setText(TFrmImportaNFCE::SemArquivo);
  // With SemArquivo in Lblocal the screen asks for a file instead. An empty string stands for a
  // cancelled picker.
  t.EscolherArquivo = [](const QString &titulo, const QString &, const QString &) {
    EXPECT_EQ(titulo, "Selecione a NFE");
    return QString();
  };
  // Earlier consults have already been counted, so the check compares before with after and not
  // with zero.
  const int antes = servidor->Count("consSitNFe");
  t.btnConsultarClick();
  EXPECT_EQ(servidor->Count("consSitNFe"), antes);
}

TEST_F(FormNFCETest, CancelamentoPorEvento) {
  const QString arquivo = Autorizada();
  // The answer code of the event decides the outcome: 135 and 155 both count as cancelled, while
  // 573 is refused and must reach the user as an error.
  struct Caso {
    int cStat;
    bool cancelada;
  } casos[] = {{135, true}, {155, true}, {573, false}};
  for (const Caso &c : casos) {
    servidor->Script().EventoCStat = c.cStat;
    TFormNFCE &t = Lista().NovaFormNFCE();
    Lista().Lblocal->setText(arquivo);
    // Forgets the boxes of the previous round, so that Mensagens() speaks only of this one.
    dialogs.ClearAsked();
    dialogs.QueueInput("Cliente desistiu da compra");
    if (!c.cancelada) Ok(1);  // the error box
    std::string erro;
    // A refusal both shows a box and throws. The text is caught here so that both can be compared
    // after the common checks on the request.
    try {
      t.BtnCancelarEventoClick();
    } catch (const std::exception &e) {
      erro = e.what();
    }
    // back() on an empty list is undefined behaviour, so the test stops here if nothing was sent.
    ASSERT_FALSE(servidor->Requests().empty()) << "the event was sent";
    const SefazRequest req = servidor->Requests().back();
    EXPECT_EQ(req.Root, "envEvento");
    EXPECT_EQ(req.SchemaError, "");
    EXPECT_NE(req.Body.find("<xJust>Cliente desistiu da compra</xJust>"), std::string::npos);
    // The batch number starts with the day as yyMMdd. Only that start is known, so the search
    // leaves out the closing tag.
    const QString lote = QDateTime::currentDateTime().toString("yyMMdd");
    EXPECT_NE(req.Body.find("<idLote>" + lote.toStdString()), std::string::npos) << req.Body.substr(0, 300);
    if (c.cancelada) {
      EXPECT_EQ(erro, "") << c.cStat;
      EXPECT_TRUE(t.memoRespWS->toPlainText().contains("Código do Status: " + QString::number(c.cStat)));
      EXPECT_TRUE(t.memoRespWS->toPlainText().contains("Número do protocolo: 1"));
    } else {
      // Just the fixed beginning is compared; what follows "Motivo: " is the authority's own text.
      // The lines are separated by a single carriage return, and both the exception and the box
      // must begin this way.
      const QString texto = "Ocorreu o seguinte erro ao cancelar a nota fiscal eletrônica:\rCódigo:573\rMotivo: ";
      EXPECT_EQ(QString::fromStdString(erro).left(texto.size()), texto);
      EXPECT_TRUE(Mensagens().last().startsWith(texto));
    }
  }
  // Dialog mode, dialog cancelled: nothing is sent.
  TFormNFCE &t = Lista().NovaFormNFCE();
  Lista().Lblocal->setText(TFrmImportaNFCE::SemArquivo);
  t.EscolherArquivo = [](const QString &, const QString &, const QString &) { return QString(); };
  const int antes = servidor->Count("envEvento");
  // Reaching ADD_FAILURE means the call returned normally. It records a failure without throwing,
  // so the catch below can't swallow it.
  try {
    t.BtnCancelarEventoClick();
    ADD_FAILURE() << "no error";
  } catch (const std::exception &e) {
    EXPECT_STREQ(e.what(), "Não foi possível carregar o XML da Nota Fiscal Eletrônica correspondente!");
  }
  EXPECT_EQ(servidor->Count("envEvento"), antes);
}

// The reason is judged by its length here, in Portuguese, before anything goes to the authority.
TEST_F(FormNFCETest, MotivoDoCancelamentoForaDoTamanho) {
  const QString arquivo = Autorizada();
  // The length counts after the outer spaces are removed: "Desistiu" with three spaces on each
  // side has 14 characters but is reported as 8. The last case, 256, is one above the upper limit.
  struct Caso {
    QString motivo;
    const char *erro;
  } casos[] = {
      {"Desistiu", "O motivo do cancelamento precisa ter de 15 a 255 caracteres (digitados: 8)."},
      {"   Desistiu   ", "O motivo do cancelamento precisa ter de 15 a 255 caracteres (digitados: 8)."},
      {QString(256, 'x'), "O motivo do cancelamento precisa ter de 15 a 255 caracteres (digitados: 256)."},
  };
  for (const Caso &c : casos) {
    TFormNFCE &t = Lista().NovaFormNFCE();
    Lista().Lblocal->setText(arquivo);
    dialogs.ClearAsked();
    dialogs.QueueInput(c.motivo);
    std::string erro;
    try {
      t.BtnCancelarEventoClick();
    } catch (const std::exception &e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, c.erro);
    // Checked before back(), and it also proves that the user was asked before the reason was
    // refused.
    ASSERT_FALSE(dialogs.Asked().isEmpty());
    EXPECT_EQ(dialogs.Asked().back().text.toStdString(), "Digite o motivo do cancelamento (mínimo de 15 caracteres)");
    // Zero holds over all rounds, since the authorisation at the start of the test sends no event.
    EXPECT_EQ(servidor->Count("envEvento"), 0);
  }
}

TEST_F(FormNFCETest, NumeracaoAvancaComNulo) {
  // Seeds 41 as the highest number, with a value in NF. The row comes in by SQL, so the dataset is
  // opened again for the screen to see it.
  Executar("insert into NFCEletr (Numero, NF, Data, IDEmpresa) values (41, '7', '01/12/2026', '1')");
  TDM1::Reopen(DM().NumNFCE, "Select * from NFCEletr order by Numero");
  TFormNFCE &t = Tela();
  // Activating the screen puts the last number used into SP1 and leaves the work list without a
  // chosen document.
  t.FormActivate();
  EXPECT_EQ(t.SP1->value(), 41);
  EXPECT_EQ(Lista().Lblocal->text(), TFrmImportaNFCE::SemArquivo);
  // Two clicks take 41 to 43, so a number is skipped and the saved row can't be mistaken for the
  // ordinary next one.
  t.BtAmpliar->click();
  t.BtAmpliar->click();
  EXPECT_EQ(t.SP1->value(), 43);
  Ok(1);
  t.Button2->click();
  EXPECT_TRUE(Mensagens().contains("Número da NFE alterado com sucesso"));
  // Saving adds a row and leaves 41 untouched. The new row keeps the company but has a null NF,
  // which Linhas prints as NULO; 42 does not appear.
  EXPECT_EQ(Linhas("select Numero, NF, IDEmpresa from NFCEletr order by Numero"),
            (QStringList{"41|7|1", "43|NULO|1"}));
  // The next NFC-e takes the highest number plus one.
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Emitir();
  // 43 plus 1: the numbering follows the highest row even though that row belongs to no document.
  EXPECT_EQ(DaVenda("NumNFCE"), "44");
}

TEST_F(FormNFCETest, EmailComOXMLParaOCliente) {
  // Started before the settings are written, since they need its port.
  SmtpServer smtp(SmtpServerOptions{});
  const QString arquivo = Autorizada();
  Executar("update Cli_fornec set Email = 'cliente@exemplo.com.br' where Nome = 'CONSUMIDOR'");
  TDM1::Reopen(DM().CadCliFornec, "Select * from Cli_fornec where Nome = 'CONSUMIDOR'");
  // Mensagem is given in the hexadecimal form in which the screen saves it. The mail must carry it
  // as readable text, which the search for "Obrigado" below confirms.
  EscreverConfiguracao({"[Email]", "Host=127.0.0.1", "[Email]", "Port=" + QString::fromStdString(smtp.PortText()),
                        "[Email]", "User=loja@exemplo.com.br", "[Email]", "Assunto=Sua NFC-e", "[Email]",
                        "Mensagem=4F6272696761646F0D0A"});
  TFormNFCE &t = Lista().NovaFormNFCE();
  Lista().Lblocal->setText(arquivo);
  dialogs.QueueInput("cliente@exemplo.com.br");  // proposed from the customer; confirmed
  t.btnEnviarEmailClick();
  // value is what the input box proposed before the answer, so this checks that the address came
  // from the customer's record and not from the queued input.
  ASSERT_EQ(dialogs.Asked().back().value, "cliente@exemplo.com.br");
  const auto msgs = smtp.Messages();
  // Exactly one mail, checked before msgs[0] is used.
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].To, std::vector<std::string>{"cliente@exemplo.com.br"});
  EXPECT_EQ(msgs[0].Header("Subject"), "Sua NFC-e");
  EXPECT_NE(msgs[0].Text().find("Obrigado"), std::string::npos);
  // The attachment is named after the access key with "-nfe.xml" behind it, and its content must
  // be the document itself.
  const std::string anexo = msgs[0].Attachment(DaVenda("ChaveNFE").toStdString() + "-nfe.xml");
  EXPECT_NE(anexo.find("<infNFe"), std::string::npos);
  // The DANFCe of the receipt report goes along as PDF.
  bool pdf = false;
  // The PDF is found by its extension, as its name is not fixed here. The length is tested first
  // because size() - 4 would wrap around for a shorter name and substr would throw.
  for (const std::string &nome : msgs[0].AttachmentNames())
    if (nome.size() > 4 && nome.substr(nome.size() - 4) == ".pdf") {
      pdf = true;
      EXPECT_NE(TextoDoPdf(QByteArray::fromStdString(msgs[0].Attachment(nome))).find("DOCUMENTO AUXILIAR"),
                std::string::npos);
    }
  // Without this flag a mail that has no PDF would pass, as the loop would simply find nothing to
  // check.
  EXPECT_TRUE(pdf);
}

TEST_F(FormNFCETest, ImpressaoPorFormato) {
  const QString arquivo = Autorizada();
  // The emission itself has already printed one receipt, so the counts below start from 1.
  ASSERT_EQ(relatorios.Pdfs.size(), 1u);
  TImpressoraLoopback impressora;
  EscreverConfiguracao({"[WebService]", "FormatoImpresso=Direta", "[WebService]",
                        "PortaImpresso=" + QString::fromStdString(impressora.Porta()), "[Geral]", "LarguraCupom=280"});
  TFrmImportaNFCE &l = Lista();
  l.NovaFormNFCE();
  l.Lblocal->setText(arquivo);
  l.btnImprimirClick();
  // The raw printer bytes must contain the access key, while the number of reports stays the same:
  // the direct format goes to the port and nowhere else.
  const std::string bytes = impressora.Recebido();
  EXPECT_NE(bytes.find(DaVenda("ChaveNFE").toStdString()), std::string::npos) << "the QR code carries the key";
  EXPECT_EQ(relatorios.Pdfs.size(), 1u) << "nothing on the report printer";

  // "Cupom": the receipt report at the width of the settings.
  EscreverConfiguracao({"[WebService]", "FormatoImpresso=Cupom", "[Geral]", "LarguraCupom=280"});
  // Built again after each change of settings, since the print format and the width are read with
  // the screen.
  l.NovaFormNFCE();
  l.Lblocal->setText(arquivo);
  l.btnImprimirClick();
  EXPECT_EQ(relatorios.Pdfs.size(), 2u);
  EXPECT_EQ(l.FormNFCE().VUDiNFeDANFCeFortes1().LarguraBobina, 280);

  // "A4": the A4 DANFE printer; then no document chosen; a width that is no integer.
  EscreverConfiguracao({"[WebService]", "FormatoImpresso=A4"});
  l.NovaFormNFCE();
  l.Lblocal->setText(arquivo);
  l.btnImprimirClick();
  ASSERT_EQ(relatorios.Previas.size(), 1u) << "the A4 DANFE opens in the preview";
  {
    QString chave = DaVenda("ChaveNFE");
    // Blanks are put in from the back, at 40, 36 and so on down to 4, so an insertion does not
    // shift the positions still to come. The 44 digits of the key become 11 groups of four, as the
    // DANFE prints them.
    for (int i = 40; i > 0; i -= 4) chave.insert(i, ' ');
    EXPECT_NE(TextoDoPdf(relatorios.Previas[0]).find(chave.toStdString()), std::string::npos) << "the key in groups of four";
  }
  EXPECT_FALSE(l.FormNFCE().VUDiNFeDANFeRL1().ExibeCampoFatura);
  Ok(1);
  l.Lblocal->setText(TFrmImportaNFCE::SemArquivo);
  l.btnImprimirClick();
  EXPECT_EQ(Mensagens().last(), "Escolha uma nota para poder imprimir!");
  // An empty width can't be converted to an integer, and the click lets that exception out instead
  // of printing at some other width.
  l.FormNFCE().EditLargura->setText("");
  EXPECT_THROW(l.btnImprimirClick(), std::exception);

  // A receipt printer that cannot print: the print step says so and the sale stays as it is.
  EscreverConfiguracao({"[WebService]", "FormatoImpresso=Direta", "[WebService]", "PortaImpresso=TCP:127.0.0.1:1"});
  l.NovaFormNFCE();
  l.Lblocal->setText(arquivo);
  // The failure to print ends in a box, not in an exception. The document is already authorised,
  // so a printer fault must not change the sale's status.
  Ok(1);
  l.btnImprimirClick();
  EXPECT_TRUE(Mensagens().last().startsWith("Erro ao tentar imprimir a nota.\r\n")) << Mensagens().last().toStdString();
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA");
}

// The logo chosen with "..." and saved reaches, after a restart, whichever document printer the print format picks.
TEST_F(FormNFCETest, LogoEscolhidoSaiEmTodoFormatoDeImpressao) {
  // A picture of 200 by 80 dots with a block of 160 by 60 inside. The width matters further down,
  // where it is looked for in the printer's bytes.
  QImage imagem(200, 80, QImage::Format_Mono);
  imagem.fill(0);
  for (int y = 10; y < 70; ++y)
    for (int x = 20; x < 180; ++x) imagem.setPixel(x, y, 1);
  const QString logo = QString::fromStdString((dir / "logo.bmp").string());
  ASSERT_TRUE(imagem.save(logo, "BMP"));
  TImpressoraLoopback impressora;
  {
    // The reference lives only in this block, because NovaFormNFCE below replaces the screen it
    // points to.
    TFormNFCE &t = Tela();
    // Stands in for the user's choice in the file picker; the rest goes through the real buttons,
    // so the saving of the logo is tested as well.
    t.EscolherArquivo = [&](const QString &, const QString &, const QString &) { return logo; };
    QTest::mouseClick(t.sbtnLogoMarca, Qt::LeftButton);
    t.ComboFormato->setCurrentText("Direta");
    t.EdtPorta->setText(QString::fromStdString(impressora.Porta()));
    QTest::mouseClick(t.btnSalvarConfig, Qt::LeftButton);
  }
  Lista().NovaFormNFCE();  // as after a restart
  // The sale is made only after the new screen exists, so the logo on its receipt can come from
  // nowhere but the saved settings.
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Emitir();
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA");
  const std::string bytes = impressora.Recebido();
  ASSERT_NE(bytes.find(DaVenda("ChaveNFE").toStdString()), std::string::npos);
  // The printer model's column picture, 200 dots wide, in place of the printer's stored logo (FS p).
  EXPECT_NE(bytes.find(std::string("\x1B\x2A\x21\xC8\x00", 5)), std::string::npos);
  EXPECT_EQ(bytes.find("\x1Cp"), std::string::npos);

  const QString arquivo = DaVenda("LocalXML2");
  // saida refers to the live list and is not a copy, so its size can be compared before and after
  // the print.
  struct Caso {
    const char *formato;
    std::vector<QByteArray> &saida;  // the receipt report prints, the A4 DANFE opens in the preview
  } casos[] = {{"Cupom", relatorios.Pdfs}, {"A4", relatorios.Previas}};
  for (const Caso &c : casos) {
    TFormNFCE &t = Lista().FormNFCE();
    // The format is changed and saved on the current screen, then a new screen is built to print
    // with it. t must not be used after that.
    t.ComboFormato->setCurrentText(c.formato);
    QTest::mouseClick(t.btnSalvarConfig, Qt::LeftButton);
    TFrmImportaNFCE &l = Lista();
    l.NovaFormNFCE();
    l.Lblocal->setText(arquivo);
    const size_t antes = c.saida.size();
    l.btnImprimirClick();
    // Exactly one more output, and in the list that belongs to the format; it is checked before
    // back() is read.
    ASSERT_EQ(c.saida.size(), antes + 1) << c.formato;
    EXPECT_GE(ImagensDoPdf(c.saida.back()), 1) << c.formato;
  }
}

TEST_F(FormNFCETest, TXTDosDocumentosCarregados) {
  const QString arquivo = Autorizada();
  TFormNFCE &t = Tela();
  // Loading adds to the list even when it is the same document, so three loads make three
  // documents and the count in the header line of the TXT must be 3.
  for (int i = 0; i < 3; ++i) t.VUDiNFe1().NotasFiscais().LoadFromFile(arquivo.toStdString());
  const auto destino = dir / "notas.txt";
  t.EscolherArquivoSalvar = [&](const QString &filtro) {
    EXPECT_EQ(filtro, "*.txt");
    return QString::fromStdString(destino.string());
  };
  t.btnGerarTXTClick();
  const std::string txt = Ler(destino);
  EXPECT_EQ(txt.rfind("NOTA FISCAL|3", 0), 0u) << txt.substr(0, 40);
}

TEST_F(FormNFCETest, OsArquivosDoBancoSaoRecusadosNosSeletoresENasConfiguracoesAntesDeAbertos) {
  const QString documento = Autorizada();
  const auto banco = dir / "pdv.db";
  const QString pasta = QString::fromStdString(dir.Path().string());
  // Under POSIX, closing any handle of a file drops the locks the process holds on it through
  // other handles. Opening a database file just to look at it would therefore show up as a lower
  // count, which is why the count is compared after each refusal.
  const int travas = testsupport::DatabaseLocks(banco);
  // With no locks held at the start, the comparisons below could not notice a loss.
  ASSERT_GT(travas, 0);
  // The content as it was before the refusals, compared once more at the very end of the test.
  const std::string bytes = testsupport::BytesOf(banco);
  // Builds the expected refusal: for "pdv.db" and "logotipo" it names the full path and ends in
  // "não pode ser usado como logotipo.".
  auto recusa = [&](const char *arquivo, const char *uso) {
    return QString::fromStdString("O arquivo \"" + (dir / arquivo).string() +
                                  "\" é do banco de dados e não pode ser usado" +
                                  (*uso ? std::string(" como ") + uso : std::string()) + ".");
  };
  QImage imagem(40, 20, QImage::Format_Mono);
  imagem.fill(0);
  ASSERT_TRUE(imagem.save(pasta + "/logo.bmp", "BMP"));

  // The pickers: "Gerar TXT" on the document of the list and the logo's; a file beside the database is taken.
  struct Seletor {
    // digitado is a file of the database that must be refused, aceito a harmless one typed next,
    // and uso the purpose named in the refusal.
    const char *nome, *digitado, *aceito, *uso;
    // A function and not a pointer, so that the button is looked up only when its case runs.
    std::function<QPushButton *()> botao;
  } seletores[] = {
      {"Gerar TXT", "pdv.db", "notas.txt", "TXT da NF-e", [&] { return Lista().Visivel->Button9; }},
      {"Logo", "pdv.db-shm", "logo.bmp", "logotipo", [&] { return Tela().sbtnLogoMarca; }},
  };
  for (const Seletor &s : seletores) {
    SCOPED_TRACE(s.nome);
    Lista().Lblocal->setText(documento);
    QPushButton *botao = s.botao();
    ASSERT_TRUE(botao->isEnabled());
    dialogs.ClearAsked();
    Ok();
    // Both names are typed into the same picker: the refusal leaves it open, and the second name
    // then ends it normally. The typing is arranged first because the click opens the picker
    // modally.
    testsupport::PickTyping(pasta, {s.digitado, s.aceito});
    QTest::mouseClick(botao, Qt::LeftButton);
    // Equality with a list of one: the refused name brings exactly one message and the accepted
    // one none.
    EXPECT_EQ(Mensagens(), QStringList{recusa(s.digitado, s.uso)});
    EXPECT_EQ(testsupport::DatabaseLocks(banco), travas);
  }
  // The accepted choices took effect after the refusals: the TXT holds the one document of the
  // list, and the logo's box shows the picture.
  EXPECT_EQ(Ler(dir / "notas.txt").rfind("NOTA FISCAL|1", 0), 0u);
  EXPECT_EQ(Tela().edtLogoMarca->text(), pasta + "/logo.bmp");

  // "Salvar Configurações" with a file of the database typed as the certificate, the authorities, the logo or the
  // DANFCe's port (as a path or in a port's file forms): refused with the file and its use, and the settings file
  // left as it was.
  struct Campo {
    // A pointer to member, since each round builds a new screen and the box has to be found in
    // that one.
    QLineEdit *TFormNFCE::*campo;
    const char *uso;
    const char *prefixo = "";
  } campos[] = {
      {&TFormNFCE::edtCaminho, "certificado PFX"},
      {&TFormNFCE::edtCABundle, "lista de autoridades certificadoras"},
      {&TFormNFCE::edtLogoMarca, "logotipo"},
      {&TFormNFCE::EdtPorta, "porta"},
      {&TFormNFCE::EdtPorta, "porta", "FILE:"},
      {&TFormNFCE::EdtPorta, "porta", "USB:"},
  };
  for (const Campo &c : campos) {
    // Six rows by three files give 18 rounds. The -wal and -shm files beside the database belong
    // to it just as much as the main file.
    for (const char *arquivo : {"pdv.db", "pdv.db-wal", "pdv.db-shm"}) {
      SCOPED_TRACE(std::string(c.uso) + ": " + c.prefixo + arquivo);
      EscreverConfiguracao();
      // Taken after the settings are reset and before the click, so the comparison below shows
      // whether the refused save changed even one byte.
      const std::string configuracao = Ler(ChangeProgramExt("NFCE.ini"));
      TFormNFCE &t = Lista().NovaFormNFCE();
      QLineEdit *campo = t.*c.campo;
      campo->clear();
      QTest::keyClicks(campo, c.prefixo + QString::fromStdString((dir / arquivo).string()));
      dialogs.ClearAsked();
      Ok();
      QTest::mouseClick(t.btnSalvarConfig, Qt::LeftButton);
      EXPECT_EQ(Mensagens(), QStringList{recusa(arquivo, c.uso)});
      EXPECT_EQ(Ler(ChangeProgramExt("NFCE.ini")), configuracao) << "nothing is written";
      EXPECT_EQ(testsupport::DatabaseLocks(banco), travas);
    }
  }

  // A settings file that names them already (written by hand, or before they were refused): "Status Serviço"
  // refuses them before any request, naming the file and its use.
  struct Guardado {
    // Here the file is already named in the settings, so there is no save to refuse it and the
    // check has to happen when the value is used.
    const char *secao, *chave, *arquivo, *uso;
  } guardados[] = {
      {"[Certificado]", "Caminho", "pdv.db", "certificado"},
      {"[WebService]", "CABundle", "pdv.db-wal", "lista de autoridades certificadoras"},
  };
  for (const Guardado &g : guardados) {
    SCOPED_TRACE(g.arquivo);
    EscreverConfiguracao({g.secao, QString(g.chave) + "=" + QString::fromStdString((dir / g.arquivo).string())});
    TFormNFCE &t = Lista().NovaFormNFCE();
    // Counted just before the click; an equal number afterwards shows that the refusal came before
    // any contact with the server.
    const size_t pedidos = servidor->Requests().size();
    dialogs.ClearAsked();
    Ok();
    QTest::mouseClick(t.btnStatusServ, Qt::LeftButton);
    ASSERT_EQ(Mensagens().size(), 1);
    // contains and not equality, because the refusal may come inside a longer message. The use is
    // called "certificado" here, while the save above says "certificado PFX".
    EXPECT_TRUE(Mensagens()[0].contains(recusa(g.arquivo, g.uso))) << Mensagens()[0].toStdString();
    EXPECT_EQ(servidor->Requests().size(), pedidos);
    EXPECT_EQ(testsupport::DatabaseLocks(banco), travas);
  }

  // A logo so named stops the print with the refusal, where it printed without a logo and without a word.
  EscreverConfiguracao({"[DANFE]", "LogoMarca=" + QString::fromStdString(banco.string())});
  Lista().NovaFormNFCE();
  Lista().Lblocal->setText(documento);
  // The count must stay the same, so no receipt comes out without its logo while the refusal is on
  // screen.
  const size_t impressos = relatorios.Pdfs.size();
  dialogs.ClearAsked();
  Ok();
  ASSERT_TRUE(Lista().btnImprimir->isEnabled());
  QTest::mouseClick(Lista().btnImprimir, Qt::LeftButton);  // "Visualizar/Imprimir - NFE"
  ASSERT_EQ(Mensagens().size(), 1);
  EXPECT_TRUE(Mensagens()[0].contains(recusa("pdv.db", "logotipo"))) << Mensagens()[0].toStdString();
  EXPECT_EQ(relatorios.Pdfs.size(), impressos);
  EXPECT_EQ(testsupport::DatabaseLocks(banco), travas);
  EXPECT_EQ(testsupport::BytesOf(banco), bytes);
}

TEST_F(FormNFCETest, ConfigurarNFCEAbreATela) {
  LigarNFCeAoMenu(Menu());
  Executar("update Cad_usu set ExcluirLimpar = 'Sim' where Usuario = 'ADMIN'");
  bool abriu = false;
  // The handler runs inside SpeedButton9Click, while the dialog would be waiting for the user. It
  // captures by reference so that abriu can report back.
  QueueModal([&](QDialog &d) {
    abriu = d.objectName() == "FormNFCE";
    d.resize(1000, 680);
    // The folder is created first, since saving an image into a missing one fails without an
    // exception.
    std::filesystem::create_directories(testsupport::ArtifactDir());
    d.grab().toImage().save(QString::fromStdString((testsupport::ArtifactDir() / "nfce_tela_fiscal.png").string()));
    return int(QDialog::Accepted);
  });
  Menu().SpeedButton9Click();
  // A handler that is never called fails nothing by itself; this flag is what catches a click that
  // opens no window or a different one.
  EXPECT_TRUE(abriu);
  EXPECT_NE(NFCe(), nullptr);
}

TEST_F(FormNFCETest, CertificadoEscolhidoNoRepositorio) {
  // Set before the store is created, as the folder is worked out from the environment. The
  // variables hold for the whole process and are removed at the end, so that later tests don't
  // find this store.
  setenv("PDV_CERT_STORE_DIR", (dir / "stores").c_str(), 1);
  setenv("PDV_SECRET_KEY_FILE", (dir / "secret.key").c_str(), 1);
  TCertificateStore store(TCertificateStore::Pasta(TCertificateStore::TLocal::Usuario, "My"));
  const std::string serie = store.ImportarPFX(ReadBytes(Certs().CurrentPfx), Certs().Senha);
  std::vector<TLinhaSeletor> vistas;
  // Replaces the certificate chooser: it keeps the rows it was offered and returns 0, the index of
  // the first.
  DefinirSeletorCertificado([&](const std::string &, const std::string &, const std::vector<TLinhaSeletor> &linhas) {
    vistas = linhas;
    return 0;
  });
  // The certificate by its serial number in the store, as the settings describe it: no file.
  EscreverConfiguracao({"[Certificado]", "CryptLib=3", "[Certificado]", "Caminho=", "[Certificado]", "Senha="});
  TFormNFCE &t = Lista().NovaFormNFCE();
  t.sbtnGetCert->click();
  EXPECT_EQ(t.edtNumSerie->text().toStdString(), serie);
  // The store holds just the certificate imported above, so the chooser must offer a single row.
  ASSERT_EQ(vistas.size(), 1u);
  t.btnSalvarConfigClick();
  EXPECT_EQ(IniFile(ChangeProgramExt("NFCE.ini")).ReadString("Certificado", "NumSerie"), serie);
  // The new screen knows the certificate only by the saved serial number, with path and password
  // empty. An authorised sale then proves that it was found in the store and could sign.
  Lista().NovaFormNFCE();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Emitir();
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
  // The chooser refers to the local vistas, which ends with this test. Left in place, it would
  // write to a dead object on its next call.
  DefinirSeletorCertificado(nullptr);
  unsetenv("PDV_CERT_STORE_DIR");
  unsetenv("PDV_SECRET_KEY_FILE");
}

// What the administrator sees on "Configurar NFCE": the actions, the memo's "OK", the certificate tab's buttons and
// the pickers, each found by name and clicked.
TEST_F(FormNFCETest, AcoesEBotoesDaTelaFiscal) {
  LigarNFCeAoMenu(Menu());
  Executar("update Cad_usu set ExcluirLimpar = 'Sim' where Usuario = 'ADMIN'");
  bool abriu = false;
  QueueModal([&](QDialog &d) {
    auto *t = qobject_cast<TFormNFCE *>(&d);
    // A dialog of another type gives a null pointer. It is turned away and abriu stays false,
    // which fails the test at the end.
    if (!t) return int(QDialog::Rejected);
    abriu = true;
    t->show();
    // Looks a button up by its object name. A missing one is reported and comes back as null, so
    // the loop below skips it and still checks the rest.
    auto botao = [&](const char *nome) {
      auto *b = t->findChild<QPushButton *>(nome);
      EXPECT_NE(b, nullptr) << nome;
      return b;
    };

    // "AÇÕES NFE": "Status Serviço" acts; the others are on screen, disabled, and a click does nothing.
    const std::pair<const char *, const char *> inativos[] = {
        {"btnImprimir", "Imprimir DANFE NFCE (65)"},
        {"btnConsultar", "Consultar carregando XML"},
        {"btnValidarXML", "Validar XML"},
        {"btnCancNF", "Cancelamento NFe com XML"},
        {"btnCriarEnviar", "Criar e Enviar"},
        {"btnInutilizar", "Inutilizar Numeração"},
        {"btnConsCad", "Consulta Cadastro"},
        {"btnGerarPDF", "Gerar PDF"},
        {"btnEnviarEmail", "Enviar NFe Email"},
        {"btnConsultarRecibo", "Consultar Recibo Lote"},
        {"btnImportarXML", "Importar TXT/XML"},
        {"btnConsultarChave", "Consultar pela Chave"},
        {"btnCancelarChave", "Cancelamento NFe pela Chave"},
        {"btnGerarTXT", "Gerar TXT"},
        {"btnCarregarXMLEnviar", "Carregar XML e Enviar"},
        {"btnCartadeCorrecao", "Carta de Correção"},
        {"btnValidarAssinatura", "Validar Assinatura"},
        {"btnGerarNFE", "Gerar NFCE"},
        {"Button1", "Assinar"},
        {"BtnCancelarEvento", "Cancelamento NFe por evento"},
        {"btnInutilizacaoMultiplaIndividual", "Inutilização múltipla - individual"},
        {"btnInutilizacaoMultiplaFaixa", "Inutilização múltipla - faixa"}};
    // Taken before the clicks on the disabled buttons; with the empty message list it shows that
    // none of them did anything.
    const size_t pedidos = servidor->Requests().size();
    for (const auto &[nome, texto] : inativos) {
      QPushButton *b = botao(nome);
      if (!b) continue;
      EXPECT_EQ(b->text(), QString::fromUtf8(texto)) << nome;
      EXPECT_TRUE(b->isVisible()) << nome;
      EXPECT_FALSE(b->isEnabled()) << nome;
      // Clicked although disabled, because the appearance alone would not prove that the action
      // behind it can't run.
      QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_EQ(servidor->Requests().size(), pedidos);
    EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
    EXPECT_FALSE(t->ButImpostos->isVisible() || t->ButImpostos->isEnabled());
    EXPECT_FALSE(t->btnMensErro->isVisible());
    EXPECT_EQ(botao("ButImpostos"), t->ButImpostos);
    QPushButton *status = botao("btnStatusServ");
    EXPECT_TRUE(status->isVisible() && status->isEnabled());
    QTest::mouseClick(status, Qt::LeftButton);
    EXPECT_TRUE(t->MemoDados->toPlainText().split('\n').contains("Status Serviço"));
    // Exactly one request, which also confirms that the disabled buttons before it asked for no
    // status.
    EXPECT_EQ(servidor->Count("consStatServ"), 1);

    // "OK" beside the message memo, and "Subject Name": the parameters being edited are posted; else nothing.
    auto *abas = t->findChild<QTabWidget *>("PageControl1");
    // Buttons on a page that is not in front don't count as visible, so the page is brought
    // forward before isVisible is checked.
    abas->setCurrentIndex(0);
    EXPECT_EQ(abas->tabText(0), "Certificado");
    struct Caso {
      const char *botao, *texto;
    } posta[] = {{"Button3", "OK"}, {"btnSubjectName", "Subject Name"}};
    for (const Caso &c : posta) {
      QPushButton *b = botao(c.botao);
      EXPECT_EQ(b->text(), c.texto);
      EXPECT_TRUE(b->isVisible() && b->isEnabled()) << c.botao;
      DM().TabParametros.First();
      // Puts the record into edit state, the condition under which either button has something to
      // post. Afterwards the dataset must be back in browse state and the value in the table.
      DM().TabParametros.Edit();
      // The text ends in the button's name, so the second case can't pass on the value the first
      // one stored.
      DM().TabParametros.FieldByName("MensagemNFE").SetAsString(QString("Volte sempre ") + c.botao);
      QTest::mouseClick(b, Qt::LeftButton);
      EXPECT_EQ(DM().TabParametros.State(), TDataSetState::dsBrowse) << c.botao;
      EXPECT_EQ(Um("select MensagemNFE from parametro"), QString("Volte sempre ") + c.botao);
      QTest::mouseClick(b, Qt::LeftButton);  // nothing being edited
      EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
    }
    EXPECT_EQ(t->MemoMensagem->parentWidget(), t->Button3->parentWidget());

    // "SHA256+RSA": the last line of "Log" in a box.
    QPushButton *sha = botao("Button5");
    EXPECT_EQ(sha->text(), "SHA256+RSA");
    EXPECT_TRUE(sha->isVisible() && sha->isEnabled());
    // One answer for each click, since the button opens a box even when the log is empty and says
    // so there.
    Ok(1);
    QTest::mouseClick(sha, Qt::LeftButton);
    EXPECT_EQ(Mensagens().last(), "Nenhuma linha no Log.");
    t->memoLog->appendPlainText("Arquivo gravado em: /a.xml");
    // With two lines in the log, the box must show the second, which tells the last line from the
    // first.
    t->memoLog->appendPlainText("Arquivo gravado em: /b.xml");
    Ok(1);
    QTest::mouseClick(sha, Qt::LeftButton);
    EXPECT_EQ(Mensagens().last(), "Arquivo gravado em: /b.xml");

    // The logo and log-folder pickers; a cancelled picker keeps the field.
    const QString programa = QString::fromStdString(ProgramDir().string());
    QString logo = "/loja/logo.bmp";
    // logo is captured by reference, so clearing it further down turns the same picker into a
    // cancelled one.
    t->EscolherArquivo = [&](const QString &titulo, const QString &filtro, const QString &pasta) {
      EXPECT_EQ(titulo, "Selecione o Logo");
      EXPECT_EQ(filtro, "Arquivos BMP (*.bmp);;Todos os Arquivos (*.*)");
      EXPECT_EQ(pasta, programa);
      return logo;
    };
    // The page is found through the box's parent, so the test does not depend on the order of the
    // tabs.
    abas->setCurrentIndex(abas->indexOf(t->edtLogoMarca->parentWidget()));
    QTest::mouseClick(botao("sbtnLogoMarca"), Qt::LeftButton);
    EXPECT_EQ(t->edtLogoMarca->text(), "/loja/logo.bmp");
    logo.clear();
    QTest::mouseClick(botao("sbtnLogoMarca"), Qt::LeftButton);
    EXPECT_EQ(t->edtLogoMarca->text(), "/loja/logo.bmp");
    // Saved, it becomes the logo of the document printer in use.
    QTest::mouseClick(t->btnSalvarConfig, Qt::LeftButton);
    EXPECT_EQ(IniFile(ChangeProgramExt("NFCE.ini")).ReadString("DANFE", "LogoMarca"), "/loja/logo.bmp");
    // The printer component already in use gets the logo with the save, without the screen being
    // built again.
    EXPECT_EQ(t->VUDiNFeDANFCeFortes1().Logo, "/loja/logo.bmp");
    QStringList inicios;
    t->EscolherPasta = [&](const QString &inicio) {
      inicios << inicio;
      return QString("/loja/Logs");
    };
    abas->setCurrentIndex(abas->indexOf(t->edtPathLogs->parentWidget()));
    // Empties the box, so the first click has to start in the program's folder and the second in
    // the folder the first one chose.
    t->edtPathLogs->clear();
    QTest::mouseClick(botao("sbtnPathSalvar"), Qt::LeftButton);
    QTest::mouseClick(botao("sbtnPathSalvar"), Qt::LeftButton);
    // The two starting folders in order, which shows that the picker opens where the box points
    // and falls back to the program's folder when the box is empty.
    EXPECT_EQ(inicios, (QStringList{programa, "/loja/Logs"}));
    EXPECT_EQ(t->edtPathLogs->text(), "/loja/Logs");
    t->hide();
    return int(QDialog::Accepted);
  });
  // The handler queued above runs inside this click, so its checks are finished by the time the
  // flag is read.
  Menu().SpeedButton9->click();
  EXPECT_TRUE(abriu);
}
