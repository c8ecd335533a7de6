// The A4 event report (cancellation, correction letter, EPEC and the other events) and the number-voiding report.
#include <QFileInfo>

#include "danfe/danfe_masks.h"
#include "danfe/danfe_rl.h"
#include "danfe/danfe_rl_comum.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "nfe/sefaz/evento_nfe.h"
#include "nfe/sefaz/inut_nfe.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_setup.h"

using namespace danferl;

namespace {

// Data fields of the event report, in Arial 12 bold unless the font settings say otherwise.
ReportLabel &Campo(ReportContainer &c, const QString &nome, const QString &titulo, double x, double y, double w) {
  // A field is three controls: the caption, the value and a box 30 high, so rows placed at y = 24,
  // 54 and 84 touch without gaps. The "Tit" suffix of the caption's name matters: AplicarFamilia
  // recognises captions by it and leaves their weight alone.
  Rotulo(c, nome + "Tit", titulo, x + 3, y + 1, w - 6, 11, ReportFont("Arial", 6));
  // The value starts empty and is returned, so callers assign its text, and in some cases its
  // visibility, themselves.
  auto &v = Rotulo(c, nome, QString(), x + 3, y + 12, w - 6, 17, ReportFont("Arial", 10, true));
  Caixa(c, nome + "Caixa", x, y, w, 30);
  return v;
}

std::string NumeroNF(const TNFe &nfe, bool formatar) {
  // Formatted, the number is padded to nine digits in groups of three; unformatted, 1234 stays
  // "1234" without leading zeros.
  return formatar ? FormatFloat("000,000,000", nfe.Ide.nNF) : std::to_string(nfe.Ide.nNF);
}

std::string Endereco(const TEnderecoNFe &e) {
  std::string t = e.xLgr + ", " + e.nro;
  // The complement is tested trimmed, so one made of blanks adds nothing, but it is appended as it
  // came. "Rua A", "10" and "Sala 2" give "Rua A, 10 Sala 2".
  if (!TrimDFe(e.xCpl).empty()) t += " " + e.xCpl;
  return t;
}

void AplicarFamilia(Report &r, const TFonte &fonte, bool negrito) {
  // Held in a std::function rather than auto because the lambda calls itself for the sub-details.
  // It changes controls that already exist, so it has to run after the bands have been built.
  const std::function<void(ReportSection &)> secao = [&](ReportSection &s) {
    for (const auto &b : s.Bands())
      for (const auto &c : b->Controls())
        if (auto *t = dynamic_cast<ReportText *>(c.get())) {
          t->Font.setFamily(fonte.Familia());
          // Courier New is set one point smaller than the design size, with a floor of 1 so that
          // the size can't reach zero: 10 pt becomes 9 pt.
          if (fonte.Nome == TNomeFonte::nfCourierNew) t->Font.setPointSizeF(std::max(1.0, t->Font.pointSizeF() - 1));
          // The setting can take bold away but not add it: a text that is plain in the design
          // stays plain, and a bold one keeps its weight only when Negrito is on. Field captions,
          // named "...Tit", are skipped.
          if (negrito && t->Font.bold() && !t->Name.endsWith("Tit")) t->Font.setBold(fonte.Negrito);
        }
    for (const auto &sub : s.SubDetails()) secao(*sub);
  };
  secao(r);
}

QString Ambiente(TpcnTipoAmbiente a) {
  // Any value other than taProducao is labelled as homologation, so an unexpected environment is
  // never shown as production.
  return a == TpcnTipoAmbiente::taProducao ? QStringLiteral("PRODUÇÃO") : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL");
}

}  // namespace

// ---- event report -------------------------------------------------------------------------------------------

TfrlDANFeEventoRL::TfrlDANFeEventoRL(ZIZUzIVeDANFeRL &ADANFe, TInfEventoCollectionItem &AEvento, TNFe *ANFe)
    : RLEvento(QStringLiteral("RLEvento")), fpNFe(ANFe), fpDANFe(ADANFe), fpEventoNFe(AEvento) {
  RLEvento.Print.PreviewTitle = QStringLiteral("DANFe");
  RLPDFFilter1.Creator = QStringLiteral("Projeto VUDi (Componente NF-e)");
  RLPDFFilter1.Author = QStringLiteral("Gerado pelo gerador de relatórios do PDV");
  // The layout is completed during construction, texts included. The event and the document must
  // therefore hold their final data before the form is created, and, being kept by reference or
  // pointer, must outlive it.
  Montar();
}

TfrlDANFeEventoRL::~TfrlDANFeEventoRL() = default;

