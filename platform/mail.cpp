// TVUDiMail: the message in MIME form, sent over libcurl's SMTP with the server always verified.
#include "platform/mail.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/database_files.h"

namespace {

// EVP_EncodeBlock writes four characters for every three bytes begun and then a closing NUL, hence
// the extra byte in the buffer. Four bytes of input reserve 4 * 2 + 1 = 9 characters; the call
// returns 8, and the resize drops the NUL.
std::string Base64(const std::string &dados) {
  std::string out(4 * ((dados.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                reinterpret_cast<const unsigned char *>(dados.data()), static_cast<int>(dados.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Base64 cut in lines of 76 characters, each ended by CR LF.
std::string Base64EmLinhas(const std::string &dados) {
  const std::string b = Base64(dados);
  std::string out;
  // substr stops at the end of the text, so the last line may be shorter: 100 characters give
  // lines of 76 and 24. Empty data gives no line at all.
  for (size_t i = 0; i < b.size(); i += 76) out += b.substr(i, 76) + "\r\n";
  return out;
}

// Only bytes 32 to 126 pass. One tab or one byte of a UTF-8 accent is enough to send the whole
// header text encoded.
bool SoAscii(const std::string &s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 32 && c < 127; });
}

// A header text with characters outside ASCII goes in the encoded-word form.
std::string TextoCabecalho(const std::string &s) { return SoAscii(s) ? s : "=?UTF-8?B?" + Base64(s) + "?="; }

// A line break inside an address, name or subject would end its header line and turn the rest into
// another header, so values placed in headers pass through here first.
std::string SemQuebras(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
  return s;
}

// CR LF goes between the lines and not after the last. No lines and a single empty line both give
// an empty text, which MontarMensagem takes as no alternative body.
std::string Juntar(const std::vector<std::string> &linhas) {
  std::string out;
  for (size_t i = 0; i < linhas.size(); ++i) out += (i ? "\r\n" : "") + linhas[i];
  return out;
}

// The twelve random bytes become 24 hexadecimal digits. The "_" in the prefix is not in the Base64
// alphabet, so no encoded line of a part can be mistaken for the boundary.
std::string Fronteira() {
  unsigned char r[12];
  RAND_bytes(r, sizeof r);
  static const char *hex = "0123456789abcdef";
  std::string s = "=_PDV_";
  for (unsigned char c : r) {
    s += hex[c >> 4];
    s += hex[c & 15];
  }
  return s;
}

std::string DataRfc() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S %z", &tm);
  return buf;
}

// The result is a complete part: headers, blank line, encoded text. It ends in CR LF even when the
// text is empty, so a caller can put a boundary straight after it.
std::string ParteTexto(const std::string &tipo, const std::string &texto) {
  return "Content-Type: " + tipo + "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         Base64EmLinhas(texto);
}

// The read position of one transfer. The text is not owned and must stay unchanged until
// curl_easy_perform returns.
struct Leitura {
  const std::string *dados;
  size_t pos = 0;
};

// libcurl calls this until it returns 0, the end of the message. With 20000 bytes and room for
// 16384, the calls return 16384, 3616 and 0.
size_t Ler(char *buf, size_t tam, size_t n, void *ud) {
  auto *l = static_cast<Leitura *>(ud);
  const size_t resta = l->dados->size() - l->pos;
  const size_t k = std::min(resta, tam * n);
  std::memcpy(buf, l->dados->data() + l->pos, k);
  l->pos += k;
  return k;
}

}  // namespace

TVUDiMail::~TVUDiMail() {
  // The list is moved out first: a notice may call RemoverAvisoDeRemocao on this object, which
  // would otherwise erase from the vector being walked.
  auto avisos = std::move(FAvisos);
  for (auto &[dono, aviso] : avisos)
    if (aviso) aviso();
}

// An owner has at most one notice; registering again replaces the earlier one and moves it to the
// end of the calling order.
void TVUDiMail::AdicionarAvisoDeRemocao(const void *Dono, std::function<void()> Aviso) {
  RemoverAvisoDeRemocao(Dono);
  FAvisos.emplace_back(Dono, std::move(Aviso));
}

void TVUDiMail::RemoverAvisoDeRemocao(const void *Dono) {
  FAvisos.erase(std::remove_if(FAvisos.begin(), FAvisos.end(), [&](const auto &a) { return a.first == Dono; }),
                FAvisos.end());
}

// Server settings, sender, ReadingConfirmation, the removal notices and the last built message
// stay, so the object can go on to another message.
void TVUDiMail::Clear() {
  FPara.clear();
  FCC.clear();
  FBCC.clear();
  FReplyTo.clear();
  Subject.clear();
  Body.clear();
  AltBody.clear();
  ClearAttachments();
}

void TVUDiMail::AddAddress(const std::string &Email, const std::string &Nome) { FPara.push_back({Email, Nome}); }
void TVUDiMail::AddCC(const std::string &Email, const std::string &Nome) { FCC.push_back({Email, Nome}); }
void TVUDiMail::AddBCC(const std::string &Email) { FBCC.push_back(Email); }
void TVUDiMail::AddReplyTo(const std::string &Email, const std::string &Nome) { FReplyTo.push_back({Email, Nome}); }
void TVUDiMail::ClearAttachments() { FAnexos.clear(); }

void TVUDiMail::AddAttachment(const std::string &NomeArquivo, const std::string &) {
  Anexo a;
  a.Arquivo = NomeArquivo;
  // Both separators count on every platform: "C:\docs\nota.pdf" is attached as "nota.pdf".
  const auto barra = NomeArquivo.find_last_of("/\\");
  a.Nome = barra == std::string::npos ? NomeArquivo : NomeArquivo.substr(barra + 1);
  // Only the path is kept here. MontarMensagem reads the file, so it must still exist at Send, and
  // its contents at that moment are what goes out.
  a.DeArquivo = true;
  FAnexos.push_back(std::move(a));
}

void TVUDiMail::AddAttachment(std::istream &AStream, const std::string &Nome) {
  // A stream already read to its end carries a fail state that would make seekg do nothing, so the
  // state is cleared first.
  AStream.clear();
  AStream.seekg(0);
  Anexo a;
  a.Nome = Nome;
  // The bytes are copied now, so the caller may destroy the stream before Send.
  a.Dados.assign(std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>());
  FAnexos.push_back(std::move(a));
}

std::string TVUDiMail::MontarMensagem() const {
  auto lista = [](const std::vector<Endereco> &l) {
    std::string out;
    for (const auto &e : l) {
      if (!out.empty()) out += ", ";
      const std::string email = SemQuebras(e.Email);
      out += e.Nome.empty() ? email : "\"" + TextoCabecalho(SemQuebras(e.Nome)) + "\" <" + email + ">";
    }
    return out;
  };
  const std::string de = SemQuebras(From);
  std::string m = "Date: " + DataRfc() + "\r\n";
  m += "From: " + (FromName.empty() ? de : "\"" + TextoCabecalho(SemQuebras(FromName)) + "\" <" + de + ">") + "\r\n";
  // FBCC gets no header, as every recipient would see it; Send puts those addresses in the
  // envelope only.
  if (!FPara.empty()) m += "To: " + lista(FPara) + "\r\n";
  if (!FCC.empty()) m += "Cc: " + lista(FCC) + "\r\n";
  if (!FReplyTo.empty()) m += "Reply-To: " + lista(FReplyTo) + "\r\n";
  m += "Subject: " + TextoCabecalho(SemQuebras(Subject)) + "\r\n";
  if (ReadingConfirmation) m += "Disposition-Notification-To: " + de + "\r\n";
  m += "MIME-Version: 1.0\r\n";

  const std::string corpo = Juntar(Body), alternativo = Juntar(AltBody);
  std::string texto;
  // The joined texts are compared, so equal bodies go out once, as plain text. When they differ,
  // the plain part comes first and the HTML last, because multipart/alternative lists the
  // preferred form last.
  if (!alternativo.empty() && alternativo != corpo) {
    const std::string b2 = Fronteira();
    texto = "Content-Type: multipart/alternative; boundary=\"" + b2 + "\"\r\n\r\n--" + b2 + "\r\n" +
            ParteTexto("text/plain", alternativo) + "--" + b2 + "\r\n" + ParteTexto("text/html", corpo) + "--" + b2 +
            "--\r\n";
  } else {
    texto = ParteTexto("text/plain", corpo);
  }
  // texto starts with its own Content-Type line. Without attachments that line completes the
  // message headers; with them the same text becomes the first part of the multipart/mixed body.
  if (FAnexos.empty()) return m + texto;

  const std::string b1 = Fronteira();
  m += "Content-Type: multipart/mixed; boundary=\"" + b1 + "\"\r\n\r\n";
  m += "--" + b1 + "\r\n" + texto;
  for (const Anexo &a : FAnexos) {
    std::string dados = a.Dados;
    if (a.DeArquivo) {
      RefuseDatabaseFile(a.Arquivo, "anexo");
      std::ifstream in(a.Arquivo, std::ios::binary);
      // Raised before Send opens a connection, and before FUltimaMensagem is assigned, so that
      // still holds the previous message.
      if (!in) throw EVUDiMailException("Erro ao enviar e-mail: anexo não encontrado: " + a.Arquivo);
      dados.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string nome = SemQuebras(a.Nome);
    m += "--" + b1 + "\r\nContent-Type: application/octet-stream; name=\"" + nome +
         "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + nome +
         "\"\r\n\r\n" + Base64EmLinhas(dados);
  }
  return m + "--" + b1 + "--\r\n";
}

void TVUDiMail::Send() {
  if (Host.empty()) throw EVUDiMailException("Erro ao enviar e-mail: servidor SMTP não informado");
  if (FPara.empty() && FCC.empty() && FBCC.empty())
    throw EVUDiMailException("Erro ao enviar e-mail: nenhum destinatário informado");
  if (!CABundle.empty()) RefuseDatabaseFile(CABundle, "lista de autoridades certificadoras");
  // Built once, before the loop: each attempt sends the same bytes, date and boundaries, and
  // attached files are read a single time.
  FUltimaMensagem = MontarMensagem();

  // SetSSL alone is implicit TLS on any port. With both flags, port 465 is implicit and 587 is
  // STARTTLS. SetTLS alone is STARTTLS even on 465, and neither flag means plain SMTP.
  const bool implicito = SetSSL && (!SetTLS || Port == "465");
  const bool starttls = !implicito && SetTLS;
  const std::string url = std::string(implicito ? "smtps://" : "smtp://") + Host + ":" + (Port.empty() ? "25" : Port);

  std::string erro;
  const int tentativas = std::max(1, Attempts);
  for (int t = 0; t < tentativas; ++t) {
    CURL *curl = curl_easy_init();
    if (!curl) throw EVUDiMailException("Erro ao enviar e-mail: falha ao iniciar o envio");
    curl_slist *rcpt = nullptr;
    for (const auto &e : FPara) rcpt = curl_slist_append(rcpt, SemQuebras(e.Email).c_str());
    for (const auto &e : FCC) rcpt = curl_slist_append(rcpt, SemQuebras(e.Email).c_str());
    for (const auto &e : FBCC) rcpt = curl_slist_append(rcpt, SemQuebras(e).c_str());
    // A new reader for each attempt, so a retry starts at byte 0 and not where the failed one
    // stopped.
    Leitura leitura{&FUltimaMensagem};
    char buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl copies string options, so this temporary may die at once. The recipient list, the
    // reader and the error buffer are kept as pointers and must live until the transfer is over.
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + SemQuebras(From) + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, Ler);
    curl_easy_setopt(curl, CURLOPT_READDATA, &leitura);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, buffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeOutMs));
    // This limit covers a whole attempt, connecting included. Three attempts at 30000 ms can hold
    // the caller for about 90 seconds.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeOutMs));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CABundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, CABundle.c_str());
    // CURLUSESSL_ALL makes the attempt fail when the server offers no STARTTLS, instead of going
    // on unencrypted.
    if (starttls) curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!Username.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, Username.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
    }
    const CURLcode rc = curl_easy_perform(curl);
    // libcurl may leave the buffer empty, and then the general text for the code is used. Each
    // attempt overwrites erro, so the exception carries the last failure.
    erro = buffer[0] ? buffer : curl_easy_strerror(rc);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) return;
  }
  throw EVUDiMailException("Erro ao enviar e-mail: " + erro);
}
