// The PIX screen's "Testes" tab: single API operations, BR Codes built and analysed, the payment simulations, the log.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "payment/pix/frm_pix.h"
#include "pix/br_code.h"
#include "pix/endpoints.h"
#include "pix/psp_banco_do_brasil.h"
#include "pix/psp_pagseguro.h"
#include "platform/gui/dialog_service.h"

namespace {
// Q and S carry text between Qt and the PIX library. Both conversions go through UTF-8, so
// accented names and descriptions survive the round trip.
QString Q(const std::string &s) { return QString::fromStdString(s); }
std::string S(const QString &s) { return s.toStdString(); }
std::string Reais(Currency v) { return v.FormatBR(2, true); }
// Reads an amount typed the Brazilian way. Dots are dropped as thousands separators before
// parsing, so "1.234,56" reaches ParseBR as "1234,56". Text that cannot be parsed, an empty field
// included, gives a zero Currency instead of an error, so callers cannot tell a bad amount from a
// typed zero.
Currency LerValor(const QLineEdit *e) {
  QString t = e->text().trimmed();
  t.remove('.');
  return Currency::ParseBR(S(t)).value_or(Currency());
}
// Widgets from these small factories have no parent at first; the layout that receives them later
// gives them one, and with it an owner.
QLineEdit *Edit(const char *nome, const QString &texto) {
  auto *e = new QLineEdit(texto);
  e->setObjectName(nome);
  return e;
}
QPlainTextEdit *Memo(const char *nome) {
  auto *m = new QPlainTextEdit;
  m->setObjectName(nome);
  m->setReadOnly(true);
  return m;
}
// The digits typed shown through the CPF mask (up to 11 digits) or the CNPJ mask.
QString MascararDocumento(const QString &texto) {
  // Whatever punctuation is already in the text is thrown away first, so the mask can be applied
  // again to its own output on each keystroke.
  QString d;
  for (QChar c : texto)
    if (c.isDigit()) d += c;
  // The twelfth digit switches the layout: "12345678901" becomes "123.456.789-01", while
  // "123456789012" is laid out again as "12.345.678/9012".
  const QString mascara = d.size() < 12 ? "***.***.***-**" : "**.***.***/****-**";
  QString r;
  int i = 0;
  for (QChar m : mascara) {
    // Stops as soon as the digits run out, before a pending separator is written: "123" stays
    // "123" and "1234" becomes "123.4". A trailing dot would otherwise reappear each time the user
    // tried to delete it. Digits beyond the fourteenth find no place in the mask and are dropped.
    if (i >= d.size()) break;
    r += m == '*' ? d[i++] : m;
  }
  return r;
}

// Starts at today's date, so a list whose two dates are left untouched covers just the current
// day.
QDateEdit *Data(const char *nome) {
  auto *d = new QDateEdit(QDate::currentDate());
  d->setObjectName(nome);
  d->setDisplayFormat("dd/MM/yyyy");
  d->setCalendarPopup(true);
  return d;
}
QSpinBox *Spin(const char *nome, int minimo, int maximo, int valor) {
  auto *s = new QSpinBox;
  s->setObjectName(nome);
  s->setRange(minimo, maximo);
  s->setValue(valor);
  return s;
}
// A list's period: from 00:00 of its first day to the last instant of its last day.
TDateTime InicioDoDia(const QDateEdit *d) {
  const QDate x = d->date();
  return EncodeDateTime(x.year(), x.month(), x.day());
}
// TDateTime counts in days, so adding 1 reaches the next midnight and taking off 1/86400000 goes
// back one millisecond. The period ends at 23:59:59.999 and leaves out anything stamped at 00:00
// of the following day.
TDateTime FimDoDia(const QDateEdit *d) { return InicioDoDia(d) + 1 - 1.0 / 86400000; }
// The row's index is later cast straight to TVUDiPIXStatusCobranca by the list queries, so these
// names must stay in the order of that enum. Inserting or sorting rows would silently filter by
// another status.
QComboBox *ListaStatus(const char *nome) {
  auto *b = new QComboBox;
  b->setObjectName(nome);
  b->addItems({"stcNENHUM", "stcATIVA", "stcCONCLUIDA", "stcREMOVIDA_PELO_USUARIO_RECEBEDOR", "stcREMOVIDA_PELO_PSP"});
  return b;
}
QPushButton *Botao(const char *nome, const QString &texto) {
  auto *b = new QPushButton(texto);
  b->setObjectName(nome);
  return b;
}

// Formats a document field while the user types. The validator admits up to 18 characters, the
// length of a full CNPJ with its separators (14 digits and 4 marks).
void CampoDocumento(QLineEdit *e) {
  e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9./-]{0,18}"), e));
  // textEdited fires for the user's edits only, not for setText, so rewriting the text here does
  // not call this lambda again. The cursor is sent to the end because the mask may have added
  // separators, which also means that an edit in the middle moves it there.
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
    e->setText(MascararDocumento(t));
    e->setCursorPosition(e->text().size());
  });
}
// The inputs of a charge list, alike on the /cob and /cobv pages: each page's names carry its own part.
void LinhasDaLista(QFormLayout *f, const QString &titulo, const QString &parte, QDateEdit *&inicio, QDateEdit *&fim,
                   QLineEdit *&doc, QCheckBox *&location, QComboBox *&status, QSpinBox *&pagina, QSpinBox *&itens) {
  // Joins prefix, page part and suffix: with "Cobs", the document field is named "edCobsDoc" and
  // the check box "chCobsLocation". The result is a temporary byte array, so its constData() is
  // valid only within the call it is passed to.
  auto nome = [&parte](const char *antes, const char *depois) { return (antes + parte + depois).toLatin1(); };
  doc = Edit(nome("ed", "Doc").constData(), "");
  location = new QCheckBox("Com Location");
  location->setObjectName(nome("ch", "Location"));
  status = ListaStatus(nome("cb", "Status").constData());
  inicio = Data(nome("dt", "Inicio").constData());
  fim = Data(nome("dt", "Fim").constData());
  pagina = Spin(nome("se", "Pagina").constData(), 0, 9999, 1);
  itens = Spin(nome("se", "ItensPagina").constData(), 0, 100, 10);
  f->addRow(new QLabel("<b>" + titulo + "</b>"));
  f->addRow("Início", inicio);
  f->addRow("Fim", fim);
  f->addRow("CPF / CNPJ", doc);
  f->addRow("", location);
  f->addRow("Status", status);
  f->addRow("Página", pagina);
  f->addRow("Itens por Pág", itens);
}
}  // namespace

