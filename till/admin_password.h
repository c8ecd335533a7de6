// The administrator password of the settings: a salted scrypt hash in a file beside the program that only
// its owner may read. There is no default: until an administrator sets it, no typed text matches.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace SenhaAdministrador {

// "SenhaAdministrador.dat" beside the program.
std::filesystem::path Arquivo();
// True once a password was set.
bool Definida();
// Stores the hash of `senha` (mode 0600, replacing the file at once); an empty password or a file that
// cannot be written raises an Exception.
void Definir(const QString &senha);
// True when a password is set and `senha` is it.
bool Confere(const QString &senha);

// The stored form: "scrypt$N$r$p$" + Base64 salt + "$" + Base64 key (EVP_KDF scrypt, 16-byte salt).
std::string GerarHash(std::string_view senha);
// True when `senha` gives the stored hash; a malformed hash matches nothing.
bool ConfereHash(std::string_view hash, std::string_view senha);

}  // namespace SenhaAdministrador