// Works in passes: first the bands and controls are created for all event types alike, then bands
// are shown or hidden by type, then the type's texts are filled in, and last come the steps that
// need those texts and controls, the frame height and the fonts. A new event type usually needs an
// entry in both switches below.
void TfrlDANFeEventoRL::Montar() {
  Report &r = RLEvento;
  ZIZUzIVeDANFeRL &d = fpDANFe;
  const TInfEvento &ev = fpEventoNFe.InfEvento;
  const TRetInfEvento &ret = fpEventoNFe.RetInfEvento;
  const TpcnTpEvento tipo = ev.tpEvento;
  // The margins are set before anything is placed; the centring of the watermark further down
  // reads the report's content width.
  TDFeReportFortes::AjustarMargem(r, d.ConfigRelatorio());
  const QFont secao = Px(13, true, "Arial");

  ReportBand &cab = r.AddBand(BandKind::PageHeader, "rlbCabecalho", 98);
  Caixa(cab, "rliCabecalho", 0, 0, 740, 96);
  auto &logo = cab.Add<ReportImage>("rliLogo");
  logo.SetBounds(4, 15, 100, 66);
  logo.Scaled = logo.Center = true;
  const bool comLogo = TDFeReportFortes::CarregarLogo(logo, d.Logo);
  // The heading gives way to the logo on the left but ends at the same right edge in both cases:
  // 88 + 650 and 8 + 730 are both 738.
  const double x = comLogo ? 88 : 8, w = comLogo ? 650 : 730;
  auto &titulo = Rotulo(cab, "rllTitulo", "NOME DO EVENTO", x, 12, w, 24, ReportFont("Arial", 16, true),
                        Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(cab, "rllLinha1", "Não possui valor fiscal. Simples representação do evento indicado abaixo.", x, 44, w, 18,
         Px(13, false, "Arial"), Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(cab, "rllLinha2", "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.", x, 64, w, 18,
         Px(13, false, "Arial"), Qt::AlignHCenter | Qt::AlignTop);
  auto &marca = r.PageControls.Add<ReportImage>("rliMarcaDagua1");
  marca.SetBounds(0, 400, 353, 245);
  marca.Scaled = marca.Center = true;
  // Half the page minus half the image: with a content width of 740 and the image's 353, Left is
  // 370 - 176.5 = 193.5.
  marca.Left = r.ContentWidth() / 2 - marca.Width / 2;
  // The watermark is optional. With no path or no such file the image stays empty, and a file that
  // fails to load is cleared below, so the event still prints without it.
  if (!d.MarcadAgua.empty() && QFileInfo::exists(Q(d.MarcadAgua))) {
    try {
      marca.LoadFromFile(Q(d.MarcadAgua));
    } catch (const Exception &) {
      marca.Clear();
    }
  }

  // The document's identification, taken from the key.
  const std::string chave = SomenteDigitosDFe(ev.chNFe);
  // Positions are 1-based and inclusive, as in the key's layout: parte(23, 25) is substr(22, 3),
  // the series. A key too short to reach the last position gives an empty text, which also keeps
  // substr from throwing.
  const auto parte = [&](size_t de, size_t ate) { return chave.size() >= ate ? chave.substr(de - 1, ate - de + 1) : std::string(); };
  {
    ReportBand &b = r.AddBand(BandKind::Title, "rlbNFe", 100);
    Rotulo(b, "rllTituloNFe", "NOTA FISCAL ELETRÔNICA", 0, 4, 400, 18, secao);
    Campo(b, "rllModeloNF", "MODELO", 0, 24, 80).Text = Q(parte(21, 22));
    Campo(b, "rllSerieNF", "SÉRIE", 80, 24, 80).Text = Q(parte(23, 25));
    // The nine digits of the number are split into groups of three: 000001234 is shown as
    // 000.001.234.
    Campo(b, "rllNumNF", "NÚMERO", 160, 24, 150).Text = Q(parte(26, 28) + "." + parte(29, 31) + "." + parte(32, 34));
    // The key stores year before month, so the two pairs are swapped: digits 3 to 6 being 2403
    // give 03/24.
    Campo(b, "rllMesAnoEmissaoNF", "MÊS / ANO DA EMISSÃO", 310, 24, 140).Text = Q(parte(5, 6) + "/" + parte(3, 4));
    // The grouped form is for reading; the barcode below gets the bare digits.
    Campo(b, "rllChaveNFe", "CHAVE DE ACESSO", 0, 56, 450).Text = Q(AgruparChaveAcesso(chave));
    auto &bc = b.Add<ReportBarcode>("rlbCodigoBarras");
    bc.SetBounds(460, 26, 278, 58);
    bc.Text = Q(chave);
  }
  {
    ReportBand &b = r.AddBand(BandKind::Title, "rlbEvento", 120);
    // Left empty because the event's title is chosen much later. This reference ends with the
    // block, so the label is then looked up by its name, which must stay the same in both places.
    auto &nome = Rotulo(b, "rllNomeEvento", QString(), 0, 4, 740, 18, secao);
    Campo(b, "rllOrgao", "ORGAO", 0, 24, 100).Text = QString::number(ev.cOrgao());
    Campo(b, "rllAmbiente", "AMBIENTE", 100, 24, 260).Text = Ambiente(ev.tpAmb);
    Campo(b, "rllDataHoraEvento", "DATA / HORA DO EVENTO", 360, 24, 200).Text = DataHora(ev.dhEvento);
    Campo(b, "rllEvento", "EVENTO", 560, 24, 180).Text = Q(ev.TipoEvento());
    Campo(b, "rllDescrEvento", "DESCRIÇÃO DO EVENTO", 0, 54, 360).Text = Q(ev.DescEvento());
    Campo(b, "rllSeqEvento", "SEQUÊNCIA DO EVENTO", 360, 54, 200).Text = QString::number(ev.nSeqEvento);
    Campo(b, "rllVersaoEvento", "VERSÃO DO EVENTO", 560, 54, 180).Text = Q(ev.versaoEvento);
    auto &status = Campo(b, "rllStatusEvento", "STATUS", 0, 84, 360);
    status.Text = QString::number(ret.cStat) + " - " + Q(ret.xMotivo);
    // A status of 0 means no reply has been recorded; the value "0 - " is hidden, while caption
    // and box stay so that the row keeps its shape.
    status.Visible = ret.cStat != 0;
    Campo(b, "rllProtocoloEvento", "PROTOCOLO", 360, 84, 200).Text = Q(ret.nProt);
    auto &registro = Campo(b, "rllDataHoraRegistro", "DATA / HORA DO REGISTRO", 560, 84, 180);
    registro.Text = DataHora(ret.dhRegEvento);
    // DataHora blanks only a serial of exactly 0, hence the separate test for other very early
    // dates.
    registro.Visible = ret.dhRegEvento.Serial >= 2;  // 1899-12-31 and earlier: never registered
    (void)nome;
  }
  ReportBand &just = r.AddBand(BandKind::Title, "rlbJustificativa", 80);
  Rotulo(just, "rllTituloJustificativa", "JUSTIFICATIVA", 0, 4, 400, 18, secao);
  Caixa(just, "rliJustificativa", 0, 24, 740, 54);
  auto &rlmJustificativa = Memo(just, "rlmJustificativa", 4, 26, 732, 50, Px(12, false, "Arial"), false);
  // One builder for both parties. When there is a document, exactly one of emt and dest is set and
  // decides where name, tax number and address come from; without a document both are null. The
  // suffix keeps the control names of the two bands apart.
  const auto parteBloco = [&](const char *banda, const char *sufixo, const QString &tituloBloco, const TEmit *emt,
                              const TDest *dest) {
    ReportBand &b = r.AddBand(BandKind::Title, banda, 120);
    // An event can be printed without its document; the party's band is then built but hidden.
    b.Visible = fpNFe != nullptr;
    Rotulo(b, QString("rllTitulo") + sufixo, tituloBloco, 0, 4, 400, 18, secao);
    const QString s = sufixo;
    auto &nome = Campo(b, "rll" + s + "Nome", "NOME / RAZÃO SOCIAL", 0, 24, 560);
    auto &cnpj = Campo(b, "rll" + s + "CNPJ", "CNPJ / CPF", 560, 24, 180);
    auto &end = Campo(b, "rll" + s + "Endereco", "ENDEREÇO", 0, 54, 400);
    auto &bairro = Campo(b, "rll" + s + "Bairro", "BAIRRO / DISTRITO", 400, 54, 220);
    auto &cep = Campo(b, "rll" + s + "CEP", "CEP", 620, 54, 120);
    auto &cidade = Campo(b, "rll" + s + "Cidade", "MUNICÍPIO", 0, 84, 300);
    auto &fone = Campo(b, "rll" + s + "Fone", "FONE / FAX", 300, 84, 160);
    auto &uf = Campo(b, "rll" + s + "UF", "UF", 460, 84, 60);
    auto &ie = Campo(b, "rll" + s + "IE", "INSCRIÇÃO ESTADUAL", 520, 84, 220);
    // Must come before the first use of emt or dest: without a document both are null and the
    // conditional below would dereference dest.
    if (!fpNFe) return;
    // The two address types are brought to their common base so that a single reference, and the
    // same lines below, serve either party.
    const TEnderecoNFe &e = emt ? static_cast<const TEnderecoNFe &>(emt->EnderEmit)
                                 : static_cast<const TEnderecoNFe &>(dest->EnderDest);
    nome.Text = Q(emt ? emt->xNome : dest->xNome);
    cnpj.Text = Q(FormatarCNPJouCPF(emt ? emt->CNPJCPF : dest->CNPJCPF));
    end.Text = Q(Endereco(e));
    bairro.Text = Q(e.xBairro);
    cep.Text = Q(FormatarCEP(e.CEP));
    cidade.Text = Q(e.xMun);
    fone.Text = Q(FormatarFone(e.fone));
    uf.Text = Q(e.UF);
    ie.Text = Q(emt ? emt->IE : dest->IE);
  };
  // The address of Emit is taken only after testing fpNFe; the unused party is passed as null to
  // select the other one.
  parteBloco("rlbEmitente", "Emit", "EMITENTE", fpNFe ? &fpNFe->Emit : nullptr, nullptr);
  parteBloco("rlbDestinatario", "Dest", "DESTINATÁRIO / REMETENTE", nullptr, fpNFe ? &fpNFe->Dest : nullptr);

  ReportBand &cond = r.AddBand(BandKind::Title, "rlbCondUso", 40);
  auto &rotCond = Rotulo(cond, "RLLabel21", "CONDIÇÕES DE USO", 0, 4, 400, 18, secao);
  // The height of 12 is provisional; the frame is fitted to its memo at the end of this method,
  // after the text is known.
  auto &quadro = cond.Add<ReportPanel>("RLDraw50");
  quadro.SetBounds(0, 24, 740, 12);
  quadro.Frame.All(true);
  auto &condUso = Memo(quadro, "rlmCondUso", 4, 2, 732, 10, Px(11, false, "Arial"), true);
  auto &rotCorrecao = Rotulo(cond, "RLLabel6", "CORREÇÃO", 0, 40, 400, 18, secao);
  // Taken out of automatic alignment because its Top is set by hand once the band's height has
  // been decided.
  rotCorrecao.Align = ReportAlign::None;
  // The correction text has a band of its own, with a self-sizing memo, since its length varies.
  // Its heading sits at the foot of the previous band, so the two are shown and hidden together.
  ReportBand &corr = r.AddBand(BandKind::Summary, "rlbCorrecao", 20);
  corr.Frame.All(true);
  auto &correcao = Memo(corr, "rlmCorrecao", 4, 2, 732, 16, Px(12, false, "Arial"), true);

  ReportBand &rod = r.AddBand(BandKind::PageFooter, "rlbUsuario", 16);
  auto &usuario = Rotulo(rod, "rllUsuario", QString(), 0, 2, 400, 12, ReportFont("Arial", 7));
  auto &sistema = Rotulo(rod, "rllSistema", Q(d.Sistema), 340, 2, 400, 12, ReportFont("Arial", 8),
                         Qt::AlignRight | Qt::AlignTop);
  sistema.Visible = !d.Sistema.empty();
  // The print time is part of this label, so with no user name set it disappears as well.
  usuario.Visible = !d.Usuario.empty();
  usuario.Text = "DATA / HORA DA IMPRESSÃO: " + Q(FormatDateTime("dd/mm/yyyy hh:nn:ss", DateTime::Now())) + " - " +
                 Q(d.Usuario);

  // Bands by event type.
  using T = TpcnTpEvento;
  // The correction letter and the EPEC put their content in the conditions frame or the correction
  // band instead. The other types keep this block, even those that set no text for it, such as
  // teManifDestConfirmacao.
  const bool justificativa = !(tipo == T::teCCe || tipo == T::teEPECNFe);
  bool condicoes = true, correcaoVisivel = true;
  // Both flags start as true and each case turns off what its type doesn't use: teCCe keeps both
  // blocks, teCancelamento neither, and teEPECNFe keeps the conditions frame, which it reuses for
  // a description.
  switch (tipo) {
    case T::teCCe: break;
    case T::teCancelamento:
    case T::teManifDestConfirmacao:
    case T::teManifDestCiencia:
    case T::teManifDestDesconhecimento:
    case T::teManifDestOperNaoRealizada: condicoes = correcaoVisivel = false; break;
    case T::teEPECNFe: correcaoVisivel = false; break;
    case T::teInsucessoEntregaNFe:
    case T::teCancInsucessoEntregaNFe:
    case T::teConcFinanceira:
    case T::teCancConcFinanceira:
      correcaoVisivel = false;
      // Here the band itself stays visible, since condicoes is still true; just its heading and
      // frame are hidden.
      quadro.Visible = rotCond.Visible = false;
      break;
    default: break;
  }
  just.Visible = justificativa;
  cond.Visible = condicoes;
  rotCorrecao.Visible = correcaoVisivel;
  corr.Visible = correcaoVisivel;
  // The additional 20 make room for the correction heading, which is 18 high.
  cond.Height = correcaoVisivel ? 60 : 40;
  // Puts the heading on the band's lower edge: 60 - 18 = 42. This has to follow the line that sets
  // the height.
  rotCorrecao.Top = cond.Height - 18;
  cond.AutoExpand = true;

  // Texts by event type.
  const TDetEvento &det = ev.detEvento;
  const std::string quebra = d.CaractereQuebraDeLinha();
  // Turns the configured line-break marker into real breaks, then reduces CR LF pairs to the
  // single LF used in the other memo texts here.
  const auto linhas = [&](const std::string &t) { return Q(TrocarQuebrasDeLinhaDFe(t, quebra)).replace("\r\n", "\n"); };
  const auto valor = [](const Currency &v) { return Q(FormatFloat("#,###,###,###,##0.00", v)); };
  // Remains as the title for event types that the switch below doesn't name.
  QString tituloTexto = QStringLiteral("NOME DO EVENTO");
  switch (tipo) {
    case T::teCCe:
      tituloTexto = QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA");
      rotCond.Text = QStringLiteral("CONDIÇÕES DE USO");
      // Starts the numbered list on its own line: "com: I - as" becomes "com:" followed by a new
      // line with "I - as". The pattern needs the colon, so items II and III stay in the running
      // text.
      condUso.Text = linhas(det.xCondUso()).replace(QStringLiteral(": I"), QStringLiteral(":\nI"));
      correcao.Text = linhas(det.xCorrecao);
      break;
    case T::teCancelamento:
      tituloTexto = QStringLiteral("CANCELAMENTO DE NF-E");
      rlmJustificativa.Text = Q(det.xJust);
      break;
    case T::teManifDestConfirmacao: tituloTexto = QStringLiteral("CONFIRMAÇÃO DA OPERAÇÃO"); break;
    case T::teManifDestCiencia: tituloTexto = QStringLiteral("CIÊNCIA DA EMISSÃO/OPERAÇÃO"); break;
    case T::teManifDestDesconhecimento: tituloTexto = QStringLiteral("DESCONHECIMENTO DA OPERAÇÃO"); break;
    case T::teManifDestOperNaoRealizada:
      tituloTexto = QStringLiteral("OPERAÇÃO NÃO REALIZADA");
      rlmJustificativa.Text = Q(det.xJust);
      break;
    case T::teEPECNFe:
      tituloTexto = QStringLiteral("EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC");
      rotCond.Text = QStringLiteral("DESCRIÇÃO");
      // The conditions frame is reused for the summary of the note. The labels are padded to 16
      // characters, which lines up the colons in a fixed-width font.
      condUso.Text = "Destinatário    : " + Q(det.dest.CNPJCPF) + "\nValor da Nota   : " + valor(det.vNF) +
                     "\nValor do ICMS   : " + valor(det.vICMS) + "\nValor do ICMS ST: " + valor(det.vST);
      break;
    case T::tePedProrrog1:
    case T::tePedProrrog2: tituloTexto = QStringLiteral("EVENTO DE PEDIDO DE PRORROGAÇÃO"); break;
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2:
      tituloTexto = QStringLiteral("EVENTO DE CANCELAMENTO DO PEDIDO DE PRORROGAÇÃO");
      // The heading and frame for the conditions serve here to show the identifier of the request
      // being cancelled.
      rotCond.Text = QStringLiteral("Identificação do Pedido Cancelado");
      condUso.Text = Q(det.idPedidoCancelado);
      break;
    case T::teCancSubst:
      tituloTexto = QStringLiteral("CANCELAMENTO DE NF-E POR SUBSTITUIÇÃO");
      // The second line names the referenced note's key. Both share the justification memo, which
      // doesn't grow.
      rlmJustificativa.Text = Q(det.xJust) + "\n" + Q(det.chNFeRef);
      break;
    case T::teComprEntregaNFe:
      tituloTexto = QStringLiteral("EVENTO DE COMPROVANTE DE ENTREGA");
      rotCond.Text = QStringLiteral("DESCRIÇÃO");
      // The quotes around T make it literal text in the format, giving for instance
      // 2024-03-05T14:07:09.
      condUso.Text = "Destinatário: " + Q(det.xNome) + "\nData/Hora   : " +
                     Q(FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", det.dhEntrega.ToDateTime())) +
                     "\nNum. Doc.   : " + Q(det.nDoc);
      break;
    case T::teCancComprEntregaNFe:
      tituloTexto = QStringLiteral("EVENTO DE CANCELAMENTO DO COMPROVANTE DE ENTREGA");
      break;
    case T::teAtorInteressadoNFe: {
      tituloTexto = QStringLiteral("EVENTO DE ATOR INTERESSADO");
      rotCond.Text = QStringLiteral("ATOR");
      QStringList atores;
      // One line for each entry; an empty list leaves the frame without text.
      for (int i = 0; i < det.autXML.Count(); ++i) atores << "CNPJ/CPF: " + Q(det.autXML.Items(i)->CNPJCPF);
      condUso.Text = atores.join('\n');
      break;
    }
    case T::teInsucessoEntregaNFe:
      tituloTexto = QStringLiteral("INSUCESSO DE ENTREGA DE NFE");
      // This event and its cancellation carry their reason in xJustMotivo, not in the xJust that
      // the cancellations above read.
      rlmJustificativa.Text = Q(det.xJustMotivo);
      break;
    case T::teCancInsucessoEntregaNFe:
      tituloTexto = QStringLiteral("CANCELAMENTO DE INSUCESSO DE ENTREGA DE NFE");
      rlmJustificativa.Text = Q(det.xJustMotivo);
      break;
    case T::teConcFinanceira: tituloTexto = QStringLiteral("ECONF"); break;
    case T::teCancConcFinanceira: tituloTexto = QStringLiteral("CANCELAMENTO DE ECONF"); break;
    default: break;
  }
  titulo.Text = tituloTexto;
  // The same title appears in the page header and above the event's data. The chained calls rely
  // on both names existing in the layout built above.
  r.FindBand("rlbEvento")->Find<ReportLabel>("rllNomeEvento")->Text = tituloTexto;
  // Measured only now that the switch has set the text, since the height depends on how it wraps.
  // The memo sits 2 below the frame's top, so adding 4 leaves 2 free at each end.
  quadro.Height = condUso.Measure(condUso.Width) + 4;
  // Runs after the controls exist; passing true lets the Negrito setting decide the weight of the
  // bold data.
  AplicarFamilia(r, d.Fonte, true);
  // Keeping digits alone removes the "NFe" prefix of the identifier and leaves the access key as
  // the job's name.
  if (fpNFe) r.Print.JobTitle = Q(SomenteDigitosDFe(fpNFe->infNFe.ID));
}

void TfrlDANFeEventoRL::PreencherInfoPDF() {
  // Title and keywords describe the document, so without one they are left as they were and the
  // PDF is still written.
  if (!fpNFe) return;
  const TNFe &nfe = *fpNFe;
  // Follows the printer's setting for document numbers, so the PDF's title shows the number with
  // or without padding and separators.
  const std::string numero = NumeroNF(nfe, fpDANFe.FormatarNumeroDocumento);
  RLPDFFilter1.Title = Q("Evento - Nota fiscal nº " + numero);
  RLPDFFilter1.Keywords = Q("Número:" + numero + "; Data de emissão: " +
                            FormatDateTime("dd/mm/yyyy", nfe.Ide.dEmi.ToDateTime()) + "; Destinatário: " +
                            nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF +
                            "; Valor total: " + FormatFloat(",0.00", nfe.Total.ICMSTot.vNF));
}

void TfrlDANFeEventoRL::Imprimir(ZIZUzIVeDANFeRL &ADANFe, TInfEventoCollectionItem &AEvento, TNFe *ANFe) {
  // The form lives on the stack and is passed on by reference, so the preview or print run has to
  // be over before this returns. The PDF properties aren't filled in, as they are needed just for
  // saving.
  TfrlDANFeEventoRL form(ADANFe, AEvento, ANFe);
  TDFeReportFortes::AjustarReport(form.RLEvento, ADANFe.ConfigRelatorio());
  ProduzirRelatorioA4(form.RLEvento, form.RLPDFFilter1, ADANFe.MostraPreview);
}

void TfrlDANFeEventoRL::SalvarPDF(ZIZUzIVeDANFeRL &ADANFe, TInfEventoCollectionItem &AEvento, TNFe *ANFe,
                                  const QString &AFile) {
  TfrlDANFeEventoRL form(ADANFe, AEvento, ANFe);
  // Read once so that the report and the filter are set up from the same configuration.
  const TDFeReportConfig config = ADANFe.ConfigRelatorio();
  TDFeReportFortes::AjustarReport(form.RLEvento, config);
  TDFeReportFortes::AjustarFiltroPDF(form.RLPDFFilter1, config, AFile);
  form.PreencherInfoPDF();
  // The null stream means the target is the file that AjustarFiltroPDF set in the filter; that
  // call therefore has to come first.
  GravarRelatorioA4({&form.RLEvento}, form.RLPDFFilter1, nullptr);
}

void TfrlDANFeEventoRL::SalvarPDF(ZIZUzIVeDANFeRL &ADANFe, TInfEventoCollectionItem &AEvento, TNFe *ANFe,
                                  std::ostream &AStream) {
  TfrlDANFeEventoRL form(ADANFe, AEvento, ANFe);
  const TDFeReportConfig config = ADANFe.ConfigRelatorio();
  TDFeReportFortes::AjustarReport(form.RLEvento, config);
  // The stream version of the filter setup takes no file name; the output goes to AStream, which
  // the caller owns and must keep open during the call.
  TDFeReportFortes::AjustarFiltroStream(form.RLPDFFilter1, config);
  form.PreencherInfoPDF();
  GravarRelatorioA4({&form.RLEvento}, form.RLPDFFilter1, &AStream);
}

// ---- voiding report -----------------------------------------------------------------------------------------

TfrmNFeDAInutRL::TfrmNFeDAInutRL(ZIZUzIVeDANFeRL &ADANFe, TinutNFe &AInutNFe, TNFe *ANFe)
    : RLNFeInut(QStringLiteral("RLNFeInut")), fpDANFe(ADANFe), fpInutNFe(AInutNFe), fpNFe(ANFe) {
  RLNFeInut.Print.PreviewTitle = QStringLiteral("Inutilização - Retrato");
  RLPDFFilter1.Creator = QStringLiteral("Projeto VUDi (Componente NF-e)");
  RLPDFFilter1.Author = QStringLiteral("Gerado pelo gerador de relatórios do PDV");
  // As with the event form, the layout is filled while constructing, so the reply in AInutNFe must
  // already be there.
  Montar();
}

TfrmNFeDAInutRL::~TfrmNFeDAInutRL() = default;

void TfrmNFeDAInutRL::Montar() {
  Report &r = RLNFeInut;
  ZIZUzIVeDANFeRL &d = fpDANFe;
  // What is printed comes from the reply of the tax authority, not from the request. The document
  // isn't used in the layout at all; it serves just the PDF properties.
  const TRetInutNFe &ret = fpInutNFe.RetInutNFe;
  TDFeReportFortes::AjustarMargem(r, d.ConfigRelatorio());
  const auto cap = [](double pt) { return ReportFont("Times New Roman", pt); };
  {
    ReportBand &b = r.AddBand(BandKind::Title, "rlb_01_Titulo", 80);
    b.Frame.All(true);
    Rotulo(b, "rllTitulo", "INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", 0, 6, 740, 24, ReportFont("Times New Roman", 16, true),
           Qt::AlignHCenter | Qt::AlignTop);
    Rotulo(b, "rllLinha1", "Não possui valor fiscal, simples representação do fato indicado abaixo.", 0, 34, 740, 20,
           cap(13), Qt::AlignHCenter | Qt::AlignTop);
    Rotulo(b, "rllLinha2", "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.", 0, 54, 740, 20, cap(13),
           Qt::AlignHCenter | Qt::AlignTop);
  }
  {
    ReportBand &b = r.AddBand(BandKind::Title, "rlb_03_Inutilizacao", 220);
    b.Frame.All(true);
    // The band keeps its 220 whatever the justification's length; the memo inside ends at 146 + 70
    // = 216, so a longer text doesn't push the layout down.
    b.AutoExpand = false;
    Rotulo(b, "rllTituloInut", "INUTILIZAÇÃO DE NUMERAÇÃO", 4, 4, 400, 16, ReportFont("Times New Roman", 11, true));
    // Counterpart of Campo for this report: boxes 36 high instead of 30, in Times New Roman, so
    // the rows sit at 24, 60 and 96. The widths of each row add up to 740, for example 200 + 540;
    // a changed width has to be made up for by its neighbour.
    const auto campo = [&](const QString &nome, const QString &titulo, double x, double y, double w, bool negrito = false,
                           Qt::Alignment al = Qt::AlignLeft) -> ReportLabel & {
      Caixa(b, nome + "Caixa", x, y, w, 36);
      Rotulo(b, nome + "Tit", titulo, x + 3, y + 2, w - 6, 11, cap(7));
      // The caller chooses just the horizontal alignment; the vertical one is added here.
      return Rotulo(b, nome, QString(), x + 3, y + 14, w - 6, 20, ReportFont("Times New Roman", 13, negrito),
                    al | Qt::AlignTop);
    };
    campo("rllOrgao", "ORGÃO", 0, 24, 200, false, Qt::AlignHCenter).Text = QString::number(ret.cUF);
    campo("rllTipoAmbiente", "AMBIENTE", 200, 24, 540, true).Text = Ambiente(ret.tpAmb);
    campo("rllAno", "ANO", 0, 60, 120).Text = QString::number(ret.ano);
    campo("rllModelo", "MODELO", 120, 60, 120).Text = QString::number(ret.Modelo);
    campo("rllSerie", "SÉRIE", 240, 60, 120).Text = QString::number(ret.Serie);
    // The voided range includes both ends: 10 and 15 print as "10 a 15", and a single number as
    // "10 a 10".
    campo("rllNumeracao", "NÚMERAÇÃO INUTILIZADA", 360, 60, 380).Text =
        QString::number(ret.nNFIni) + " a " + QString::number(ret.nNFFin);
    // Unlike in the event report, the status is shown even when it is 0.
    campo("rllStatus", "STATUS", 0, 96, 400).Text = QString::number(ret.cStat) + " - " + Q(ret.xMotivo);
    // Without a receipt date DataHora is empty and the protocol number stands alone.
    campo("rllProtocolo", "Nº PROTOCOLO", 400, 96, 340).Text = Q(ret.nProt) + " " + DataHora(ret.dhRecbto);
    Rotulo(b, "rllTituloJustificativa", "JUSTIFICATIVA", 4, 134, 300, 11, cap(7));
    auto &j = Memo(b, "rllJustificativa", 4, 146, 699, 70, cap(13), false);
    // The reply may hold the configured break marker; it is converted as in the event report, so
    // the memo sees plain LF breaks.
    j.Text = Q(TrocarQuebrasDeLinhaDFe(ret.xJust, d.CaractereQuebraDeLinha())).replace("\r\n", "\n");
  }
  {
    ReportBand &b = r.AddBand(BandKind::PageFooter, "rlb_07_Rodape", 20);
    LinhaH(b, "rliRodape", 0, 2, 740);
    Rotulo(b, "rllDataHoraImpressao",
           "DATA E HORA DA IMPRESSÃO: " + Q(FormatDateTime("dd/mm/yyyy hh:nn:ss", DateTime::Now())), 0, 5, 370, 13,
           cap(9));
    // The system, else the user, else the product's credit line.
    const std::string credito = !d.Sistema.empty() ? d.Sistema
                                : !d.Usuario.empty() ? d.Usuario
                                                     : TVUDiDFeReport::SistemaPadrao();
    // Date and credit share the footer, 370 each, aligned to opposite edges of the 740 width.
    Rotulo(b, "rllblSistema", Q(credito), 370, 5, 370, 13, cap(9), Qt::AlignRight | Qt::AlignTop);
  }
  r.Print.JobTitle = QStringLiteral("Inutilização");
  // With false, family and size follow the settings but bold stays as designed, so Negrito has no
  // effect on this report.
  AplicarFamilia(r, d.Fonte, false);
}

void TfrmNFeDAInutRL::PreencherInfoPDF() {
  // The voiding concerns a range of numbers and may have no document; title and keywords are then
  // left alone.
  if (!fpNFe) return;
  const TNFe &nfe = *fpNFe;
  // The number is padded to nine digits here whatever FormatarNumeroDocumento says, unlike in the
  // event report.
  const std::string numero = FormatFloat("000,000,000", nfe.Ide.nNF);
  RLPDFFilter1.Title = Q("Inutilização - Nota fiscal nº " + numero);
  RLPDFFilter1.Keywords = Q("Número:" + numero + "; Data de emissão: " +
                            FormatDateTime("dd/mm/yyyy", nfe.Ide.dEmi.ToDateTime()) + "; Destinatário: " +
                            nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF);
}

void TfrmNFeDAInutRL::Imprimir(ZIZUzIVeDANFeRL &ADANFe, TinutNFe &AInutNFe, TNFe *ANFe) {
  // Built anew for each call, so settings changed between two calls take effect in the next one.
  TfrmNFeDAInutRL form(ADANFe, AInutNFe, ANFe);
  TDFeReportFortes::AjustarReport(form.RLNFeInut, ADANFe.ConfigRelatorio());
  ProduzirRelatorioA4(form.RLNFeInut, form.RLPDFFilter1, ADANFe.MostraPreview);
}

void TfrmNFeDAInutRL::SalvarPDF(ZIZUzIVeDANFeRL &ADANFe, TinutNFe &AInutNFe, TNFe *ANFe, const QString &AFile) {
  TfrmNFeDAInutRL form(ADANFe, AInutNFe, ANFe);
  const TDFeReportConfig config = ADANFe.ConfigRelatorio();
  TDFeReportFortes::AjustarReport(form.RLNFeInut, config);
  // Sets up the filter for the file AFile before GravarRelatorioA4 is called with a null stream,
  // which makes the filter's file the target.
  TDFeReportFortes::AjustarFiltroPDF(form.RLPDFFilter1, config, AFile);
  form.PreencherInfoPDF();
  GravarRelatorioA4({&form.RLNFeInut}, form.RLPDFFilter1, nullptr);
}

void TfrmNFeDAInutRL::SalvarPDF(ZIZUzIVeDANFeRL &ADANFe, TinutNFe &AInutNFe, TNFe *ANFe, std::ostream &AStream) {
  TfrmNFeDAInutRL form(ADANFe, AInutNFe, ANFe);
  const TDFeReportConfig config = ADANFe.ConfigRelatorio();
  TDFeReportFortes::AjustarReport(form.RLNFeInut, config);
  TDFeReportFortes::AjustarFiltroStream(form.RLPDFFilter1, config);
  form.PreencherInfoPDF();
  // Passing the stream's address sends the PDF there instead of to a file; it is written before
  // the form is destroyed on return.
  GravarRelatorioA4({&form.RLNFeInut}, form.RLPDFFilter1, &AStream);
}