// The due-date charge's "Copia e Cola", its QR picture and copy button: shown only for a charge just created.
void TFrmPix::MostrarCopiaECola(bool mostrar) {
  // The casts give the list one element type; the four members are of different widget classes,
  // and the compiler could not deduce a common one.
  for (QWidget *w : {static_cast<QWidget *>(edCobVCopiaECola), static_cast<QWidget *>(imCobVQRCode),
                     static_cast<QWidget *>(lCobVCopiaECola), static_cast<QWidget *>(btCobVCopiaECola)})
    w->setVisible(mostrar);
}

// Builds the whole tab in code: the forms on the left, the shared log on the right. Each page
// creates its inputs first and then wires its buttons to the handlers further down, which read
// those inputs through the members set here. It is meant to run once, with tsTestes already
// created.
void TFrmPix::CriarTestes() {
  auto *lay = new QHBoxLayout(tsTestes);
  auto *paginas = new QTabWidget;
  paginas->setObjectName("pgTestes");
  pgEndPoints = new QTabWidget;
  pgEndPoints->setObjectName("pgEndPoints");
  paginas->addTab(pgEndPoints, "End Points");
  // The end points' forms scroll, so that the window fits a till's screen.
  auto *rolagem = new QScrollArea;
  rolagem->setObjectName("rolagemTestes");
  // Lets the tabs grow with the scroll area; without it they would keep their own size hint and
  // leave the extra width unused.
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidget(paginas);
  lay->addWidget(rolagem, 3);
  auto *logBox = new QVBoxLayout;
  logBox->addWidget(new QLabel("Log das Operações"));
  mLog = Memo("mLog");
  logBox->addWidget(mLog, 1);
  auto *limparLog = new QPushButton("Limpar");
  limparLog->setObjectName("btLimparLog");
  connect(limparLog, &QPushButton::clicked, mLog, &QPlainTextEdit::clear);
  logBox->addWidget(limparLog);
  lay->addLayout(logBox, 2);

  // Adds a page to the given tab widget and returns its form layout, to which the rows below are
  // appended in the order they are shown.
  auto pagina = [](QTabWidget *t, const QString &nome) {
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    t->addTab(w, nome);
    return f;
  };
  // Wires an operation button. The click runs inside Acao, and the handler is called only if
  // VerificarConfiguracao accepts the settings, so handlers added through this helper need not
  // check them again.
  auto botao = [this](QFormLayout *f, const QString &texto, const char *nome, void (TFrmPix::*acao)()) {
    auto *b = new QPushButton(texto);
    b->setObjectName(nome);
    f->addRow("", b);
    connect(b, &QPushButton::clicked, this, [this, acao] {
      Acao([this, acao] {
        if (VerificarConfiguracao()) (this->*acao)();
      });
    });
    return b;
  };
  // /pix
  QFormLayout *f = pagina(pgEndPoints, "/pix");
  edPixE2E = Edit("edPixE2E", "");
  f->addRow("E2eid", edPixE2E);
  botao(f, "ConsultarPix: Consultar", "btPixConsultar", &TFrmPix::btPixConsultarClick);
  edPixRecTxId = Edit("edPixRecTxId", "");
  edPixRecDoc = Edit("edPixRecDoc", "");
  sePagina = Spin("sePagina", 0, 9999, 1);
  // The page number and page size go to the query as they are, zero included, since the ranges
  // admit it.
  seItensPagina = Spin("seItensPagina", 0, 100, 10);
  dtPixRecInicio = Data("dtPixRecInicio");
  dtPixRecFim = Data("dtPixRecFim");
  f->addRow(new QLabel("<b>ConsultarPixRecebidos</b>"));
  f->addRow("Início", dtPixRecInicio);
  f->addRow("Fim", dtPixRecFim);
  f->addRow("TxId", edPixRecTxId);
  f->addRow("CPF / CNPJ", edPixRecDoc);
  f->addRow("Página", sePagina);
  f->addRow("Itens por Pág", seItensPagina);
  botao(f, "ConsultarPixRecebidos: Consultar", "btPixRecebidosConsultar", &TFrmPix::btPixRecebidosConsultarClick);
  edDevE2E = Edit("edDevE2E", "");
  edDevId = Edit("edDevId", "");
  edDevValor = Edit("edDevValor", "0,00");
  edDevDescricao = Edit("edDevDescricao", "");
  cbDevNatureza = new QComboBox;
  // btDevolucaoSolicitarClick picks the nature by index, where 1 is ndRETIRADA and anything else
  // is ndORIGINAL, so the order of the two rows matters.
  cbDevNatureza->addItems({"ndORIGINAL", "ndRETIRADA"});
  f->addRow("E2eid (devolução)", edDevE2E);
  f->addRow("Identificador Devolução", edDevId);
  f->addRow("Valor", edDevValor);
  f->addRow("Natureza Devoluçao", cbDevNatureza);
  f->addRow("Descrição", edDevDescricao);
  botao(f, "SolicitarDevolucaoPix: Solicitar", "btDevolucaoSolicitar", &TFrmPix::btDevolucaoSolicitarClick);
  botao(f, "ConsultarDevolucaoPix: Consultar", "btDevolucaoConsultar", &TFrmPix::btDevolucaoConsultarClick);
  mPix = Memo("mPix");
  f->addRow(mPix);
  // Another name for the same memo, not a second widget: Pix and refund results share one box, and
  // each operation replaces the previous output.
  mDevolucao = mPix;
  btPixLimpar = Botao("btPixLimpar", "Limpar");
  f->addRow("", btPixLimpar);
  connect(btPixLimpar, &QPushButton::clicked, mPix, &QPlainTextEdit::clear);
  // /cob
  f = pagina(pgEndPoints, "/cob");
  edCobValor = Edit("edCobValor", "1,00");
  edCobTxId = Edit("edCobTxId", "");
  edCobNome = Edit("edCobNome", "");
  edCobDoc = Edit("edCobDoc", "");
  f->addRow("Valor", edCobValor);
  auto *txid = new QHBoxLayout;
  txid->addWidget(edCobTxId, 1);
  auto *novoTx = new QPushButton("Gerar TxId");
  connect(novoTx, &QPushButton::clicked, this, [this] { edCobTxId->setText(Q(GerarTxIdAleatorio())); });
  txid->addWidget(novoTx);
  f->addRow("TxId", txid);
  f->addRow("Nome Devedor (opcional)", edCobNome);
  f->addRow("CPF / CNPJ", edCobDoc);
  // The document can be typed only once a payer name is present. Emptying the name disables the
  // field but keeps its text; btCobCriarClick then ignores it, because it looks at the document
  // only when there is a name.
  edCobDoc->setEnabled(false);
  connect(edCobNome, &QLineEdit::textChanged, this, [this](const QString &t) { edCobDoc->setEnabled(!t.trimmed().isEmpty()); });
  botao(f, "CriarCobrancaImediata: Criar", "btCobCriar", &TFrmPix::btCobCriarClick);
  imCobQRCode = new QLabel;
  imCobQRCode->setObjectName("imCobQRCode");
  f->addRow(imCobQRCode);
  edCobConsTxId = Edit("edCobConsTxId", "");
  // Keeps Qt's default range of 0 to 99, starting at revision 0.
  seCobRevisao = new QSpinBox;
  f->addRow("TxId (consulta)", edCobConsTxId);
  f->addRow("Revisão", seCobRevisao);
  botao(f, "ConsultarCobrancaImediata: Consultar", "btCobConsultar", &TFrmPix::btCobConsultarClick);
  LinhasDaLista(f, "ConsultarCobrancas", "Cobs", dtCobsInicio, dtCobsFim, edCobsDoc, chCobsLocation, cbCobsStatus,
                seCobsPagina, seCobsItensPagina);
  botao(f, "ConsultarCobrancas: Consultar", "btCobsConsultar", &TFrmPix::btCobsConsultarClick);
  edCobCancTxId = Edit("edCobCancTxId", "");
  f->addRow("TxId (cancelar)", edCobCancTxId);
  botao(f, "CancelarCobranca: Cancelar", "btCobCancelar", &TFrmPix::btCobCancelarClick);
  mCob = Memo("mCob");
  // Charge lists and single charges write to the same memo, so mCobs is only a second pointer to
  // mCob.
  mCobs = mCob;
  f->addRow(mCob);
  btCobLimpar = Botao("btCobLimpar", "Limpar");
  f->addRow("", btCobLimpar);
  // Clears the picture along with the text, so that no QR code stays on screen without the charge
  // it belongs to.
  connect(btCobLimpar, &QPushButton::clicked, this, [this] {
    mCob->clear();
    imCobQRCode->clear();
  });
  // /cobv
  f = pagina(pgEndPoints, "/cobv");
  edCobVValor = Edit("edCobVValor", "0,50");
  edCobVNome = Edit("edCobVNome", "");
  edCobVDoc = Edit("edCobVDoc", "");
  seCobVDias = new QSpinBox;
  seCobVDias->setValue(7);
  // 168 hours ahead, that is, seven days from now. The time of day is kept in the widget but
  // neither shown nor used: btCobVCriarClick takes only the date.
  deCobVVencimento = new QDateTimeEdit(QDateTime::currentDateTime().addSecs(168 * 3600));
  deCobVVencimento->setObjectName("deCobVVencimento");
  deCobVVencimento->setDisplayFormat("dd/MM/yyyy");
  f->addRow("Valor Cobrança", edCobVValor);
  f->addRow("Vencimento", deCobVVencimento);
  // Builds a combo box from the first n values of an enum, each row reading "0 - description". The
  // tipo argument only carries the enum's type for the cast; its value is ignored. Row i stands
  // for enum value i, and btCobVCriarClick casts the index back, so rows must not be sorted,
  // skipped or inserted.
  auto modalidades = [](int n, auto descricao, auto tipo) {
    auto *b = new QComboBox;
    for (int i = 0; i < n; ++i)
      b->addItem(QString::number(i) + " - " + QString::fromStdString(descricao(static_cast<decltype(tipo)>(i))));
    b->setCurrentIndex(0);
    return b;
  };
  cbCobVMulta = modalidades(3, ValoresModalidadeParaDescricao, TVUDiPIXValoresModalidade{});
  cbCobVJuros = modalidades(9, JurosModalidadeParaDescricao, TVUDiPIXJurosModalidade{});
  cbCobVDesconto = modalidades(7, DescontoModalidadeParaDescricao, TVUDiPIXDescontoModalidade{});
  edCobVMulta = Edit("edCobVMulta", "0,00");
  edCobVJuros = Edit("edCobVJuros", "0,00");
  edCobVDesconto = Edit("edCobVDesconto", "0,00");
  f->addRow("Multa", cbCobVMulta);
  f->addRow("Valor/Percentual Multa", edCobVMulta);
  f->addRow("Juros", cbCobVJuros);
  f->addRow("Valor/Percentual Juros", edCobVJuros);
  f->addRow("Desconto", cbCobVDesconto);
  f->addRow("Valor/Percentual Desconto", edCobVDesconto);
  f->addRow("Dias pagar (Após vencto)", seCobVDias);
  f->addRow("Nome", edCobVNome);
  f->addRow("CPF / CNPJ", edCobVDoc);
  botao(f, "Criar Cobrança Vencimento: Criar", "btCobVCriar", &TFrmPix::btCobVCriarClick);
  edCobVCopiaECola = Edit("edCobVCopiaECola", "");
  edCobVCopiaECola->setReadOnly(true);
  imCobVQRCode = new QLabel;
  imCobVQRCode->setObjectName("imCobVQRCode");
  lCobVCopiaECola = new QLabel("Copia e Cola");
  lCobVCopiaECola->setObjectName("lCobVCopiaECola");
  btCobVCopiaECola = Botao("btCobVCopiaECola", "Copiar");
  auto *copia = new QHBoxLayout;
  copia->addWidget(edCobVCopiaECola, 1);
  copia->addWidget(btCobVCopiaECola);
  f->addRow(lCobVCopiaECola, copia);
  f->addRow(imCobVQRCode);
  // Must come after the text field, picture, label and button have been created, since it calls
  // setVisible on all four. They stay hidden until a charge is created.
  MostrarCopiaECola(false);
  connect(btCobVCopiaECola, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(edCobVCopiaECola->text().trimmed()); });
  edCobVConsTxId = Edit("edCobVConsTxId", "");
  seCobVRevisao = new QSpinBox;
  f->addRow("TxId (consulta)", edCobVConsTxId);
  f->addRow("Revisão", seCobVRevisao);
  botao(f, "Consultar Cobrança Vencto: Consultar", "btCobVConsultar", &TFrmPix::btCobVConsultarClick);
  edCobVCancTxId = Edit("edCobVCancTxId", "");
  f->addRow("TxId (cancelar)", edCobVCancTxId);
  botao(f, "Cancelar Cobrança: Cancelar", "btCobVCancelar", &TFrmPix::btCobVCancelarClick);
  LinhasDaLista(f, "Consultar Cobranças", "CobVs", dtCobVsInicio, dtCobVsFim, edCobVsDoc, chCobVsLocation,
                cbCobVsStatus, seCobVsPagina, seCobVsItensPagina);
  botao(f, "Consultar Cobranças: Consultar", "btCobVsConsultar", &TFrmPix::btCobVsConsultarClick);
  mCobV = Memo("mCobV");
  f->addRow(mCobV);
  btCobVLimpar = Botao("btCobVLimpar", "Limpar");
  f->addRow("", btCobVLimpar);
  connect(btCobVLimpar, &QPushButton::clicked, mCobV, &QPlainTextEdit::clear);
  // Simulations
  f = pagina(pgEndPoints, "Simular Pagamento");
  edSimBBCopiaECola = Edit("edSimBBCopiaECola", "");
  f->addRow("Pix Copia E Cola (QRCode Dinâmico)", edSimBBCopiaECola);
  botao(f, "Banco do Brasil: Pagar", "btSimularBB", &TFrmPix::btSimularBBClick);
  edSimPSTxId = Edit("edSimPSTxId", "");
  edSimPSToken = Edit("edSimPSToken", "");
  f->addRow("txID", edSimPSTxId);
  f->addRow("Token Pay", edSimPSToken);
  botao(f, "PagSeguro: Pagar", "btSimularPagSeguro", &TFrmPix::btSimularPagSeguroClick);
  mSimular = Memo("mSimular");
  f->addRow(mSimular);
  btSimularLimpar = Botao("btSimularLimpar", "Limpar");
  f->addRow("", btSimularLimpar);
  connect(btSimularLimpar, &QPushButton::clicked, mSimular, &QPlainTextEdit::clear);
  // QR codes
  auto *qr = new QTabWidget;
  qr->setObjectName("pgQRCode");
  paginas->addTab(qr, "QRCode");
  f = pagina(qr, "QRCode Estático");
  edQREValor = Edit("edQREValor", "0,00");
  edQREInfo = Edit("edQREInfo", "");
  edQRETxId = Edit("edQRETxId", "");
  f->addRow("Valor", edQREValor);
  f->addRow("Informação Adicional", edQREInfo);
  f->addRow("TxId", edQRETxId);
  botao(f, "Gerar QRCode", "btQREGerar", &TFrmPix::btQREGerarClick);
  // Left editable, unlike the memos made by Memo, so that a code from elsewhere can be pasted here
  // and analysed.
  mQRE = new QPlainTextEdit;
  mQRE->setObjectName("mQRE");
  imQRE = new QLabel;
  f->addRow(mQRE);
  f->addRow(imQRE);
  btQREAnalisar = Botao("btQREAnalisar", "Analisar");
  btQREAnalisar->setEnabled(false);
  f->addRow("", btQREAnalisar);
  // Goes through Acao but skips the configuration check that botao makes: analysing a code only
  // reads its text and needs no PSP.
  connect(btQREAnalisar, &QPushButton::clicked, this, [this] { Acao([this] { btQREAnalisarClick(); }); });
  // Reacts to code as well as to typing, so the setPlainText in btQREGerarClick also enables the
  // button. Text made only of blanks counts as empty.
  connect(mQRE, &QPlainTextEdit::textChanged, this,
          [this] { btQREAnalisar->setEnabled(!mQRE->toPlainText().trimmed().isEmpty()); });
  btQRECopiar = Botao("btQRECopiar", "Copiar");
  f->addRow("", btQRECopiar);
  // Copies just the selected part of the memo. With nothing selected the clipboard keeps what it
  // had, instead of being emptied.
  connect(btQRECopiar, &QPushButton::clicked, this, [this] {
    const QString t = mQRE->textCursor().selectedText();
    if (!t.isEmpty()) QApplication::clipboard()->setText(t);
  });
  f = pagina(qr, "QRCode Dinâmico");
  edQRDURL = Edit("edQRDURL", "");
  edQRDTxId = Edit("edQRDTxId", "");
  f->addRow("URL", edQRDURL);
  f->addRow("TxId", edQRDTxId);
  botao(f, "Gerar QRCode", "btQRDGerar", &TFrmPix::btQRDGerarClick);
  mQRD = new QPlainTextEdit;
  mQRD->setObjectName("mQRD");
  imQRD = new QLabel;
  f->addRow(mQRD);
  f->addRow(imQRD);
  auto *analisarD = Botao("btQRDAnalisar", "Analisar");
  f->addRow("", analisarD);
  connect(analisarD, &QPushButton::clicked, this, [this] { Acao([this] { btQRDAnalisarClick(); }); });
  btQRDCopiar = Botao("btQRDCopiar", "Copiar");
  f->addRow("", btQRDCopiar);
  connect(btQRDCopiar, &QPushButton::clicked, this, [this] {
    const QString t = mQRD->textCursor().selectedText();
    if (!t.isEmpty()) QApplication::clipboard()->setText(t);
  });
  auto limparEstatico = [this] {
    mQRE->clear();
    imQRE->clear();
  };
  for (QLineEdit *e : {edQREInfo, edQRETxId, edQRDURL, edQRDTxId}) connect(e, &QLineEdit::textEdited, this, limparEstatico);
  // Comes last because the five fields belong to different pages and all of them must exist by
  // now.
  for (QLineEdit *e : {edPixRecDoc, edCobDoc, edCobsDoc, edCobVDoc, edCobVsDoc}) CampoDocumento(e);
  // Opens on /cob, the second page added; the index changes if a page is inserted before it.
  pgEndPoints->setCurrentIndex(1);
}

