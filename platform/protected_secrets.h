// Secrets of the settings files kept encrypted under a per-user key that lives outside those files.
#pragma once

#include <string>
#include <string_view>

// The protected form: "@PDV1:" + Base64 of nonce, AES-256-GCM cipher text and
// tag. The marker cannot start a Base64 text, so the forms written before
// (clear text, Base64 of a masked password) are told apart. An empty secret
// stays empty. The key (32 random bytes, mode 0600) is created on first use in
// $PDV_SECRET_KEY_FILE, else $XDG_CONFIG_HOME/pdv/secret.key, else
// ~/.config/pdv/secret.key; a key that cannot be made or read raises.
std::string ProtectSecret(std::string_view clear);

// A protected value decrypted; a value without the marker is clear text and
// returned as it is. A protected value that was altered or made under another
// key raises an Exception.
std::string UnprotectSecret(std::string_view stored);

bool IsProtectedSecret(std::string_view stored);
