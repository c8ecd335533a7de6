// Text between UTF-8 and the 8-bit code pages of settings files and printers.
#pragma once

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);

// Bytes of a text file as UTF-8: kept when they are UTF-8 already (a UTF-8
// byte-order mark is dropped), else each byte read as CP1252, the system's ANSI
// code page of the files the till has written before.
std::string TextFileToUtf8(std::string_view bytes);
