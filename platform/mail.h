// TVUDiMail: e-mail over SMTP (plain, STARTTLS or implicit TLS with a verified server), MIME with attachments, retries.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "platform/exception.h"

class EVUDiMailException : public Exception {
 public:
  using Exception::Exception;
};

class TVUDiMail {
 public:
  TVUDiMail() = default;
  // Components linked to this one are told, so their links never dangle.
  ~TVUDiMail();
  TVUDiMail(const TVUDiMail &) = delete;
  TVUDiMail &operator=(const TVUDiMail &) = delete;

  // Server and sender.
  std::string Host;
  std::string Port = "25";
  std::string Username;
  std::string Password;  // kept in memory only, never written anywhere
  std::string From;
  std::string FromName;
  // SetSSL: TLS from the first byte (port 465); SetTLS: STARTTLS, required. With both on,
  // port 465 speaks implicit TLS and any other port STARTTLS, as the shops' providers expect.
  bool SetSSL = false;
  bool SetTLS = false;
  // The server's certificate is always verified: against this file of authorities, else the system's.
  std::string CABundle;
  int Attempts = 1;         // sends tried before the failure is reported
  int TimeOutMs = 30000;    // per connection and per exchange
  std::string DefaultCharset = "UTF-8";
  std::string IDECharset = "CP1252";
  bool ReadingConfirmation = false;
  bool UseThread = false;  // kept for the settings; sending always runs on the caller's thread

  // Message.
  std::string Subject;
  std::vector<std::string> Body;     // HTML when AltBody differs from it, else plain text
  std::vector<std::string> AltBody;  // plain-text alternative of an HTML body

  // Empties recipients, subject, bodies and attachments.
  void Clear();
  void AddAddress(const std::string &Email, const std::string &Nome = "");
  void AddCC(const std::string &Email, const std::string &Nome = "");
  void AddBCC(const std::string &Email);
  void AddReplyTo(const std::string &Email, const std::string &Nome = "");
  void ClearAttachments();
  // A file attached under its own name; a missing file is reported by Send.
  void AddAttachment(const std::string &NomeArquivo, const std::string &Descricao = "");
  // The stream's bytes from its start, attached under the given name.
  void AddAttachment(std::istream &AStream, const std::string &Nome);

  // Sends the message; raises EVUDiMailException "Erro ao enviar e-mail: ..." after the last attempt.
  void Send();

  // The message as it goes over the wire (headers and MIME body), for tests.
  const std::string &UltimaMensagem() const { return FUltimaMensagem; }

  void AdicionarAvisoDeRemocao(const void *Dono, std::function<void()> Aviso);
  void RemoverAvisoDeRemocao(const void *Dono);

 private:
  struct Endereco {
    std::string Email, Nome;
  };
  struct Anexo {
    std::string Nome, Arquivo, Dados;
    bool DeArquivo = false;
  };
  std::string MontarMensagem() const;

  std::vector<Endereco> FPara, FCC, FReplyTo;
  std::vector<std::string> FBCC;
  std::vector<Anexo> FAnexos;
  std::vector<std::pair<const void *, std::function<void()>>> FAvisos;
  std::string FUltimaMensagem;
};
