// The program's self-update: the signature check of a downloaded program file and the swap that keeps a backup.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The update settings of the program's settings file, section "Atualizacao": "URL" (the HTTPS address of
// the new program file; its detached signature is published at the same address with ".sig" added),
// "ChavePublica" (the publisher's public key in PEM, kept protected so it cannot be swapped by editing the
// file) and the optional "CA" (a CA bundle for the download server; the system's store otherwise).
struct TConfigAtualizacao {
  std::string Url, ChavePublicaPem, CA;
};
// Raises an Exception with a Portuguese message when the address or the pinned key is missing, the
// address is not HTTPS, or the key is not in the protected form.
TConfigAtualizacao LerConfigAtualizacao();

// True when `assinatura` is a valid signature of `dados` by the key (Ed25519, or RSA / ECDSA over SHA-256).
bool AssinaturaConfere(std::string_view dados, std::string_view assinatura, std::string_view chavePublicaPem);

// The backup's name: "OLD" before the extension (X.exe gives XOLD.exe).
std::filesystem::path NomeBackup(const std::filesystem::path &programa);

// The old backup deleted, the program renamed to the backup's name and `novo` renamed to the program's
// name. When the last step fails, the program is put back and an Exception raised.
void TrocarPrograma(const std::filesystem::path &programa, const std::filesystem::path &novo);
