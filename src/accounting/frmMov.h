#pragma once

#include "shell/Cadastro.h"

#include <QDate>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class DateEdit;
class MaskedEdit;
class NumberEdit;
} // namespace ui

namespace msgMov {
inline const QString NaoCadastrado =
    QStringLiteral("Lançamento não cadastrado, Utilize o botão Novo ou \"Alt + N\" para novos "
                   "lançamentos !");
inline const QString DataInvalida = QStringLiteral("Todo lançamento deve ter uma data válida!");
inline const QString NumeroObrigatorio =
    QStringLiteral("O Campo Número do Lançamento é Obrigatório !");
inline const QString DebitoObrigatorio = QStringLiteral("A conta de Débito é Obrigatória !");
inline const QString DebitoIrregular =
    QStringLiteral("Conta a Débito Não Cadastrada ou Irregular, verifique o Plano de Contas !");
inline const QString CreditoObrigatorio = QStringLiteral("A conta de Crédito é Obrigatória !");
inline const QString CreditoIrregular =
    QStringLiteral("Conta a Crédito Não Cadastrada ou Irregular, verifique o Plano de Contas !");
inline const QString ContaPesquise = QStringLiteral("Conta Não Cadastrada, pesquise !");
inline const QString ContaIrregular = QStringLiteral("*** Conta Não Cadastrada ou Irregular ***");
} // namespace msgMov

// "Lançamentos Gerais": the journal of the year of work (table "Mov" + two
// digits). Mode 4 is the choice of the year; entries are shown by number,
// added with "&Novo" (the number shown after the save is the one stored),
// changed and deleted.
class frmMov : public Cadastro
{
    Q_OBJECT
public:
    enum { EscolhaAno = 4 };

    explicit frmMov(QWidget *parent = nullptr);

    ui::DateEdit *tdbAno = nullptr;
    QGroupBox *fraAtiva = nullptr;
    ui::MaskedEdit *mskCodigo = nullptr;
    ui::DateEdit *tdbData = nullptr;
    ui::MaskedEdit *mskDeb = nullptr;
    ui::MaskedEdit *mskCre = nullptr;
    QLineEdit *txtNrDoc = nullptr;
    ui::NumberEdit *tdbVlrcont = nullptr;
    QLineEdit *txtHist = nullptr;
    QLabel *lblDebito = nullptr;
    QLabel *lblCredito = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdTrocaano = nullptr;
    QPushButton *cmdPesqPCta = nullptr;
    QPushButton *cmdNovo = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdSair = nullptr;

    QString tabelaAtual() const { return m_tabela; }
    int anoAtual() const { return m_ano; }
    qint64 proximoNumero() const { return m_proximo; }

    // Leaving the year field: the year checked, stored and its journal opened.
    bool Confirma_Ano();
    // The year the field holds (this year while it is empty); 0 when not whole.
    int anoDigitado() const;
    void NovoLancamento();
    void Altera_Ano();
    void Pesquisa_Conta();

protected:
    QString tabela() const override { return m_tabela; }
    QString colunaChave() const override { return QStringLiteral("codauto"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    QVariant parametroChave(const QString &chave) const override { return chave.toLongLong(); }
    void mostraRegistro(const db::Row &registro) override;
    void Limpa_Mascaras() override;
    QString chaveAtual() const override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    void depoisDeGravar(const QString &chave, bool eraNovo) override;
    void abrePesquisa() override;
    QString tituloPesquisa() const override { return QStringLiteral("Pesquisa de Lançamentos"); }
    QString chaveDaPesquisa(const QString &codigo) const override;
    void depoisDoModo(int modo) override;
    bool preparaJanela() override;

private:
    // The account's name beside its field; empty field: the label is left.
    void mostraNomeConta(ui::MaskedEdit *campo, QLabel *rotulo, const QString &semConta);
    bool contaExiste(const QString &codigo) const;
    QString nomeConta(const QString &codigo) const;
    static QString numeroDe(const QString &texto);
    void previsaoNumero();

    int m_ano = 0;
    QString m_tabela;
    qint64 m_proximo = 1;
    QDate m_ultimaData;
    bool m_travaAno = false;
    qint64 m_gravado = 0; // set by the insert, taken once it is committed
    QDate m_dataGravada;
};
