#pragma once

// The operator's text printed with the bank slips: its file is read into the
// shared line array gLinhas, from which every slip takes "Linha000".."Linha121".

#include <QByteArray>
#include <QString>
#include <array>

namespace bank {

inline constexpr int LinhasDoTexto = 118; // lines of the file that are used
inline constexpr int ColunasDoTexto = 70; // characters kept of each line
using Linhas = std::array<QString, 122>;

// The text of a file's bytes: UTF-8 when they are valid UTF-8 (a byte-order
// mark dropped), else Windows-1252, the code page the old files are in.
QString decodeTextFile(const QByteArray &bytes);

// The slots of gLinhas for a text: its first 118 lines (a line ends at CR,
// LF or CR LF; the last one needs no end), each cut to 70 characters, then
// one empty slot, then each extra text that is not empty, as long as slots
// remain (a fourth extra after a text of 118 lines has no slot and is left out).
Linhas linhasDoTexto(const QString &text, const std::array<QString, 4> &extras = {});

} // namespace bank

// Reads the file named by gArquivoTexto into gLinhas. False, with gLinhas
// untouched, when the file cannot be read.
bool Carrega_Texto(const QString &extra1 = {}, const QString &extra2 = {},
                   const QString &extra3 = {}, const QString &extra4 = {});
