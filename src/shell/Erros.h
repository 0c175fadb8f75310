#pragma once

// The error table that a save fills with every problem it finds, shown at
// once by frmErros. "Erro Fatal" rows forbid the save; "Alerta de Erro" rows
// let the operator save anyway.

#include <QString>
#include <QVariant>
#include <QVector>
#include <array>

class QWidget;

inline const QString ErroFatal = QStringLiteral("Erro Fatal");
inline const QString AlertaErro = QStringLiteral("Alerta de Erro");

class TabelaErros
{
public:
    // Rows the list always offers; findings beyond them are kept too (a fatal
    // one must never be lost), numbered on from 21.
    static constexpr int Linhas = 20;

    // Empties every cell; the next finding goes to row 1.
    void limpa();
    // Writes (row number, kind, message) into the next free row.
    void adiciona(const QString &tipo, const QString &mensagem);
    void fatal(const QString &mensagem) { adiciona(ErroFatal, mensagem); }
    void alerta(const QString &mensagem) { adiciona(AlertaErro, mensagem); }

    // The next free row (1 when empty).
    int proximaLinha() const { return int(m_linhas.size()) + 1; }
    // Rows 1 .. linhas(); at least 20.
    int linhas() const { return std::max(Linhas, int(m_linhas.size())); }
    // Row 1.., column 0 (row number), 1 (kind) or 2 (message); empty when free.
    QVariant celula(int linha, int coluna) const;
    bool temErro() const { return !m_linhas.isEmpty(); }
    bool temFatal() const;

private:
    QVector<std::array<QVariant, 3>> m_linhas;
};

extern TabelaErros gErros;

// After a validation filled gErros: sets gTemErro; with rows, shows frmErros
// modally and, when the operator may not or will not save, puts gCancela back
// to false and answers false. True: go on and save.
bool Pode_Gravar(QWidget *parent = nullptr);
