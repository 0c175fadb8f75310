#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The installation settings, kept in a file beside the program and written
// only by the first-installation step.
struct Instalacao
{
    static constexpr const char *NomeArquivo = "Quintavela.cfg";

    QString empresa;        // managing company, padded to 40 characters
    QString adminLogin;     // built-in administrator's login name
    QString adminSenha;     // its password, as Transforma_Mestre leaves it
    QDate dataMinima;       // earliest date accepted by date fields
    QDate dataMaxima;       // latest date accepted by date fields
    QString pastaImpressao; // when set, direct printing writes PDF files here
    // When set (an absolute path), the databases and the files the program
    // writes by itself lie there, apart from the program's own files.
    QString pastaDados;
    // The user code whose alteration of a settled receipt with its payment
    // date cleared reopens the receipt.
    int usuarioReabertura = usuarioReaberturaPadrao();

    static QDate dataMinimaPadrao() { return QDate(1900, 1, 1); }
    static QDate dataMaximaPadrao() { return QDate(2099, 12, 31); }
    static constexpr int usuarioReaberturaPadrao() { return 517; }

    // Reads the file; on failure returns nothing and a Portuguese reason.
    static std::optional<Instalacao> carrega(const QString &arquivo, QString *erro);
    // The settings held in `bytes`, as carrega reads them; on failure
    // returns nothing and which value is damaged, in words. *chaves: the
    // names the file gives a value that is not blank (the others take their
    // defaults).
    static std::optional<Instalacao> interpreta(const QByteArray &bytes, QString *motivo,
                                                QStringList *chaves = nullptr);
    // Writes the file whole or not at all.
    bool grava(const QString &arquivo, QString *erro) const;
};

// The settings of this run (dates limits, direct-print folder).
const Instalacao &instalacaoAtual();
void defineInstalacao(const Instalacao &i);