// ---------------- Listings ----------------

void TFrmPix::ListarDevolucao(const std::string &p, const TVUDiPIXDevolucao &d) {
  auto l = [&](const std::string &campo, const std::string &v) { EscreverLog(Q(p + campo + ": " + v)); };
  l(".valor", Reais(d.valor));
  l(".natureza", NaturezaDevolucaoParaTexto(d.natureza));
  l(".descricao", d.descricao());
  l(".id", d.id());
  l(".rtrId", d.rtrId);
  l(".horario.solicitacao", FormatarDataHora(d.horario.solicitacao));
  l(".horario.liquidacao", FormatarDataHora(d.horario.liquidacao));
  l(".status", StatusDevolucaoParaTexto(d.status));
  l(".motivo", d.motivo());
}

// Logs a Pix with its refunds. Used for a single query, for each item of a received list and for
// the payments inside a complete charge; only the prefix differs.
void TFrmPix::ListarPix(const std::string &p, const TVUDiPIX &x) {
  auto l = [&](const std::string &campo, const std::string &v) { EscreverLog(Q(p + campo + ": " + v)); };
  l(".endToEndId", x.endToEndId());
  l(".TxId", x.txid());
  l(".valor", Reais(x.valor));
  // The breakdown of the amount appears only when there is one. Its original value is then written
  // even if zero, while the other parts are written only when above zero.
  if (!x.componentesValor.IsEmpty()) {
    l(".componentesValor.original.valor", Reais(x.componentesValor.original.valor));
    auto c = [&](const char *nome, Currency v) {
      if (v > Currency()) l(std::string(".componentesValor.") + nome + ".valor", Reais(v));
    };
    c("saque", x.componentesValor.saque.valor);
    c("troco", x.componentesValor.troco.valor);
    c("juros", x.componentesValor.juros.valor);
    c("multa", x.componentesValor.multa.valor);
    c("abatimento", x.componentesValor.abatimento.valor);
    c("desconto", x.componentesValor.desconto.valor);
  }
  l(".chave", x.chave());
  l(".horario", FormatarDataHora(x.horario));
  l(".infoPagador", x.infoPagador());
  l(".devolucoes", std::to_string(x.devolucoes.Count()));
  // Each refund extends the path with its index, which keeps its lines traceable to the Pix they
  // belong to.
  for (int i = 0; i < x.devolucoes.Count(); ++i) ListarDevolucao(p + ".devolucoes[" + std::to_string(i) + "]", x.devolucoes[i]);
}

// Logs a charge. The last argument adds the payments received and is null where the reply holds
// only a generated charge, as after creating or cancelling. For a queried charge the callers pass
// the same object twice, once as the common part and once as the complete one.
void TFrmPix::ListarCobranca(const std::string &p, const TVUDiPIXCobGerada &c, const TVUDiPIXCobCompleta *completa) {
  auto l = [&](const std::string &campo, const std::string &v) { EscreverLog(Q(p + campo + ": " + v)); };
  l(".calendario.criacao", FormatarDataHora(c.calendario.criacao));
  l(".calendario.expiracao", std::to_string(c.calendario.expiracao));
  l(".txId", c.txId());
  l(".revisao", std::to_string(c.revisao()));
  // The payer is listed only if it has a name. The CPF is preferred, and the CNPJ line is written
  // whenever the CPF is empty.
  if (!c.devedor.nome().empty()) {
    l(".devedor.nome", c.devedor.nome());
    if (!c.devedor.cpf().empty())
      l(".devedor.cpf", c.devedor.cpf());
    else
      l(".devedor.cnpj", c.devedor.cnpj());
  }
  l(".loc.id", std::to_string(c.loc.id));
  l(".loc.txId", c.loc.txId());
  l(".loc.location", c.loc.location);
  l(".loc.criacao", FormatarDataHora(c.loc.criacao));
  l(".location", c.location);
  l(".status", StatusCobrancaParaTexto(c.status));
  l(".valor.original", Reais(c.valor.original));
  l(".valor.modalidadeAlteracao", c.valor.modalidadeAlteracao ? "True" : "False");
  // Saque and troco have the same structure, so one loop serves both. It holds pointers to avoid
  // copying them, and a part whose value is zero is left out altogether.
  for (auto [nome, st] : {std::pair<const char *, const TVUDiPIXSaqueTroco *>{"saque", &c.valor.retirada.saque},
                          {"troco", &c.valor.retirada.troco}}) {
    if (st->valor.IsZero()) continue;
    const std::string b = std::string(".valor.retirada.") + nome;
    l(b + ".valor", Reais(st->valor));
    l(b + ".modalidadeAlteracao", st->modalidadeAlteracao ? "True" : "False");
    l(b + ".modalidadeAgente", ModalidadeAgenteParaTexto(st->modalidadeAgente));
    l(b + ".prestadorDoServicoDeSaque", std::to_string(st->prestadorDoServicoDeSaque()));
  }
  if (!c.pixCopiaECola.empty()) l(".pixCopiaECola", c.pixCopiaECola);
  // Two more spaces go before the charge's own prefix, so "  Cobranca" gives "    Cobranca.Pix[0]"
  // and the payments appear indented below their charge.
  if (completa)
    for (int i = 0; i < completa->pix.Count(); ++i) ListarPix("  " + p + ".Pix[" + std::to_string(i) + "]", completa->pix[i]);
}

// ---------------- Operations ----------------

void TFrmPix::btPixConsultarClick() {
  auto &ep = PSPAtual().epPix();
  mPix->clear();
  if (!ep.ConsultarPix(S(edPixE2E->text().trimmed()))) {
    mPix->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  mPix->setPlainText(Q(ep.Pix.AsJSON()));
  ListarPix("  Pix", ep.Pix);
}

void TFrmPix::btPixRecebidosConsultarClick() {
  auto &ep = PSPAtual().epPix();
  mPix->clear();
  // Whole days are sent, from the first instant of the start date to the last of the end date.
  // SoNumeros removes the mask, so "123.456.789-01" goes out as "12345678901".
  if (!ep.ConsultarPixRecebidos(InicioDoDia(dtPixRecInicio), FimDoDia(dtPixRecFim), S(edPixRecTxId->text().trimmed()),
                                SoNumeros(S(edPixRecDoc->text())), sePagina->value(), seItensPagina->value())) {
    mPix->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  QString t = Q(ep.PixConsultados.AsJSON());
  // Counts the items held in this reply, which the page number and page size bound.
  t += "\n\nEncontrado: " + QString::number(ep.PixConsultados.pix.Count()) + ", documentos PIX";
  mPix->setPlainText(t);
  for (int i = 0; i < ep.PixConsultados.pix.Count(); ++i) {
    EscreverLog("");
    ListarPix("  Pix[" + std::to_string(i) + "]", ep.PixConsultados.pix[i]);
  }
}

void TFrmPix::btDevolucaoSolicitarClick() {
  auto &ep = PSPAtual().epPix();
  mPix->clear();
  // The request object belongs to the end point and outlives the click, so it is cleared before
  // being filled; otherwise values from an earlier request could go out with this one.
  ep.DevolucaoSolicitada.Clear();
  ep.DevolucaoSolicitada.valor = LerValor(edDevValor);
  ep.DevolucaoSolicitada.natureza =
      cbDevNatureza->currentIndex() == 1 ? TVUDiPIXNaturezaDevolucao::ndRETIRADA : TVUDiPIXNaturezaDevolucao::ndORIGINAL;
  ep.DevolucaoSolicitada.descricao(S(edDevDescricao->text()));
  if (!ep.SolicitarDevolucaoPix(S(edDevE2E->text().trimmed()), S(edDevId->text().trimmed()))) {
    mPix->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  mPix->setPlainText(Q(ep.Devolucao.AsJSON()));
  ListarDevolucao("  Devolucao", ep.Devolucao);
}

// Reads the same E2E and identifier fields as the refund request, so a refund just requested can
// be queried without typing anything again.
void TFrmPix::btDevolucaoConsultarClick() {
  auto &ep = PSPAtual().epPix();
  mPix->clear();
  if (!ep.ConsultarDevolucaoPix(S(edDevE2E->text().trimmed()), S(edDevId->text().trimmed()))) {
    mPix->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  mPix->setPlainText(Q(ep.Devolucao.AsJSON()));
  ListarDevolucao("  Devolucao", ep.Devolucao);
}

// Creates an immediate charge: fills CobSolicitada from the form, sends it, then shows the reply
// as JSON, as log lines and as a QR code. The old text and picture are cleared first, so a failure
// does not leave the previous charge's code on screen.
void TFrmPix::btCobCriarClick() {
  TVUDiPSP &psp = PSPAtual();
  auto &ep = psp.epCob();
  mCob->clear();
  imCobQRCode->clear();
  ep.CobSolicitada.Clear();
  ep.CobSolicitada.chave(psp.ChavePIX());
  // Comes from the saved settings and not from this page. toInt gives 0 when the setting is
  // missing or not a number.
  ep.CobSolicitada.calendario.expiracao = Valor("Cobranca", "Expiracao").toInt();
  ep.CobSolicitada.solicitacaoPagador("Solicitação ao Pagador");
  const QString nome = edCobNome->text().trimmed();
  if (!nome.isEmpty()) {
    ep.CobSolicitada.devedor.nome(S(nome));
    const std::string d = SoNumeros(S(edCobDoc->text()));
    // A name without a document stops the operation here, before anything is sent. The exception
    // leaves through Acao, which wraps the click.
    if (d.empty()) throw EVUDiPixException("Caso o Nome do Devedor seja Informado, e necessário informar CPF ou CNPJ");
    // The digit count decides the kind of document: up to 11 digits go as CPF, more as CNPJ.
    // Nothing here checks that the number is complete or its check digits right.
    if (d.size() <= 11)
      ep.CobSolicitada.devedor.cpf(d);
    else
      ep.CobSolicitada.devedor.cnpj(d);
  }
  const Currency valor = LerValor(edCobValor);
  ep.CobSolicitada.valor.original = valor;
  ep.CobSolicitada.valor.modalidadeAlteracao = true;
  // Serves to tell whether a TxId was typed. When it is blank, an empty string is passed to
  // CriarCobrancaImediata; otherwise the field's own text is passed.
  const std::string tx = TrimPix(S(edCobTxId->text()));
  // This PSP gets an order reference and an item, sent as additional information. The other PSPs
  // receive the charge without them.
  if (psp.ClassName() == "TVUDiPSPShipay") {
    auto *ref = ep.CobSolicitada.infoAdicionais.New();
    ref->nome("order_ref");
    // With no TxId the current time becomes the reference: 5 March 2024 at 14:07:09 gives
    // "240305140709". Two charges made within the same second would share it.
    ref->valor(!tx.empty() ? S(edCobTxId->text()) : S(QDateTime::currentDateTime().toString("yyMMddhhmmss")));
    auto *item = ep.CobSolicitada.infoAdicionais.New();
    item->nome("item_1");
    // The value is itself a JSON text, hence the escaped quotes. It describes one generic product
    // with quantity 1, so its unit price equals the charge's total.
    item->valor("{\"ean\": \"0123456789012\", \"item_title\": \"produtos diversos\",\"quantity\": 1, \"sku\": \"0001\", "
                "\"unit_price\": " + ValorPIXParaTexto(valor) + " }");
  }
  if (!ep.CriarCobrancaImediata(tx.empty() ? std::string() : S(edCobTxId->text()))) {
    mCob->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  mCob->setPlainText(Q(ep.CobGerada.AsJSON()));
  ListarCobranca("  CobGerada", ep.CobGerada, nullptr);
  std::string qr = TrimPix(ep.CobGerada.pixCopiaECola);
  // Not every reply carries the ready-made code. When it is blank, the code is built from the
  // charge's location, so the picture and the text below it always come from the same string.
  if (qr.empty()) qr = Componente().GerarQRCodeDinamico(ep.CobGerada.location);
  MostrarQR(imCobQRCode, qr, 3);
  // Appended, not set, so the JSON written above stays in the memo.
  mCob->appendPlainText("\n- pixCopiaECola -\n" + Q(qr));
}

void TFrmPix::btCobConsultarClick() {
  auto &ep = PSPAtual().epCob();
  mCob->clear();
  // Revision 0 is what the spin box sends when left alone.
  if (!ep.ConsultarCobrancaImediata(S(edCobConsTxId->text().trimmed()), seCobRevisao->value())) {
    mCob->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  mCob->setPlainText(Q(ep.CobCompleta.AsJSON()));
  ListarCobranca("  Cobranca", ep.CobCompleta, &ep.CobCompleta);
}

void TFrmPix::btCobsConsultarClick() {
  auto &ep = PSPAtual().epCob();
  mCob->clear();
  // The combo's index becomes the status filter directly; row 0, stcNENHUM, is the initial choice.
  if (!ep.ConsultarCobrancas(InicioDoDia(dtCobsInicio), FimDoDia(dtCobsFim), SoNumeros(S(edCobsDoc->text())),
                             chCobsLocation->isChecked(), static_cast<TVUDiPIXStatusCobranca>(cbCobsStatus->currentIndex()),
                             seCobsPagina->value(), seCobsItensPagina->value())) {
    mCob->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  mCob->setPlainText(Q(ep.CobsConsultadas.AsJSON()) + "\n\nEncontrado: " +
                     QString::number(ep.CobsConsultadas.cobs.Count()) + ", Cobranças");
  for (int i = 0; i < ep.CobsConsultadas.cobs.Count(); ++i) {
    EscreverLog("");
    // Each listed charge is passed as complete too, so the payments it holds are logged under it.
    ListarCobranca("  Cob[" + std::to_string(i) + "]", ep.CobsConsultadas.cobs[i], &ep.CobsConsultadas.cobs[i]);
  }
}

// Cancelling is a revision: only the status is filled in, after Clear has emptied the rest, and
// the charge is marked as removed by the receiver. The reply arrives in CobGerada, the same field
// that creation uses, so no payments are listed.
void TFrmPix::btCobCancelarClick() {
  auto &ep = PSPAtual().epCob();
  mCob->clear();
  ep.CobRevisada.Clear();
  ep.CobRevisada.status = TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  if (!ep.RevisarCobrancaImediata(S(edCobCancTxId->text().trimmed()))) {
    mCob->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  mCob->setPlainText(Q(ep.CobGerada.AsJSON()));
  ListarCobranca("  Cobrança", ep.CobGerada, nullptr);
}

// Creates a charge with a due date, plus its fine, interest and discount. Unlike the immediate
// charge, it writes no field-by-field listing to the log.
void TFrmPix::btCobVCriarClick() {
  TVUDiPSP &psp = PSPAtual();
  auto &ep = psp.epCobV();
  mCob->clear();
  ep.CobVSolicitada.Clear();
  ep.CobVSolicitada.chave(psp.ChavePIX());
  const QDate venc = deCobVVencimento->date();
  // Only year, month and day are passed; the time kept by the widget is left behind.
  ep.CobVSolicitada.calendario.dataDeVencimento(EncodeDateTime(venc.year(), venc.month(), venc.day()));
  // Days after the due date during which the charge can still be paid.
  ep.CobVSolicitada.calendario.validadeAposVencimento = seCobVDias->value();
  const QString nome = edCobVNome->text().trimmed();
  if (!nome.isEmpty()) {
    ep.CobVSolicitada.devedor.nome(S(nome));
    const std::string d = SoNumeros(S(edCobVDoc->text()));
    if (d.empty()) throw EVUDiPixException("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
    if (d.size() <= 11)
      ep.CobVSolicitada.devedor.cpf(d);
    else
      ep.CobVSolicitada.devedor.cnpj(d);
  }
  ep.CobVSolicitada.valor.original = LerValor(edCobVValor);
  // The three indexes are cast back to their enums, relying on the rows that modalidades numbered
  // from 0. Each modality decides whether the number beside it is an amount or a percentage; both
  // are read by LerValor, so "2,00" is simply 2 here.
  ep.CobVSolicitada.valor.multa.modalidade = static_cast<TVUDiPIXValoresModalidade>(cbCobVMulta->currentIndex());
  ep.CobVSolicitada.valor.multa.valorPerc = LerValor(edCobVMulta);
  ep.CobVSolicitada.valor.juros.modalidade = static_cast<TVUDiPIXJurosModalidade>(cbCobVJuros->currentIndex());
  ep.CobVSolicitada.valor.juros.valorPerc = LerValor(edCobVJuros);
  ep.CobVSolicitada.valor.desconto.modalidade = static_cast<TVUDiPIXDescontoModalidade>(cbCobVDesconto->currentIndex());
  ep.CobVSolicitada.valor.desconto.valorPerc = LerValor(edCobVDesconto);
  // This page has no TxId input, so each attempt uses a new random one.
  const bool ok = ep.CriarCobranca(GerarTxIdAleatorio());
  // Also runs on failure, where it hides the code of an earlier charge that could be mistaken for
  // this one.
  MostrarCopiaECola(ok);
  if (!ok) {
    mCob->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  std::string qr = TrimPix(ep.CobVGerada.pixCopiaECola);
  // The fallback takes the location from the loc object here, whereas btCobCriarClick reads it
  // from the charge itself.
  if (qr.empty()) qr = Componente().GerarQRCodeDinamico(ep.CobVGerada.loc.location);
  edCobVCopiaECola->setText(Q(qr));
  MostrarQR(imCobVQRCode, qr, 3);
  mCobV->setPlainText(Q(ep.CobVGerada.AsJSON()));
}

// The queries and the cancellation of this page show the JSON in mCobV only; they write no listing
// of their own to the log.
void TFrmPix::btCobVConsultarClick() {
  auto &ep = PSPAtual().epCobV();
  mCobV->clear();
  if (!ep.ConsultarCobranca(S(edCobVConsTxId->text().trimmed()), seCobVRevisao->value())) {
    mCobV->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  mCobV->setPlainText(Q(ep.CobVCompleta.AsJSON()));
}

void TFrmPix::btCobVCancelarClick() {
  auto &ep = PSPAtual().epCobV();
  mCobV->clear();
  // As on the /cob page, the revision must carry nothing but the new status, and the revised
  // charge comes back in CobVGerada.
  ep.CobVRevisada.Clear();
  ep.CobVRevisada.status = TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  if (!ep.RevisarCobranca(S(edCobVCancTxId->text().trimmed()))) {
    mCobV->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  mCobV->setPlainText(Q(ep.CobVGerada.AsJSON()));
}

void TFrmPix::btCobVsConsultarClick() {
  auto &ep = PSPAtual().epCobV();
  mCobV->clear();
  if (!ep.ConsultarCobrancas(InicioDoDia(dtCobVsInicio), FimDoDia(dtCobVsFim), SoNumeros(S(edCobVsDoc->text())),
                             chCobVsLocation->isChecked(), static_cast<TVUDiPIXStatusCobranca>(cbCobVsStatus->currentIndex()),
                             seCobVsPagina->value(), seCobVsItensPagina->value())) {
    mCobV->setPlainText(Q(ep.Problema.AsJSON()));
    return;
  }
  QString t = Q(ep.CobsVConsultadas.AsJSON()) + "\n\nEncontrado: " + QString::number(ep.CobsVConsultadas.cobs.Count()) +
              ", Cobranças";
  for (int i = 0; i < ep.CobsVConsultadas.cobs.Count(); ++i) t += "\n";
  mCobV->setPlainText(t);
}

// Asks the bank's test environment to pay a charge. Wrong PSP or environment is refused by an
// exception before the polling timer is touched, so those exits have nothing to restore.
void TFrmPix::btSimularBBClick() {
  mSimular->clear();
  // The simulation is not part of the common PSP interface, so the concrete class is needed; the
  // cast gives null for any other PSP.
  auto *bb = dynamic_cast<TVUDiPSPBancoDoBrasil *>(&PSPAtual());
  if (!bb) throw EVUDiPixException("PSP Configurado, não é Banco do Brasil");
  if (Componente().Ambiente != TVUDiPixCDAmbiente::ambTeste) throw EVUDiPixException("Função só disponível em ambiente de Testes");
  // Payment polling is suspended during the simulation and its previous state remembered, so that
  // a timer which was not running is not started at the end.
  const bool poll = tmConsultarPagto->isActive();
  tmConsultarPagto->stop();
  try {
    int code = 0;
    std::string texto;
    bb->SimularPagamentoPIX(S(edSimBBCopiaECola->text()), code, texto);
    mSimular->setPlainText("Result Code: " + QString::number(code) + "\n\n" + Q(texto));
  } catch (const std::exception &e) {
    mSimular->setPlainText(QString::fromUtf8(e.what()));
  }
  if (poll) tmConsultarPagto->start();
}

// Follows the same steps as the Banco do Brasil simulation, but identifies the charge by its TxId
// and also needs a Token Pay.
void TFrmPix::btSimularPagSeguroClick() {
  mSimular->clear();
  auto *ps = dynamic_cast<TVUDiPSPPagSeguro *>(&PSPAtual());
  if (!ps) throw EVUDiPixException("PSP Configurado não é PagSeguro");
  if (Componente().Ambiente != TVUDiPixCDAmbiente::ambTeste) throw EVUDiPixException("Função só disponível em ambiente de Testes");
  if (edSimPSToken->text().trimmed().isEmpty()) throw EVUDiPixException("Token Pay para simulação de pagamento não foi informado");
  const bool poll = tmConsultarPagto->isActive();
  tmConsultarPagto->stop();
  try {
    // The token is a property of the PSP object and not an argument, so it has to be set before
    // the simulation is called.
    ps->TokenPay = S(edSimPSToken->text());
    ps->SimularPagamentoPIX(S(edSimPSTxId->text()));
    // This call returns no code through its arguments; the result is read from the PSP's HTTP
    // object, right after the request and before another one can replace it.
    mSimular->setPlainText("Result Code: " + QString::number(ps->Http().ResultCode));
  } catch (const std::exception &e) {
    mSimular->setPlainText(QString::fromUtf8(e.what()));
  }
  if (poll) tmConsultarPagto->start();
}

void TFrmPix::btQREGerarClick() {
  // The code is built from the component and the three fields, with no charge created at the PSP.
  // An empty or unreadable amount goes in as zero.
  const std::string qr = Componente().GerarQRCodeEstatico(LerValor(edQREValor), S(edQREInfo->text()), S(edQRETxId->text()));
  mQRE->setPlainText(Q(qr));
  MostrarQR(imQRE, qr, 3);
}

void TFrmPix::btQRDGerarClick() {
  // Needs the URL of an existing charge, typed by the user; the generated text lands in an
  // editable memo and can be analysed from there.
  const std::string qr = Componente().GerarQRCodeDinamico(S(edQRDURL->text()), S(edQRDTxId->text()));
  mQRD->setPlainText(Q(qr));
  MostrarQR(imQRD, qr, 3);
}

void TFrmPix::btQREAnalisarClick() { MostrarAnaliseQRCode(S(mQRE->toPlainText()), true); }
void TFrmPix::btQRDAnalisarClick() { MostrarAnaliseQRCode(S(mQRD->toPlainText().trimmed()), false); }

// Decodes a BR Code and writes its contents to the log. The flag chooses the reader: a static code
// carries the PIX key and additional information, a dynamic one the URL of its charge. The fields
// common to both are written by recebedor.
void TFrmPix::MostrarAnaliseQRCode(const std::string &texto, bool estatico) {
  // Takes the base class, so it accepts either reader and both analyses end with the same five
  // lines.
  auto recebedor = [this](const TVUDiBRCode &br) {
    EscreverLog(Q("NomeRecebedor: " + br.MerchantName()));
    EscreverLog(Q("CidadeRecebedor: " + br.MerchantCity()));
    EscreverLog(Q("CEPRecebedor: " + br.PostalCode()));
    EscreverLog(Q("Valor: " + br.TransactionAmount().FormatBR(2, false)));
    EscreverLog(Q("TxId: " + br.TxId()));
  };
  // A text the reader refuses has nothing to list: its refusal alone reaches the log, through the screen's handler.
  if (estatico) {
    TVUDiPIXQRCodeEstatico e;
    // Has to be set before AsString, the call that parses the text.
    e.IgnoreErrors = true;
    // Parsing comes before the first log line on purpose: if it throws, not even the heading is
    // written.
    e.AsString(texto);
    EscreverLog("");
    EscreverLog("----- Analise do QRCode Estático -----");
    EscreverLog(Q("ChavePix: " + e.PixKey()));
    // Indexed by the numeric value of the key type, so the names must follow the enum's order and
    // a new type needs an entry here; a value above 5 would read past the array.
    static const char *const tipos[] = {"tchNenhuma", "tchEmail", "tchCPF", "tchCNPJ", "tchCelular", "tchAleatoria"};
    EscreverLog(Q(std::string("TipoChavePix: ") + tipos[static_cast<int>(e.PixKeyType())]));
    EscreverLog(Q("infoAdicional: " + e.AdditionalInfo()));
    EscreverLog("pss: " + QString::number(e.pss()));
    recebedor(e);
  } else {
    TVUDiPIXQRCodeDinamico d;
    d.IgnoreErrors = true;
    d.AsString(texto);
    EscreverLog("");
    EscreverLog("----- Analise do QRCode Dinâmico -----");
    EscreverLog(Q("URL: " + d.URL()));
    recebedor(d);
  }
}
